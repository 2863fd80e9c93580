// The printer counter's width: accepted only when the print strings still fit.
#ifndef DB_ID_PRINTERINDEXDIGITS_H
#define DB_ID_PRINTERINDEXDIGITS_H

#include "db/db_cdbrange.h"

class CPRINTERINDEXDIGITS : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPRINTERINDEXDIGITS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
