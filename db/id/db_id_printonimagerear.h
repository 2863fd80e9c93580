// Printing on the rear image: usable while that side is scanned; the indexing
// format switches it.
#ifndef DB_ID_PRINTONIMAGEREAR_H
#define DB_ID_PRINTONIMAGEREAR_H

#include "db/db_cdbenum.h"

class CPRINTONIMAGEREAR : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTONIMAGEREAR() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
