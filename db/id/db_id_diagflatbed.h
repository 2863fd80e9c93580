// A diagnostic control ("diagflatbed"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGFLATBED_H
#define DB_ID_DIAGFLATBED_H

#include "db/db_cdbenum.h"

class CDIAGFLATBED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGFLATBED() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
