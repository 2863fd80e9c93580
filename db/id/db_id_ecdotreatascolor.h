// Whether a form-data dropout treats the page as a colour page.
#ifndef DB_ID_ECDOTREATASCOLOR_H
#define DB_ID_ECDOTREATASCOLOR_H

#include "db/db_cdbenum.h"

class CECDOTREATASCOLOR : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CECDOTREATASCOLOR() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
