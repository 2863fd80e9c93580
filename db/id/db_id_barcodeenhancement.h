// Image enhancement for reading: offered when the model has it.
#ifndef DB_ID_BARCODEENHANCEMENT_H
#define DB_ID_BARCODEENHANCEMENT_H

#include "db/db_cdbenum.h"

class CBARCODEENHANCEMENT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBARCODEENHANCEMENT() override {}
  EOSSTS FixDefault() override;
};

#endif
