// How the background colour of colour images is adjusted.
#ifndef DB_ID_BACKGROUNDADJUSTMODE_H
#define DB_ID_BACKGROUNDADJUSTMODE_H

#include "db/db_cdbenum.h"

class CBACKGROUNDADJUSTMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBACKGROUNDADJUSTMODE() override {}
  EOSSTS FixDefault() override;
  // The background and foreground modes build their lists alike.
  static EOSSTS BuildModeList(CDbEnum* a_pdbenum, const char* a_szKey, int a_iLast);
};

#endif
