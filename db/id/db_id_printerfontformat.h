// The printer font format: with printing or a high-resolution printer.
#ifndef DB_ID_PRINTERFONTFORMAT_H
#define DB_ID_PRINTERFONTFORMAT_H

#include "db/db_cdbenum.h"

class CPRINTERFONTFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERFONTFORMAT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
