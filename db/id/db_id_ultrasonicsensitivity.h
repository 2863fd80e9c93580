// Multifeed detection by the ultrasonic sensors, for the feeder only.
#ifndef DB_ID_ULTRASONICSENSITIVITY_H
#define DB_ID_ULTRASONICSENSITIVITY_H

#include "db/db_cdbenum.h"

class CULTRASONICSENSITIVITY : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CULTRASONICSENSITIVITY() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
