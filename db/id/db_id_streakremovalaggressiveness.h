// The strength of streak removal, while streak removal is on.
#ifndef DB_ID_STREAKREMOVALAGGRESSIVENESS_H
#define DB_ID_STREAKREMOVALAGGRESSIVENESS_H

#include "db/db_cdbrange.h"

class CSTREAKREMOVALAGGRESSIVENESS : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CSTREAKREMOVALAGGRESSIVENESS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
