// Message 6 of the print string: accepted only when the print strings still
// fit with it.
#ifndef DB_ID_PRINTERWRITESEQUENCEMESSAGE6_H
#define DB_ID_PRINTERWRITESEQUENCEMESSAGE6_H

#include "db/db_cdbstring.h"

class CPRINTERWRITESEQUENCEMESSAGE6 : public CDbString {
 public:
  using CDbString::CDbString;
  ~CPRINTERWRITESEQUENCEMESSAGE6() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override;
};

#endif
