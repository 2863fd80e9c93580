// Whether a sheet is read on both sides or on one.  It follows the cameras
// that are on, shrinks to the front side on the flatbed, follows a one-sided
// or two-sided sleeve, and enables printing on the side that is read.
#ifndef DB_ID_INPUTDOCUMENT_H
#define DB_ID_INPUTDOCUMENT_H

#include "db/db_cdbenum.h"

class CINPUTDOCUMENT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CINPUTDOCUMENT() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
