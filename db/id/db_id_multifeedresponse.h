// What the scanner does on a multifeed; offered while some detection is on
// and the paper comes through the feeder.
#ifndef DB_ID_MULTIFEEDRESPONSE_H
#define DB_ID_MULTIFEEDRESPONSE_H

#include "db/db_cdbenum.h"

class CMULTIFEEDRESPONSE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CMULTIFEEDRESPONSE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
