// A stamp border setting: offered with the stamp, editable while the border is on.
#ifndef DB_ID_STAMPBORDERTHICKNESS_H
#define DB_ID_STAMPBORDERTHICKNESS_H

#include "db/db_cdbrange.h"

class CSTAMPBORDERTHICKNESS : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CSTAMPBORDERTHICKNESS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
