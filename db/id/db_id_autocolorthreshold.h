// The colour threshold of automatic colour detection; preset by the content
// level like the amount.
#ifndef DB_ID_AUTOCOLORTHRESHOLD_H
#define DB_ID_AUTOCOLORTHRESHOLD_H

#include "db/db_cdbrange.h"

class CAUTOCOLORTHRESHOLD : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CAUTOCOLORTHRESHOLD() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
