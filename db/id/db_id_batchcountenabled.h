// A batch setting of the image address: its rules are the image-address
// engine's.
#ifndef DB_ID_BATCHCOUNTENABLED_H
#define DB_ID_BATCHCOUNTENABLED_H

#include "db/db_cdbenum.h"

class CBATCHCOUNTENABLED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBATCHCOUNTENABLED() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
