// The stamp opacity: offered only by a model with the stamp.
#ifndef DB_ID_STAMPOPACITY_H
#define DB_ID_STAMPOPACITY_H

#include "db/db_cdbrange.h"

class CSTAMPOPACITY : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CSTAMPOPACITY() override {}
  EOSSTS FixDefault() override;
};

#endif
