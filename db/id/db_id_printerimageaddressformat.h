// How an image address is printed: offered with printing and the image
// address; its access stays as the default pass left it.
#ifndef DB_ID_PRINTERIMAGEADDRESSFORMAT_H
#define DB_ID_PRINTERIMAGEADDRESSFORMAT_H

#include "db/db_cdbenum.h"

class CPRINTERIMAGEADDRESSFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERIMAGEADDRESSFORMAT() override {}
  EOSSTS FixDefault() override;
};

#endif
