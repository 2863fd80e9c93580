// Dual stacking, patch transfer: offered with dual stacking, editable while it is on.
#ifndef DB_ID_DUALSTACKINGPATCHTRANSFER_H
#define DB_ID_DUALSTACKINGPATCHTRANSFER_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGPATCHTRANSFER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGPATCHTRANSFER() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
