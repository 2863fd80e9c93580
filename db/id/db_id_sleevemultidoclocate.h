// Locating several documents in one sleeve: only for an unfolded sleeve in
// the feeder, and never together with image merge or patch toggling.
#ifndef DB_ID_SLEEVEMULTIDOCLOCATE_H
#define DB_ID_SLEEVEMULTIDOCLOCATE_H

#include "db/db_cdbenum.h"

class CSLEEVEMULTIDOCLOCATE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSLEEVEMULTIDOCLOCATE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
