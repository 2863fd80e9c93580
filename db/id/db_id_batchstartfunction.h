// A batch setting of the image address: its rules and its check are the
// image-address engine's.
#ifndef DB_ID_BATCHSTARTFUNCTION_H
#define DB_ID_BATCHSTARTFUNCTION_H

#include "db/db_cdbenum.h"

class CBATCHSTARTFUNCTION : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBATCHSTARTFUNCTION() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
