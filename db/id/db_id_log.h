// The type of device log the GUI reads.  With a single log type there is
// nothing to choose.
#ifndef DB_ID_LOG_H
#define DB_ID_LOG_H

#include "db/db_cdbenum.h"

class CLOG : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CLOG() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixDefault() override;
};

#endif
