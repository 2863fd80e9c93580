// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTMESSAGE1_H
#define DB_ID_STAMPTEXTMESSAGE1_H

#include "db/db_cdbstring.h"

class CSTAMPTEXTMESSAGE1 : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSTAMPTEXTMESSAGE1() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
