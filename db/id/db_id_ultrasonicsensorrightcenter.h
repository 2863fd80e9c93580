// The right-center ultrasonic sensor; see the sensor family rules.
#ifndef DB_ID_ULTRASONICSENSORRIGHTCENTER_H
#define DB_ID_ULTRASONICSENSORRIGHTCENTER_H

#include "db/db_cdbenum.h"

class CULTRASONICSENSORRIGHTCENTER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CULTRASONICSENSORRIGHTCENTER() override {}
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
