// A magnification calibration value, offered as the calibration keys of the
// addressed unit allow.
#ifndef DB_ID_MAGNIFICATIONFRONTX_H
#define DB_ID_MAGNIFICATIONFRONTX_H

#include "db/db_cdbrange.h"

class CMAGNIFICATIONFRONTX : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMAGNIFICATIONFRONTX() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
