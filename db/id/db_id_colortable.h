// The colour table of a colour image.  The built-in tables fill the
// database's colour-table header, whose labels follow the user's language
// and name the setting's values.
#ifndef DB_ID_COLORTABLE_H
#define DB_ID_COLORTABLE_H

#include "db/db_cdbenum.h"

class CCOLORTABLE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCOLORTABLE() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

// Fills the colour-table header with the built-in tables in the current
// language and points the setting's value labels at it.
EOSSTS LoadColorTables(CCOLORTABLE* a_pccolortable);

#endif
