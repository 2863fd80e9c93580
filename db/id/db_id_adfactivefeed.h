// Active feeding of the document feeder, as the model offers it.
#ifndef DB_ID_ADFACTIVEFEED_H
#define DB_ID_ADFACTIVEFEED_H

#include "db/db_cdbenum.h"

class CADFACTIVEFEED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CADFACTIVEFEED() override {}
  EOSSTS FixDefault() override;
};

#endif
