// The height of the zone that a sensor set to "ignorezone" leaves out; it
// exists only when some sensor can ignore a zone.
#ifndef DB_ID_ULTRASONICSENSORZONEHEIGHT_H
#define DB_ID_ULTRASONICSENSORZONEHEIGHT_H

#include "db/db_cdbrange.h"

class CULTRASONICSENSORZONEHEIGHT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CULTRASONICSENSORZONEHEIGHT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
