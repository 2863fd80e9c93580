// A diagnostic control ("diagcoolingfan"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGCOOLINGFAN_H
#define DB_ID_DIAGCOOLINGFAN_H

#include "db/db_cdbenum.h"

class CDIAGCOOLINGFAN : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGCOOLINGFAN() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
