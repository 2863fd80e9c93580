// Whether the scanner powers off after its time-out.
#ifndef DB_ID_POWEROFFTIMEOUTENABLED_H
#define DB_ID_POWEROFFTIMEOUTENABLED_H

#include "db/db_cdbenum.h"

class CPOWEROFFTIMEOUTENABLED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPOWEROFFTIMEOUTENABLED() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixDefault() override;
};

#endif
