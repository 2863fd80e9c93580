// A batch setting of the image address: its rules and its check are the
// image-address engine's.
#ifndef DB_ID_BATCHLEVEL_H
#define DB_ID_BATCHLEVEL_H

#include "db/db_cdbenum.h"

class CBATCHLEVEL : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBATCHLEVEL() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
