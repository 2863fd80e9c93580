// The stamp position (x): its range is the model's.
#ifndef DB_ID_STAMPPOSITIONX_H
#define DB_ID_STAMPPOSITIONX_H

#include "db/db_cdbrange.h"

class CSTAMPPOSITIONX : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CSTAMPPOSITIONX() override {}
  EOSSTS FixDefault() override;
};

#endif
