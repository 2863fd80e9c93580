// The horizontal resolution.  A normal-quality preview is scanned at a low
// fixed resolution, a little higher while dropout colours are learnt.
#ifndef DB_ID_XRESOLUTION_H
#define DB_ID_XRESOLUTION_H

#include "db/db_cdbenum.h"

class CXRESOLUTION : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CXRESOLUTION() override {}
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
