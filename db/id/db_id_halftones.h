// The halftone (binarization) mode that makes a bitonal image from a gray
// one.  The quality-checked mode is offered only to a host that asks for it.
#ifndef DB_ID_HALFTONES_H
#define DB_ID_HALFTONES_H

#include "db/db_cdbenum.h"

class CHALFTONES : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CHALFTONES() override {}
  EOSSTS FixDefault() override;
};

#endif
