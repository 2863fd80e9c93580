// The blue colour balance; it follows the balance mode as the red one does.
#ifndef DB_ID_COLORBALANCEBLUE_H
#define DB_ID_COLORBALANCEBLUE_H

#include "db/db_cdbrange.h"

class CCOLORBALANCEBLUE : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CCOLORBALANCEBLUE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
