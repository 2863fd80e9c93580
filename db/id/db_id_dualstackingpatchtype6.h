// Dual stacking, sorting by patch type 6: offered with dual stacking, editable while it is on.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE6_H
#define DB_ID_DUALSTACKINGPATCHTYPE6_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE6 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE6() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
