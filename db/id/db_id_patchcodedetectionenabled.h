// Patch-code detection: the image-address engine keeps it in step with the
// indexing format; the driver configuration may start it off.
#ifndef DB_ID_PATCHCODEDETECTIONENABLED_H
#define DB_ID_PATCHCODEDETECTIONENABLED_H

#include "db/db_cdbenum.h"

class CPATCHCODEDETECTIONENABLED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPATCHCODEDETECTIONENABLED() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
