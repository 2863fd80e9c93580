// How many codes to read: the model's range, editable while barcode reading
// is on, the same in both bins of a side.
#ifndef DB_ID_BARCODECOUNT_H
#define DB_ID_BARCODECOUNT_H

#include "db/db_cdbrange.h"

class CBARCODECOUNT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBARCODECOUNT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
