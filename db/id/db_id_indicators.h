// Whether the driver shows progress indicators.
#ifndef DB_ID_INDICATORS_H
#define DB_ID_INDICATORS_H

#include "db/db_cdbenum.h"

class CINDICATORS : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CINDICATORS() override {}
  EOSSTS FixDefault() override;
};

#endif
