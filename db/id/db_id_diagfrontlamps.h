// A diagnostic control ("diaglampfront"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGFRONTLAMPS_H
#define DB_ID_DIAGFRONTLAMPS_H

#include "db/db_cdbenum.h"

class CDIAGFRONTLAMPS : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGFRONTLAMPS() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
