// The action patch type 11 triggers: the model's actions, each held by one
// patch type at a time.
#ifndef DB_ID_PATCHTYPE11_H
#define DB_ID_PATCHTYPE11_H

#include "db/db_cdbenum.h"

class CPATCHTYPE11 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHTYPE11() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
