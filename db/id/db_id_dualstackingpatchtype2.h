// Dual stacking, sorting by patch type 2: offered with dual stacking, editable while it is on.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE2_H
#define DB_ID_DUALSTACKINGPATCHTYPE2_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE2 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE2() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
