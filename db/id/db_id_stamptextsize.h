// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTSIZE_H
#define DB_ID_STAMPTEXTSIZE_H

#include "db/db_cdbrange.h"

class CSTAMPTEXTSIZE : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CSTAMPTEXTSIZE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
