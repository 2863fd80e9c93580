// For which image-address level the print strings are given: hidden unless
// the indexing format is "imageaddress".
#ifndef DB_ID_PRINTERIMAGEADDRESSLEVEL_H
#define DB_ID_PRINTERIMAGEADDRESSLEVEL_H

#include "db/db_cdbenum.h"

class CPRINTERIMAGEADDRESSLEVEL : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERIMAGEADDRESSLEVEL() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;

 private:
  // Read-write hidden unless the indexing format is "imageaddress".
  EOSSTS HideUnlessImageAddress();
};

#endif
