// Locating several documents on the flatbed glass: not while the feeder
// alone scans, nor with image merge or patch toggling.
#ifndef DB_ID_FLATBEDMULTIDOCLOCATE_H
#define DB_ID_FLATBEDMULTIDOCLOCATE_H

#include "db/db_cdbenum.h"

class CFLATBEDMULTIDOCLOCATE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CFLATBEDMULTIDOCLOCATE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
