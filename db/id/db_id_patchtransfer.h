// How the transfer patch counts in the image address: offered only with the
// image-address engine, which decides it and what the device receives.
#ifndef DB_ID_PATCHTRANSFER_H
#define DB_ID_PATCHTRANSFER_H

#include "db/db_cdbenum.h"

class CPATCHTRANSFER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHTRANSFER() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
