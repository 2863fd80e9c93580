// Where the text is printed on the image (x): the model's range, usable while
// digital printing is on.
#ifndef DB_ID_PRINTONIMAGEPOSITIONX_H
#define DB_ID_PRINTONIMAGEPOSITIONX_H

#include "db/db_cdbrange.h"

class CPRINTONIMAGEPOSITIONX : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPRINTONIMAGEPOSITIONX() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
