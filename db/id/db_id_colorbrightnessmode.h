// How the brightness and contrast of colour images are set.
#ifndef DB_ID_COLORBRIGHTNESSMODE_H
#define DB_ID_COLORBRIGHTNESSMODE_H

#include "db/db_cdbenum.h"

class CCOLORBRIGHTNESSMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCOLORBRIGHTNESSMODE() override {}
  EOSSTS FixDefault() override;
  // The brightness and balance modes build their lists alike.
  static EOSSTS FixModeList(CDbEnum* a_pdbenum);
};

#endif
