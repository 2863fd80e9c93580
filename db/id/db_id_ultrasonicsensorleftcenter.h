// The left-center ultrasonic sensor; see the sensor family rules.
#ifndef DB_ID_ULTRASONICSENSORLEFTCENTER_H
#define DB_ID_ULTRASONICSENSORLEFTCENTER_H

#include "db/db_cdbenum.h"

class CULTRASONICSENSORLEFTCENTER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CULTRASONICSENSORLEFTCENTER() override {}
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
