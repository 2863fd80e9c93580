// Patch reader head 4: the image-address engine decides it and keeps one head on.
#ifndef DB_ID_PATCHHEAD4_H
#define DB_ID_PATCHHEAD4_H

#include "db/db_cdbenum.h"

class CPATCHHEAD4 : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHHEAD4() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
