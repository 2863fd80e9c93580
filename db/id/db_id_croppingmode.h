// How the image is cut from the sheet.  Long paper holds for every camera
// at once: entering or leaving it in one bin moves all bins.  A count, the
// flatbed or patch toggling end long paper; an automatic edge fill asks for
// automatic cropping.
#ifndef DB_ID_CROPPINGMODE_H
#define DB_ID_CROPPINGMODE_H

#include "db/db_cdbenum.h"

class CCROPPINGMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCROPPINGMODE() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
