// Whether automatic colour detection ignores the background.
#ifndef DB_ID_AUTOCOLORIGNOREBACKGROUND_H
#define DB_ID_AUTOCOLORIGNOREBACKGROUND_H

#include "db/db_cdbenum.h"

class CAUTOCOLORIGNOREBACKGROUND : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CAUTOCOLORIGNOREBACKGROUND() override {}
  // Disabled while colour detection in the same bin is none.
  EOSSTS FixAccess() override;
  // Copies a change made in the twin camera's bin.
  EOSSTS FixCurrent() override;
  // Access becomes undefined without the model's key.
  EOSSTS FixDefault() override;
};

#endif
