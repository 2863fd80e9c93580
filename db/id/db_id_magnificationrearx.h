// A magnification calibration value, offered as the calibration keys of the
// addressed unit allow.  Only a scanner that images both sides has rear values.
#ifndef DB_ID_MAGNIFICATIONREARX_H
#define DB_ID_MAGNIFICATIONREARX_H

#include "db/db_cdbrange.h"

class CMAGNIFICATIONREARX : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMAGNIFICATIONREARX() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
