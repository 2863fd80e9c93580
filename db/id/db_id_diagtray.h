// A diagnostic control ("diagtray"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGTRAY_H
#define DB_ID_DIAGTRAY_H

#include "db/db_cdbenum.h"

class CDIAGTRAY : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGTRAY() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
