// The left ultrasonic sensor; see the sensor family rules.
#ifndef DB_ID_ULTRASONICSENSORLEFT_H
#define DB_ID_ULTRASONICSENSORLEFT_H

#include "db/db_cdbenum.h"

class CULTRASONICSENSORLEFT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CULTRASONICSENSORLEFT() override {}
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
