// The green colour balance; it follows the balance mode as the red one does.
#ifndef DB_ID_COLORBALANCEGREEN_H
#define DB_ID_COLORBALANCEGREEN_H

#include "db/db_cdbrange.h"

class CCOLORBALANCEGREEN : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CCOLORBALANCEGREEN() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
