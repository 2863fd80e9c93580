// A meter ("meterrearexit"): shown as the addressed unit names its meters; without
// such a list it is hidden on the flatbed.
#ifndef DB_ID_METERREAREXIT_H
#define DB_ID_METERREAREXIT_H

#include "db/db_cdbrange.h"

class CMETERREAREXIT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMETERREAREXIT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
