// A stamp text setting: offered with the stamp, editable while the text is on.
#ifndef DB_ID_STAMPTEXTINDEXDIGITS_H
#define DB_ID_STAMPTEXTINDEXDIGITS_H

#include "db/db_cdbrange.h"

class CSTAMPTEXTINDEXDIGITS : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CSTAMPTEXTINDEXDIGITS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
