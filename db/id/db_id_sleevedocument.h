// The carrier sleeve: folded, one side or both.  Folding gives way to every
// mode that needs the sleeve's two halves as separate images.
#ifndef DB_ID_SLEEVEDOCUMENT_H
#define DB_ID_SLEEVEDOCUMENT_H

#include "db/db_cdbenum.h"

class CSLEEVEDOCUMENT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSLEEVEDOCUMENT() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
