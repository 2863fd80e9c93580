// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTDATEDELIMITER_H
#define DB_ID_STAMPTEXTDATEDELIMITER_H

#include "db/db_cdbenum.h"

class CSTAMPTEXTDATEDELIMITER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPTEXTDATEDELIMITER() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
