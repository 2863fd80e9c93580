// The number of images to deliver (0: no count).  It excludes the sheet
// count; in preview the device is asked for one image per camera.
#ifndef DB_ID_XFERCOUNT_H
#define DB_ID_XFERCOUNT_H

#include "db/db_cdbrange.h"

class CXFERCOUNT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CXFERCOUNT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
