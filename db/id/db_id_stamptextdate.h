// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTDATE_H
#define DB_ID_STAMPTEXTDATE_H

#include "db/db_cdbstring.h"

class CSTAMPTEXTDATE : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSTAMPTEXTDATE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
