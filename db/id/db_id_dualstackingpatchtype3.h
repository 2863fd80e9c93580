// Dual stacking, sorting by patch type 3: offered with dual stacking, editable while it is on.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE3_H
#define DB_ID_DUALSTACKINGPATCHTYPE3_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE3 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE3() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
