// The processing of the dropout filter; the two bitonal cameras keep one
// value.
#ifndef DB_ID_FILTERPROCESSING_H
#define DB_ID_FILTERPROCESSING_H

#include "db/db_cdbenum.h"

class CFILTERPROCESSING : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CFILTERPROCESSING() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
