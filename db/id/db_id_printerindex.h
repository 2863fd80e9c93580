// The printer counter's value: it must fit the counter's width while
// printing is on, and is set back to 0 when it no longer does.
#ifndef DB_ID_PRINTERINDEX_H
#define DB_ID_PRINTERINDEX_H

#include "db/db_cdbrange.h"

class CPRINTERINDEX : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPRINTERINDEX() override {}
  EOSSTS FixCurrent() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
