// The unit the user measures in: inches or centimetres by the driver's
// setting or the locale.
#ifndef DB_ID_UNITS_H
#define DB_ID_UNITS_H

#include "db/db_cdbenum.h"

class CUNITS : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CUNITS() override {}
  EOSSTS FixDefault() override;
};

#endif
