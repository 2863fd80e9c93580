// What resets the printer counter: the model's choices, never the same patch as
// what increments it.
#ifndef DB_ID_PRINTERINDEXRESET_H
#define DB_ID_PRINTERINDEXRESET_H

#include "db/db_cdbenum.h"

class CPRINTERINDEXRESET : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERINDEXRESET() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
