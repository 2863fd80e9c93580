// The level that level 2 follows: offered only with the image-address engine,
// which checks and moves it.
#ifndef DB_ID_LEVELTOFOLLOW2_H
#define DB_ID_LEVELTOFOLLOW2_H

#include "db/db_cdbenum.h"

class CLEVELTOFOLLOW2 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CLEVELTOFOLLOW2() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
