// What the feeder does when its wait for paper runs out.  The value may be
// shared by every profile, so it is re-applied after the list is rebuilt.
#ifndef DB_ID_TRANSPORTTIMEOUTRESPONSE_H
#define DB_ID_TRANSPORTTIMEOUTRESPONSE_H

#include "db/db_cdbenum.h"

class CTRANSPORTTIMEOUTRESPONSE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CTRANSPORTTIMEOUTRESPONSE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
