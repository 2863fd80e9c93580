// A diagnostic control ("diagcleanmode"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGCLEANMODE_H
#define DB_ID_DIAGCLEANMODE_H

#include "db/db_cdbenum.h"

class CDIAGCLEANMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGCLEANMODE() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
