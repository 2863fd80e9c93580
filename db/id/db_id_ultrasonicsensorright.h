// The right ultrasonic sensor; see the sensor family rules.
#ifndef DB_ID_ULTRASONICSENSORRIGHT_H
#define DB_ID_ULTRASONICSENSORRIGHT_H

#include "db/db_cdbenum.h"

class CULTRASONICSENSORRIGHT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CULTRASONICSENSORRIGHT() override {}
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
