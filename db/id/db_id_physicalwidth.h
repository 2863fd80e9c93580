// The width of the model's sheet: a fixed value, the frames' width limit.
#ifndef DB_ID_PHYSICALWIDTH_H
#define DB_ID_PHYSICALWIDTH_H

#include "db/db_cdbrange.h"

class CPHYSICALWIDTH : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPHYSICALWIDTH() override {}
  EOSSTS FixDefault() override;
};

#endif
