// The noise filter of bitonal conversion; for the adaptive modes only.
#ifndef DB_ID_NOISEFILTER_H
#define DB_ID_NOISEFILTER_H

#include "db/db_cdbenum.h"

class CNOISEFILTER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CNOISEFILTER() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
