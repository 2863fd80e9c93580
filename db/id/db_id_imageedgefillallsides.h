// Whether all four edges take the top width.
#ifndef DB_ID_IMAGEEDGEFILLALLSIDES_H
#define DB_ID_IMAGEEDGEFILLALLSIDES_H

#include "db/db_cdbenum.h"

class CIMAGEEDGEFILLALLSIDES : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CIMAGEEDGEFILLALLSIDES() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
