// An indexing setting whose rules are the image-address engine's.
#ifndef DB_ID_INDEXINGSHEET_H
#define DB_ID_INDEXINGSHEET_H

#include "db/db_cdbrange.h"

class CINDEXINGSHEET : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CINDEXINGSHEET() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
