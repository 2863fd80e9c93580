// Dual stacking by patch type 14: only on models that sort by patch types 10 to 15.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE14_H
#define DB_ID_DUALSTACKINGPATCHTYPE14_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE14 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE14() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
