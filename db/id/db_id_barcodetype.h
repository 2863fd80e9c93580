// The symbologies searched, any number at once: the model's words or the
// image-processing component's, the same set in both bins of a side and,
// for two-sided input with equal sides, on every camera.
#ifndef DB_ID_BARCODETYPE_H
#define DB_ID_BARCODETYPE_H

#include "db/db_cdbenum.h"

class CBARCODETYPE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBARCODETYPE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
