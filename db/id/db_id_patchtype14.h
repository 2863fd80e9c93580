// The action patch type 14 triggers: the model's actions, each held by one
// patch type at a time.
#ifndef DB_ID_PATCHTYPE14_H
#define DB_ID_PATCHTYPE14_H

#include "db/db_cdbenum.h"

class CPATCHTYPE14 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHTYPE14() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
