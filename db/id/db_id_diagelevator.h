// A diagnostic control ("diagelevator"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGELEVATOR_H
#define DB_ID_DIAGELEVATOR_H

#include "db/db_cdbenum.h"

class CDIAGELEVATOR : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGELEVATOR() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
