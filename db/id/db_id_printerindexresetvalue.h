// The value the printer counter is reset to: the model's range; it must fit
// the counter's width while printing is on.
#ifndef DB_ID_PRINTERINDEXRESETVALUE_H
#define DB_ID_PRINTERINDEXRESETVALUE_H

#include "db/db_cdbrange.h"

class CPRINTERINDEXRESETVALUE : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPRINTERINDEXRESETVALUE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
