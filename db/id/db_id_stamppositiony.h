// The stamp position (y): its range is the model's.
#ifndef DB_ID_STAMPPOSITIONY_H
#define DB_ID_STAMPPOSITIONY_H

#include "db/db_cdbrange.h"

class CSTAMPPOSITIONY : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CSTAMPPOSITIONY() override {}
  EOSSTS FixDefault() override;
};

#endif
