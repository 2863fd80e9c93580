// The stamp text switch: offered only by a model with the stamp.
#ifndef DB_ID_STAMPTEXT_H
#define DB_ID_STAMPTEXT_H

#include "db/db_cdbenum.h"

class CSTAMPTEXT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPTEXT() override {}
  EOSSTS FixDefault() override;
};

#endif
