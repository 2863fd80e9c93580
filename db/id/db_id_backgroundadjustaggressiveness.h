// The strength of the automatic background adjustment.
#ifndef DB_ID_BACKGROUNDADJUSTAGGRESSIVENESS_H
#define DB_ID_BACKGROUNDADJUSTAGGRESSIVENESS_H

#include "db/db_cdbrange.h"

class CBACKGROUNDADJUSTAGGRESSIVENESS : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBACKGROUNDADJUSTAGGRESSIVENESS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
