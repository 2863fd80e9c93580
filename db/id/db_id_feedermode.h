// How gently the feeder handles the paper; offered only with a choice.
#ifndef DB_ID_FEEDERMODE_H
#define DB_ID_FEEDERMODE_H

#include "db/db_cdbenum.h"

class CFEEDERMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CFEEDERMODE() override {}
  EOSSTS FixDefault() override;
};

#endif
