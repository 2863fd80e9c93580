// The specific time the printer prints instead of the clock's: HH:MM on a
// 24-hour clock, or empty.
#ifndef DB_ID_PRINTERTIME_H
#define DB_ID_PRINTERTIME_H

#include "db/db_cdbstring.h"

class CPRINTERTIME : public CDbString {
 public:
  using CDbString::CDbString;
  ~CPRINTERTIME() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override;
};

#endif
