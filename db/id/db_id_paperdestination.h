// The output tray.
#ifndef DB_ID_PAPERDESTINATION_H
#define DB_ID_PAPERDESTINATION_H

#include "db/db_cdbenum.h"

// FixDefault and FixAccess both depend on the model's configuration, so neither assumes a tray
// exists.
class CPAPERDESTINATION : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPAPERDESTINATION() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixDefault() override;
};

#endif
