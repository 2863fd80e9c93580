// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTTIME_H
#define DB_ID_STAMPTEXTTIME_H

#include "db/db_cdbstring.h"

class CSTAMPTEXTTIME : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSTAMPTEXTTIME() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
