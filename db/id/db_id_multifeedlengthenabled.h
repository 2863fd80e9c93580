// Multifeed detection by document length, for the feeder only.
#ifndef DB_ID_MULTIFEEDLENGTHENABLED_H
#define DB_ID_MULTIFEEDLENGTHENABLED_H

#include "db/db_cdbenum.h"

class CMULTIFEEDLENGTHENABLED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CMULTIFEEDLENGTHENABLED() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
