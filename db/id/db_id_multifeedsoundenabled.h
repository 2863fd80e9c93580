// Whether a multifeed is signalled by a sound.
#ifndef DB_ID_MULTIFEEDSOUNDENABLED_H
#define DB_ID_MULTIFEEDSOUNDENABLED_H

#include "db/db_cdbenum.h"

class CMULTIFEEDSOUNDENABLED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CMULTIFEEDSOUNDENABLED() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
