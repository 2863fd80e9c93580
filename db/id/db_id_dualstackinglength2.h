// The second length bound of dual stacking: seen only in the "between" mode,
// and never left below the first bound when that one moves above it.
#ifndef DB_ID_DUALSTACKINGLENGTH2_H
#define DB_ID_DUALSTACKINGLENGTH2_H

#include "db/db_cdbrange.h"

class CDUALSTACKINGLENGTH2 : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CDUALSTACKINGLENGTH2() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
