// How blank pages are recognised.  Detection by size is done by the driver,
// so the device is told "none" for it.
#ifndef DB_ID_BLANKPAGEMODE_H
#define DB_ID_BLANKPAGEMODE_H

#include "db/db_cdbenum.h"

class CBLANKPAGEMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBLANKPAGEMODE() override {}
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
