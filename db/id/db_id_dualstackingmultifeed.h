// Dual stacking, sorting of multifed sheets: offered with dual stacking, editable while it is on.
#ifndef DB_ID_DUALSTACKINGMULTIFEED_H
#define DB_ID_DUALSTACKINGMULTIFEED_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGMULTIFEED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGMULTIFEED() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
