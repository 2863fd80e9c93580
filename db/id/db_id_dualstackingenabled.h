// The dual-stacking master switch: offered only by a model that stacks in two.
#ifndef DB_ID_DUALSTACKINGENABLED_H
#define DB_ID_DUALSTACKINGENABLED_H

#include "db/db_cdbenum.h"

class CDUALSTACKINGENABLED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDUALSTACKINGENABLED() override {}
  EOSSTS FixDefault() override;
};

#endif
