// Dual stacking, sorting by document length: offered with dual stacking, editable while it is on.
#ifndef DB_ID_DUALSTACKINGLENGTHMODE_H
#define DB_ID_DUALSTACKINGLENGTHMODE_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGLENGTHMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGLENGTHMODE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
