// The format of the printed time: the formats the model offers, accepted
// only when the print strings still fit.
#ifndef DB_ID_PRINTERTIMEFORMAT_H
#define DB_ID_PRINTERTIMEFORMAT_H

#include "db/db_cdbenum.h"

class CPRINTERTIMEFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERTIMEFORMAT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
