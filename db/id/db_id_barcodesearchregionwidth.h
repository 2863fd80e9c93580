// The width of the search region, kept with its left edge inside the
// sheet.
#ifndef DB_ID_BARCODESEARCHREGIONWIDTH_H
#define DB_ID_BARCODESEARCHREGIONWIDTH_H

#include "db/db_cdbrange.h"

class CBARCODESEARCHREGIONWIDTH : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBARCODESEARCHREGIONWIDTH() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
