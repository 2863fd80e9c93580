// A diagnostic control ("diagimagetest"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGIMAGETEST_H
#define DB_ID_DIAGIMAGETEST_H

#include "db/db_cdbenum.h"

class CDIAGIMAGETEST : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGIMAGETEST() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
