// The stamp graphic switch: offered only by a model with the stamp.
#ifndef DB_ID_STAMPGRAPHIC_H
#define DB_ID_STAMPGRAPHIC_H

#include "db/db_cdbenum.h"

class CSTAMPGRAPHIC : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPGRAPHIC() override {}
  EOSSTS FixDefault() override;
};

#endif
