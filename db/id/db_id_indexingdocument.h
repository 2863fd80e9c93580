// An indexing setting whose rules are the image-address engine's.
#ifndef DB_ID_INDEXINGDOCUMENT_H
#define DB_ID_INDEXINGDOCUMENT_H

#include "db/db_cdbrange.h"

class CINDEXINGDOCUMENT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CINDEXINGDOCUMENT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
