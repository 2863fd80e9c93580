// A meter ("metertray"): shown as the addressed unit names its meters; without
// such a list it is hidden on the flatbed.
#ifndef DB_ID_METERTRAY_H
#define DB_ID_METERTRAY_H

#include "db/db_cdbrange.h"

class CMETERTRAY : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMETERTRAY() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
