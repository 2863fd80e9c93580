// The second split length, used only when the document must lie between
// the two.  Setting the first above it pushes the second up.
#ifndef DB_ID_SPLITDOCUMENTLENGTH2_H
#define DB_ID_SPLITDOCUMENTLENGTH2_H

#include "db/db_cdbrange.h"

class CSPLITDOCUMENTLENGTH2 : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CSPLITDOCUMENTLENGTH2() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
