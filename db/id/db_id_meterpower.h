// A meter ("meterpower"): shown as the addressed unit names its meters; without
// such a list it is hidden on the flatbed.
#ifndef DB_ID_METERPOWER_H
#define DB_ID_METERPOWER_H

#include "db/db_cdbrange.h"

class CMETERPOWER : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMETERPOWER() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
