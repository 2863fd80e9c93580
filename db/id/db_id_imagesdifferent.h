// Whether the bitonal and colour images of a side carry different
// settings: the database decides it from the cameras, automatic colour
// detection and patch toggling whenever one of them changes.
#ifndef DB_ID_IMAGESDIFFERENT_H
#define DB_ID_IMAGESDIFFERENT_H

#include "db/db_cdbenum.h"

class CIMAGESDIFFERENT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CIMAGESDIFFERENT() override {}
  EOSSTS FixCurrent() override;
};

#endif
