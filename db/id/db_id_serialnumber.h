// The device serial number.  Only the GUI may change it: the caller comes
// with each proposal, so a host set that overlaps a GUI command cannot pass
// for the GUI.
#ifndef DB_ID_SERIALNUMBER_H
#define DB_ID_SERIALNUMBER_H

#include "db/db_cdbstring.h"

class CSERIALNUMBER : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSERIALNUMBER() override {}
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override;
  EOSSTS FixAccess() override;
  // Accepts what the GUI proposes, whatever the text, and nothing else.
  EOSSTS ValidateFrom(int a_iWindow, const char* a_szValue, EDBCALLER a_edbcaller) override;
};

#endif
