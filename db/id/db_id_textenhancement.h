// Text enhancement, offered only by models that have it.
#ifndef DB_ID_TEXTENHANCEMENT_H
#define DB_ID_TEXTENHANCEMENT_H

#include "db/db_cdbenum.h"

class CTEXTENHANCEMENT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CTEXTENHANCEMENT() override {}
  EOSSTS FixDefault() override;
};

#endif
