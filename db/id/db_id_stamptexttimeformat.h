// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTTIMEFORMAT_H
#define DB_ID_STAMPTEXTTIMEFORMAT_H

#include "db/db_cdbenum.h"

class CSTAMPTEXTTIMEFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPTEXTTIMEFORMAT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
