// The background level of the dropout filter.
#ifndef DB_ID_FILTERBACKGROUND_H
#define DB_ID_FILTERBACKGROUND_H

#include "db/db_cdbrange.h"

class CFILTERBACKGROUND : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CFILTERBACKGROUND() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
