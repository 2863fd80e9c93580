// Whether the two sides of a sheet carry different settings.  A folded
// sleeve scans one document in two halves, which must be alike.
#ifndef DB_ID_SIDESDIFFERENT_H
#define DB_ID_SIDESDIFFERENT_H

#include "db/db_cdbenum.h"

class CSIDESDIFFERENT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSIDESDIFFERENT() override {}
  EOSSTS FixCurrent() override;
};

#endif
