// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTMESSAGE4_H
#define DB_ID_STAMPTEXTMESSAGE4_H

#include "db/db_cdbstring.h"

class CSTAMPTEXTMESSAGE4 : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSTAMPTEXTMESSAGE4() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
