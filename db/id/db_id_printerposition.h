// Where the imprinter prints from the leading edge: the model's range, kept
// within the usable sheet height; usable while the imprinter is, or during a
// print test.
#ifndef DB_ID_PRINTERPOSITION_H
#define DB_ID_PRINTERPOSITION_H

#include "db/db_cdbrange.h"

class CPRINTERPOSITION : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPRINTERPOSITION() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
