// Dual stacking by patch type 12: only on models that sort by patch types 10 to 15.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE12_H
#define DB_ID_DUALSTACKINGPATCHTYPE12_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE12 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE12() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
