// The center ultrasonic sensor; see the sensor family rules.
#ifndef DB_ID_ULTRASONICSENSORCENTER_H
#define DB_ID_ULTRASONICSENSORCENTER_H

#include "db/db_cdbenum.h"

class CULTRASONICSENSORCENTER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CULTRASONICSENSORCENTER() override {}
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
