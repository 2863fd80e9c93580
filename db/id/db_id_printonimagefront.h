// Printing on the front image: usable while that side is scanned; the indexing
// format switches it.
#ifndef DB_ID_PRINTONIMAGEFRONT_H
#define DB_ID_PRINTONIMAGEFRONT_H

#include "db/db_cdbenum.h"

class CPRINTONIMAGEFRONT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTONIMAGEFRONT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
