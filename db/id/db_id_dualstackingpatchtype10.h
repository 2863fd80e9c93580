// Dual stacking by patch type 10: only on models that sort by patch types 10 to 15.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE10_H
#define DB_ID_DUALSTACKINGPATCHTYPE10_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE10 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE10() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
