// A magnification calibration value, offered as the calibration keys of the
// addressed unit allow.  Only a scanner that images both sides has rear values.
#ifndef DB_ID_MAGNIFICATIONREARY_H
#define DB_ID_MAGNIFICATIONREARY_H

#include "db/db_cdbrange.h"

class CMAGNIFICATIONREARY : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMAGNIFICATIONREARY() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
