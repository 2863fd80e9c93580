// An indexing setting whose rules are the image-address engine's.
#ifndef DB_ID_INDEXINGPRINTONPATCH_H
#define DB_ID_INDEXINGPRINTONPATCH_H

#include "db/db_cdbenum.h"

class CINDEXINGPRINTONPATCH : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CINDEXINGPRINTONPATCH() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
