// After how long the scanner powers off.  A model without a low-power
// setting of its own takes this time as its low-power time on the flatbed.
#ifndef DB_ID_POWEROFFTIMEOUT_H
#define DB_ID_POWEROFFTIMEOUT_H

#include "db/db_cdbrange.h"

class CPOWEROFFTIMEOUT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPOWEROFFTIMEOUT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
