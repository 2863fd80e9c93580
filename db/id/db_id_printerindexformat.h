// How the printer counter shows its leading zeros.
#ifndef DB_ID_PRINTERINDEXFORMAT_H
#define DB_ID_PRINTERINDEXFORMAT_H

#include "db/db_cdbenum.h"

class CPRINTERINDEXFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERINDEXFORMAT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
