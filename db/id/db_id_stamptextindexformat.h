// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTINDEXFORMAT_H
#define DB_ID_STAMPTEXTINDEXFORMAT_H

#include "db/db_cdbenum.h"

class CSTAMPTEXTINDEXFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPTEXTINDEXFORMAT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
