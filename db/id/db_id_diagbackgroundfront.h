// A diagnostic control ("diagbackgroundfront"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGBACKGROUNDFRONT_H
#define DB_ID_DIAGBACKGROUNDFRONT_H

#include "db/db_cdbenum.h"

class CDIAGBACKGROUNDFRONT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGBACKGROUNDFRONT() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
