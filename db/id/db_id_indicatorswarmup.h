// Whether the driver shows the lamp warm-up message.
#ifndef DB_ID_INDICATORSWARMUP_H
#define DB_ID_INDICATORSWARMUP_H

#include "db/db_cdbenum.h"

class CINDICATORSWARMUP : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CINDICATORSWARMUP() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
