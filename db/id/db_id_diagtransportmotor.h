// A diagnostic control ("diagadfmotor"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGTRANSPORTMOTOR_H
#define DB_ID_DIAGTRANSPORTMOTOR_H

#include "db/db_cdbenum.h"

class CDIAGTRANSPORTMOTOR : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGTRANSPORTMOTOR() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
