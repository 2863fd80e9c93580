// A meter ("meterlampfront"): shown as the addressed unit names its meters.
#ifndef DB_ID_METERLAMPFRONT_H
#define DB_ID_METERLAMPFRONT_H

#include "db/db_cdbrange.h"

class CMETERLAMPFRONT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMETERLAMPFRONT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
