// A stamp graphic setting: offered with the stamp, editable while the graphic is on.
#ifndef DB_ID_STAMPGRAPHICALIGNMENT_H
#define DB_ID_STAMPGRAPHICALIGNMENT_H

#include "db/db_cdbenum.h"

class CSTAMPGRAPHICALIGNMENT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPGRAPHICALIGNMENT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
