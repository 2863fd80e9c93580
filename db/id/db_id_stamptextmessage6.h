// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTMESSAGE6_H
#define DB_ID_STAMPTEXTMESSAGE6_H

#include "db/db_cdbstring.h"

class CSTAMPTEXTMESSAGE6 : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSTAMPTEXTMESSAGE6() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
