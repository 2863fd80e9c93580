// Which unit of the scanner the driver addresses: the feeder or the
// flatbed.
#ifndef DB_ID_FIRMWARE_H
#define DB_ID_FIRMWARE_H

#include "db/db_cdbenum.h"

class CFIRMWARE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CFIRMWARE() override {}
  EOSSTS FixDefault() override;
};

#endif
