// A magnification calibration value, offered as the calibration keys of the
// addressed unit allow.
#ifndef DB_ID_MAGNIFICATIONFRONTY_H
#define DB_ID_MAGNIFICATIONFRONTY_H

#include "db/db_cdbrange.h"

class CMAGNIFICATIONFRONTY : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMAGNIFICATIONFRONTY() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
