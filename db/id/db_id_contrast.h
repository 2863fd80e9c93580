// Contrast: for bitonal images only with the halftone modes that use it,
// for colour images only in the manual brightness mode.
#ifndef DB_ID_CONTRAST_H
#define DB_ID_CONTRAST_H

#include "db/db_cdbrange.h"

class CCONTRAST : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CCONTRAST() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
