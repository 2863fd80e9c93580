// Where the text is printed on the image (y): the model's range, usable while
// digital printing is on.
#ifndef DB_ID_PRINTONIMAGEPOSITIONY_H
#define DB_ID_PRINTONIMAGEPOSITIONY_H

#include "db/db_cdbrange.h"

class CPRINTONIMAGEPOSITIONY : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPRINTONIMAGEPOSITIONY() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
