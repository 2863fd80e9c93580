// The specific date the printer prints instead of the clock's: a real day as
// YYYY/MM/DD, or empty.
#ifndef DB_ID_PRINTERDATE_H
#define DB_ID_PRINTERDATE_H

#include "db/db_cdbstring.h"

class CPRINTERDATE : public CDbString {
 public:
  using CDbString::CDbString;
  ~CPRINTERDATE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override;
};

#endif
