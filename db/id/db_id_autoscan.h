// Scanning as soon as paper is fed ("paperondemand" to the device).
#ifndef DB_ID_AUTOSCAN_H
#define DB_ID_AUTOSCAN_H

#include "db/db_cdbenum.h"

class CAUTOSCAN : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CAUTOSCAN() override {}
  EOSSTS FixDefault() override;
};

#endif
