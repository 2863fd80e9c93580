// The top edge of the search region, the same in both bins of a side.
#ifndef DB_ID_BARCODESEARCHREGIONOFFSETY_H
#define DB_ID_BARCODESEARCHREGIONOFFSETY_H

#include "db/db_cdbrange.h"

class CBARCODESEARCHREGIONOFFSETY : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBARCODESEARCHREGIONOFFSETY() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
