// Patch reader head 3: the image-address engine decides it and keeps one head on.
#ifndef DB_ID_PATCHHEAD3_H
#define DB_ID_PATCHHEAD3_H

#include "db/db_cdbenum.h"

class CPATCHHEAD3 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHHEAD3() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
