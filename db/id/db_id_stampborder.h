// The stamp border switch: offered only by a model with the stamp.
#ifndef DB_ID_STAMPBORDER_H
#define DB_ID_STAMPBORDER_H

#include "db/db_cdbenum.h"

class CSTAMPBORDER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPBORDER() override {}
  EOSSTS FixDefault() override;
};

#endif
