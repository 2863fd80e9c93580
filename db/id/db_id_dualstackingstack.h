// Dual stacking, the stack chosen: offered with dual stacking, editable while it is on.
#ifndef DB_ID_DUALSTACKINGSTACK_H
#define DB_ID_DUALSTACKINGSTACK_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGSTACK : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGSTACK() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
