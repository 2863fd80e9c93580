// Which background colours turn white in the "changetowhite" mode.
#ifndef DB_ID_BACKGROUNDADJUSTAPPLYTO_H
#define DB_ID_BACKGROUNDADJUSTAPPLYTO_H

#include "db/db_cdbenum.h"

class CBACKGROUNDADJUSTAPPLYTO : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBACKGROUNDADJUSTAPPLYTO() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
