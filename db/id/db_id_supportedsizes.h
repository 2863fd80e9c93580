// The machine's page-size preset: the frames of every window and camera
// follow it, and it falls back to "none" when they stop matching one.
#ifndef DB_ID_SUPPORTEDSIZES_H
#define DB_ID_SUPPORTEDSIZES_H

#include "db/db_cdbenum.h"

class CSUPPORTEDSIZES : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSUPPORTEDSIZES() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
