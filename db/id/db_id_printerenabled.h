// The imprinter switch: unusable on the flatbed and during a print test; the
// indexing format switches it.
#ifndef DB_ID_PRINTERENABLED_H
#define DB_ID_PRINTERENABLED_H

#include "db/db_cdbenum.h"

class CPRINTERENABLED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERENABLED() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
