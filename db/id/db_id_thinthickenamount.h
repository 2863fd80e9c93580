// How much thin lines are thinned or thickened, within the model's range.
#ifndef DB_ID_THINTHICKENAMOUNT_H
#define DB_ID_THINTHICKENAMOUNT_H

#include "db/db_cdbrange.h"

class CTHINTHICKENAMOUNT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CTHINTHICKENAMOUNT() override {}
  EOSSTS FixDefault() override;
};

#endif
