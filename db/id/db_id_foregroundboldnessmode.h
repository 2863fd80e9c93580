// How the foreground of colour images is made bolder.
#ifndef DB_ID_FOREGROUNDBOLDNESSMODE_H
#define DB_ID_FOREGROUNDBOLDNESSMODE_H

#include "db/db_cdbenum.h"

class CFOREGROUNDBOLDNESSMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CFOREGROUNDBOLDNESSMODE() override {}
  EOSSTS FixDefault() override;
};

#endif
