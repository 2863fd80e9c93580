// The pixel format of a camera's image, per scan window.  The model's
// formats bound the list; windows 1 and up take the format of their bin.
#ifndef DB_ID_IMAGEFORMAT_H
#define DB_ID_IMAGEFORMAT_H

#include "db/db_cdbenum.h"

class CIMAGEFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CIMAGEFORMAT() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
