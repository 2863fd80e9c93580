// A meter ("meterlamprear"): shown as the addressed unit names its meters; without
// such a list it is hidden on the flatbed.
// Only a scanner that images both sides has it.
#ifndef DB_ID_METERLAMPREAR_H
#define DB_ID_METERLAMPREAR_H

#include "db/db_cdbrange.h"

class CMETERLAMPREAR : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMETERLAMPREAR() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
