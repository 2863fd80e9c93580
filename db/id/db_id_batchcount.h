// A batch setting of the image address: its rules are the image-address
// engine's.
#ifndef DB_ID_BATCHCOUNT_H
#define DB_ID_BATCHCOUNT_H

#include "db/db_cdbrange.h"

class CBATCHCOUNT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBATCHCOUNT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
