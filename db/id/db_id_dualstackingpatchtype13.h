// Dual stacking by patch type 13: only on models that sort by patch types 10 to 15.
#ifndef DB_ID_DUALSTACKINGPATCHTYPE13_H
#define DB_ID_DUALSTACKINGPATCHTYPE13_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTYPE13 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTYPE13() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
