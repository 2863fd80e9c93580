// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTMESSAGE3_H
#define DB_ID_STAMPTEXTMESSAGE3_H

#include "db/db_cdbstring.h"

class CSTAMPTEXTMESSAGE3 : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSTAMPTEXTMESSAGE3() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
