// The first length bound of dual stacking: used by every length mode but
// "none", and never left above the second bound when that one moves below it.
#ifndef DB_ID_DUALSTACKINGLENGTH1_H
#define DB_ID_DUALSTACKINGLENGTH1_H

#include "db/db_cdbrange.h"

class CDUALSTACKINGLENGTH1 : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CDUALSTACKINGLENGTH1() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
