// A patch feature counted in the image address: its rules and what the device
// receives are the image-address engine's.
#ifndef DB_ID_PATCHFEATURE1_H
#define DB_ID_PATCHFEATURE1_H

#include "db/db_cdbenum.h"

class CPATCHFEATURE1 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHFEATURE1() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
