// The starting image address: the engine decides its access when it makes it;
// without the engine there is none.
#ifndef DB_ID_IMAGEADDRESS_H
#define DB_ID_IMAGEADDRESS_H

#include "db/db_cdbstring.h"

class CIMAGEADDRESS : public CDbString {
 public:
  using CDbString::CDbString;
  ~CIMAGEADDRESS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override;
};

#endif
