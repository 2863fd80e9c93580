// How the split lengths are compared with the document: below, above or
// between them.
#ifndef DB_ID_SPLITDOCUMENTLENGTHMODE_H
#define DB_ID_SPLITDOCUMENTLENGTHMODE_H

#include "db/db_cdbenum.h"

class CSPLITDOCUMENTLENGTHMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSPLITDOCUMENTLENGTHMODE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
