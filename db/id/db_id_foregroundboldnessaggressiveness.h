// The strength of the automatic foreground boldness.
#ifndef DB_ID_FOREGROUNDBOLDNESSAGGRESSIVENESS_H
#define DB_ID_FOREGROUNDBOLDNESSAGGRESSIVENESS_H

#include "db/db_cdbrange.h"

// The default pass and the device output stay those of CDbRange; only the access and the reaction
// to a mode change are replaced.
class CFOREGROUNDBOLDNESSAGGRESSIVENESS : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CFOREGROUNDBOLDNESSAGGRESSIVENESS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
