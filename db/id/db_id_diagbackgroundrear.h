// A diagnostic control ("diagbackgroundrear"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGBACKGROUNDREAR_H
#define DB_ID_DIAGBACKGROUNDREAR_H

#include "db/db_cdbenum.h"

class CDIAGBACKGROUNDREAR : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGBACKGROUNDREAR() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
