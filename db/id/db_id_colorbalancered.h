// The red colour balance, set by hand only in the manual balance mode of a
// colour camera with colour output.
#ifndef DB_ID_COLORBALANCERED_H
#define DB_ID_COLORBALANCERED_H

#include "db/db_cdbrange.h"

class CCOLORBALANCERED : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CCOLORBALANCERED() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  // Red, green and blue follow the balance mode alike.
  static EOSSTS BalanceAccess(CDbRange* a_pdbrange);
  static EOSSTS BalanceCurrent(CDbRange* a_pdbrange);
};

#endif
