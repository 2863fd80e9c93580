// Splitting one scanned document into several images.  It stays set while
// a conflicting mode is on, but the host cannot change it then.
#ifndef DB_ID_SPLITDOCUMENTCOUNT_H
#define DB_ID_SPLITDOCUMENTCOUNT_H

#include "db/db_cdbenum.h"

class CSPLITDOCUMENTCOUNT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSPLITDOCUMENTCOUNT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
