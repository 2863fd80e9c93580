// The first split length.  It never stays above the second length: setting
// the second below it pulls the first down.
#ifndef DB_ID_SPLITDOCUMENTLENGTH1_H
#define DB_ID_SPLITDOCUMENTLENGTH1_H

#include "db/db_cdbrange.h"

class CSPLITDOCUMENTLENGTH1 : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CSPLITDOCUMENTLENGTH1() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  // Both split lengths build their range the same way.
  static EOSSTS FixLengthDefault(CDbRange* a_pdbrange);
};

#endif
