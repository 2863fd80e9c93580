// The action patch type 15 triggers: the model's actions, each held by one
// patch type at a time.
#ifndef DB_ID_PATCHTYPE15_H
#define DB_ID_PATCHTYPE15_H

#include "db/db_cdbenum.h"

class CPATCHTYPE15 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHTYPE15() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
