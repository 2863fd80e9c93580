// The angle the frame is turned by, in ten-thousandths of a degree.  Long
// paper and a chosen preset square the frame again.
#ifndef DB_ID_IMAGESKEWANGLE_H
#define DB_ID_IMAGESKEWANGLE_H

#include "db/db_cdbrange.h"

class CIMAGESKEWANGLE : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CIMAGESKEWANGLE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
