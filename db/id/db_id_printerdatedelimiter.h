// The separator of the printed date: accepted only when the print strings
// still fit with it.
#ifndef DB_ID_PRINTERDATEDELIMITER_H
#define DB_ID_PRINTERDATEDELIMITER_H

#include "db/db_cdbenum.h"

class CPRINTERDATEDELIMITER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERDATEDELIMITER() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
