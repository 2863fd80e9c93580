// The reading directions: the model's words or the image-processing
// component's, the same in both bins of a side.
#ifndef DB_ID_BARCODESEARCHMODE_H
#define DB_ID_BARCODESEARCHMODE_H

#include "db/db_cdbenum.h"

class CBARCODESEARCHMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBARCODESEARCHMODE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
