// The printer font: the fonts the model lists.
#ifndef DB_ID_PRINTERFONT_H
#define DB_ID_PRINTERFONT_H

#include "db/db_cdbenum.h"

class CPRINTERFONT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERFONT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
