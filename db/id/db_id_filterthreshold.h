// The threshold of the dropout filter.
#ifndef DB_ID_FILTERTHRESHOLD_H
#define DB_ID_FILTERTHRESHOLD_H

#include "db/db_cdbrange.h"

class CFILTERTHRESHOLD : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CFILTERTHRESHOLD() override {}
  EOSSTS FixAccess() override;
};

#endif
