// A meter ("meterpagecount"): shown as the addressed unit names its meters.
#ifndef DB_ID_METERPAGECOUNT_H
#define DB_ID_METERPAGECOUNT_H

#include "db/db_cdbrange.h"

class CMETERPAGECOUNT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMETERPAGECOUNT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
