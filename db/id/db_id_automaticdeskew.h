// Automatic deskew: editable only with automatic cropping; the other
// cropping modes decide it themselves.
#ifndef DB_ID_AUTOMATICDESKEW_H
#define DB_ID_AUTOMATICDESKEW_H

#include "db/db_cdbenum.h"

class CAUTOMATICDESKEW : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CAUTOMATICDESKEW() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
