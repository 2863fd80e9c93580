// The printer font size: the model's range, with printing or a
// high-resolution printer.
#ifndef DB_ID_PRINTERFONTRESIZE_H
#define DB_ID_PRINTERFONTRESIZE_H

#include "db/db_cdbrange.h"

class CPRINTERFONTRESIZE : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPRINTERFONTRESIZE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
