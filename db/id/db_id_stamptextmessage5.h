// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTMESSAGE5_H
#define DB_ID_STAMPTEXTMESSAGE5_H

#include "db/db_cdbstring.h"

class CSTAMPTEXTMESSAGE5 : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSTAMPTEXTMESSAGE5() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
