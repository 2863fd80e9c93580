// The colour of the flatbed's lid, on a model with a flatbed.
#ifndef DB_ID_BACKGROUNDPLATEN_H
#define DB_ID_BACKGROUNDPLATEN_H

#include "db/db_cdbenum.h"

class CBACKGROUNDPLATEN : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBACKGROUNDPLATEN() override {}
  EOSSTS FixDefault() override;
};

#endif
