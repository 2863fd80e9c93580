// A diagnostic control ("diagfeederclutch"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGFEEDERCLUTCH_H
#define DB_ID_DIAGFEEDERCLUTCH_H

#include "db/db_cdbenum.h"

class CDIAGFEEDERCLUTCH : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGFEEDERCLUTCH() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
