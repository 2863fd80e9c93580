// Dual stacking by patch type 11: only on models that sort by patch types 10 to 15.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE11_H
#define DB_ID_DUALSTACKINGPATCHTYPE11_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE11 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE11() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
