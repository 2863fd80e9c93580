// The amount of colour that makes a page a colour page.  The content level
// presets it; only the custom level lets the host choose.
#ifndef DB_ID_AUTOCOLORAMOUNT_H
#define DB_ID_AUTOCOLORAMOUNT_H

#include "db/db_cdbrange.h"

class CAUTOCOLORAMOUNT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CAUTOCOLORAMOUNT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  // The amount and the threshold follow the content level alike, and only
  // the custom level makes them editable.
  static EOSSTS FollowContentLevel(CDbRange* a_pdbrange);
  static EOSSTS CustomLevelAccess(CDbRange* a_pdbrange);
};

#endif
