// The JPEG quality of a colour image: editable only while the camera
// compresses with JPEG.
#ifndef DB_ID_JPEGQUALITY_H
#define DB_ID_JPEGQUALITY_H

#include "db/db_cdbenum.h"

class CJPEGQUALITY : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CJPEGQUALITY() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
