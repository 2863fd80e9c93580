// The level that level 1 follows: offered only with the image-address engine,
// which checks and moves it.
#ifndef DB_ID_LEVELTOFOLLOW1_H
#define DB_ID_LEVELTOFOLLOW1_H

#include "db/db_cdbenum.h"

class CLEVELTOFOLLOW1 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CLEVELTOFOLLOW1() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
