// Dual stacking, sorting by patch type 4: offered with dual stacking, editable while it is on.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE4_H
#define DB_ID_DUALSTACKINGPATCHTYPE4_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE4 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE4() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
