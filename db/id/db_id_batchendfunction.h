// A batch setting of the image address: its rules are the image-address
// engine's.
#ifndef DB_ID_BATCHENDFUNCTION_H
#define DB_ID_BATCHENDFUNCTION_H

#include "db/db_cdbenum.h"

class CBATCHENDFUNCTION : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBATCHENDFUNCTION() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
