// A diagnostic control ("diaglockcamera"): read-write when the addressed unit
// lists it among its diagnostics, hidden otherwise.
#ifndef DB_ID_DIAGLOCKCAMERA_H
#define DB_ID_DIAGLOCKCAMERA_H

#include "db/db_cdbenum.h"

class CDIAGLOCKCAMERA : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDIAGLOCKCAMERA() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
