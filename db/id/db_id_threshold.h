// The threshold of the bitonal conversion; it matters for the adaptive and
// fixed thresholding modes.
#ifndef DB_ID_THRESHOLD_H
#define DB_ID_THRESHOLD_H

#include "db/db_cdbrange.h"

class CTHRESHOLD : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CTHRESHOLD() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
