// A diagnostic control ("diagrearexit"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGREAREXIT_H
#define DB_ID_DIAGREAREXIT_H

#include "db/db_cdbenum.h"

class CDIAGREAREXIT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGREAREXIT() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
