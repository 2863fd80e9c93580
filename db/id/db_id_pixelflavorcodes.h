// Which pixel value is black in a group 4 image.  It only means something
// for a bitonal camera that compresses with group 4; it is never written by
// itself but folded into the pixel flavour.
#ifndef DB_ID_PIXELFLAVORCODES_H
#define DB_ID_PIXELFLAVORCODES_H

#include "db/db_cdbenum.h"

class CPIXELFLAVORCODES : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPIXELFLAVORCODES() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
