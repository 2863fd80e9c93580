// The imprinter's print test: unusable on the flatbed.
#ifndef DB_ID_PRINTERTEST_H
#define DB_ID_PRINTERTEST_H

#include "db/db_cdbenum.h"

class CPRINTERTEST : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERTEST() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
