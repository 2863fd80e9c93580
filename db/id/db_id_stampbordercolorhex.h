// A stamp border colour: one to six hexadecimal digits, sent to the device as
// they stand.
#ifndef DB_ID_STAMPBORDERCOLORHEX_H
#define DB_ID_STAMPBORDERCOLORHEX_H

#include "db/db_cdbstring.h"

class CSTAMPBORDERCOLORHEX : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSTAMPBORDERCOLORHEX() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
