// A meter ("metertransport"): shown as the addressed unit names its meters; without
// such a list it is hidden on the flatbed.
#ifndef DB_ID_METERTRANSPORT_H
#define DB_ID_METERTRANSPORT_H

#include "db/db_cdbrange.h"

class CMETERTRANSPORT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CMETERTRANSPORT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
