// How long the feeder waits for paper.  The first page gets no wait of its
// own when the feeder and flatbed scan together.
#ifndef DB_ID_TRANSPORTTIMEOUT_H
#define DB_ID_TRANSPORTTIMEOUT_H

#include "db/db_cdbrange.h"

class CTRANSPORTTIMEOUT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CTRANSPORTTIMEOUT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
  // The time-out and its response are offered while the time-out is on.
  static EOSSTS TimeoutAccess(CDbDatum* a_pdbdatum);
};

#endif
