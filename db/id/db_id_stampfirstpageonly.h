// Whether only the first page is stamped: offered only by a model with the stamp.
#ifndef DB_ID_STAMPFIRSTPAGEONLY_H
#define DB_ID_STAMPFIRSTPAGEONLY_H

#include "db/db_cdbenum.h"

class CSTAMPFIRSTPAGEONLY : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPFIRSTPAGEONLY() override {}
  EOSSTS FixDefault() override;
};

#endif
