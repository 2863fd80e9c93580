// Dual stacking, sorting by patch type 1: offered with dual stacking, editable while it is on.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE1_H
#define DB_ID_DUALSTACKINGPATCHTYPE1_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE1 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE1() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
