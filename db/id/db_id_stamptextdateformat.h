// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTDATEFORMAT_H
#define DB_ID_STAMPTEXTDATEFORMAT_H

#include "db/db_cdbenum.h"

class CSTAMPTEXTDATEFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPTEXTDATEFORMAT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
