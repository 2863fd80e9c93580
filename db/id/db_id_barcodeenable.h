// Barcode reading in one camera bin: offered when the model reads barcodes
// (rear bins only on a two-sided model), always off after a model load, and
// the same in both bins of a side.
#ifndef DB_ID_BARCODEENABLE_H
#define DB_ID_BARCODEENABLE_H

#include "db/db_cdbenum.h"

class CBARCODEENABLE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBARCODEENABLE() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
