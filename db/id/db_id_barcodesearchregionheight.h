// The height of the search region, kept with its top edge inside the usable
// sheet height.
#ifndef DB_ID_BARCODESEARCHREGIONHEIGHT_H
#define DB_ID_BARCODESEARCHREGIONHEIGHT_H

#include "db/db_cdbrange.h"

class CBARCODESEARCHREGIONHEIGHT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBARCODESEARCHREGIONHEIGHT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
