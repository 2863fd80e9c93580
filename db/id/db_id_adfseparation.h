// Sheet separation of the document feeder, as the model offers it.
#ifndef DB_ID_ADFSEPARATION_H
#define DB_ID_ADFSEPARATION_H

#include "db/db_cdbenum.h"

class CADFSEPARATION : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CADFSEPARATION() override {}
  EOSSTS FixDefault() override;
};

#endif
