// Whether calibration keeps its image: some calibrations decide it for the
// user, who may choose only for the others.
#ifndef DB_ID_CALIBRATEKEEPIMAGE_H
#define DB_ID_CALIBRATEKEEPIMAGE_H

#include "db/db_cdbenum.h"

class CCALIBRATEKEEPIMAGE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCALIBRATEKEEPIMAGE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
