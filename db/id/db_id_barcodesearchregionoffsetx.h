// The left edge of the search region, the same in both bins of a side.
#ifndef DB_ID_BARCODESEARCHREGIONOFFSETX_H
#define DB_ID_BARCODESEARCHREGIONOFFSETX_H

#include "db/db_cdbrange.h"

class CBARCODESEARCHREGIONOFFSETX : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBARCODESEARCHREGIONOFFSETX() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
