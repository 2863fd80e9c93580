// What advances the printer counter: the model's choices, never the same patch as
// what resets it.
#ifndef DB_ID_PRINTERINDEXINCREMENT_H
#define DB_ID_PRINTERINDEXINCREMENT_H

#include "db/db_cdbenum.h"

class CPRINTERINDEXINCREMENT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERINDEXINCREMENT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
