// Whole page or a region: the model's words, editable while barcode
// reading is on, the same in both bins of a side.
#ifndef DB_ID_BARCODESEARCHAREA_H
#define DB_ID_BARCODESEARCHAREA_H

#include "db/db_cdbenum.h"

class CBARCODESEARCHAREA : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBARCODESEARCHAREA() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
