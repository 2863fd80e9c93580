// The size threshold of blank-page detection, editable in the "size" mode.
#ifndef DB_ID_BLANKPAGESIZE_H
#define DB_ID_BLANKPAGESIZE_H

#include "db/db_cdbrange.h"

class CBLANKPAGESIZE : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBLANKPAGESIZE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
