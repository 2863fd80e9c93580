// A field of the image-address template: its rules and its check are the
// image-address engine's.
#ifndef DB_ID_IMAGEADDRESS_B_H
#define DB_ID_IMAGEADDRESS_B_H

#include "db/db_cdbstring.h"

class CIMAGEADDRESS_B : public CDbString {
 public:
  using CDbString::CDbString;
  ~CIMAGEADDRESS_B() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override;
};

#endif
