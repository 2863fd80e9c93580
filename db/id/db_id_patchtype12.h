// The action patch type 12 triggers: the model's actions, each held by one
// patch type at a time.
#ifndef DB_ID_PATCHTYPE12_H
#define DB_ID_PATCHTYPE12_H

#include "db/db_cdbenum.h"

class CPATCHTYPE12 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHTYPE12() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
