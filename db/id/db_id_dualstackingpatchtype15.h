// Dual stacking by patch type 15: only on models that sort by patch types 10 to 15.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE15_H
#define DB_ID_DUALSTACKINGPATCHTYPE15_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE15 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE15() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
