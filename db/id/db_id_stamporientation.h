// The stamp orientation: offered only by a model with the stamp.
#ifndef DB_ID_STAMPORIENTATION_H
#define DB_ID_STAMPORIENTATION_H

#include "db/db_cdbenum.h"

class CSTAMPORIENTATION : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPORIENTATION() override {}
  EOSSTS FixDefault() override;
};

#endif
