// Whether bitonal pixels are inverted.  With group 4 the device is told
// the combination of the flavour and the codes: equal means no inversion.
#ifndef DB_ID_PIXELFLAVOR_H
#define DB_ID_PIXELFLAVOR_H

#include "db/db_cdbenum.h"

class CPIXELFLAVOR : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPIXELFLAVOR() override {}
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
