// Adding a border around the image: meaningful with automatic or fixed
// cropping only.
#ifndef DB_ID_ADDBORDER_H
#define DB_ID_ADDBORDER_H

#include "db/db_cdbenum.h"

class CADDBORDER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CADDBORDER() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
