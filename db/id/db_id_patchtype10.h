// The action patch type 10 triggers: the model's actions, each held by one
// patch type at a time.
#ifndef DB_ID_PATCHTYPE10_H
#define DB_ID_PATCHTYPE10_H

#include "db/db_cdbenum.h"

class CPATCHTYPE10 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHTYPE10() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
