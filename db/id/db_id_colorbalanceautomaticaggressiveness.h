// The strength of the automatic colour balance.
#ifndef DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS_H
#define DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS_H

#include "db/db_cdbrange.h"

// Outside its mode this strength is disabled outright, whereas the red, green and blue values
// become read-write-disabled.
class CCOLORBALANCEAUTOMATICAGGRESSIVENESS : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CCOLORBALANCEAUTOMATICAGGRESSIVENESS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
