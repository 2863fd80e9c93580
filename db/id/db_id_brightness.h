// Brightness: set by hand only in the manual colour brightness mode.
#ifndef DB_ID_BRIGHTNESS_H
#define DB_ID_BRIGHTNESS_H

#include "db/db_cdbrange.h"

class CBRIGHTNESS : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBRIGHTNESS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
