// A diagnostic control ("diaglamprear"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGREARLAMPS_H
#define DB_ID_DIAGREARLAMPS_H

#include "db/db_cdbenum.h"

class CDIAGREARLAMPS : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGREARLAMPS() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
