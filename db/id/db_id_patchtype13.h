// The action patch type 13 triggers: the model's actions, each held by one
// patch type at a time.
#ifndef DB_ID_PATCHTYPE13_H
#define DB_ID_PATCHTYPE13_H

#include "db/db_cdbenum.h"

class CPATCHTYPE13 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHTYPE13() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
