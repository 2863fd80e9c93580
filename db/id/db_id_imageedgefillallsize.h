// The all-sides size switch; it follows the all-sides switch of its bin.
#ifndef DB_ID_IMAGEEDGEFILLALLSIZE_H
#define DB_ID_IMAGEEDGEFILLALLSIZE_H

#include "db/db_cdbenum.h"

class CIMAGEEDGEFILLALLSIZE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CIMAGEEDGEFILLALLSIZE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
