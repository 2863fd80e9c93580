// A meter ("meterfirstscan"): shown as the addressed unit names its meters.
#ifndef DB_ID_METERFIRSTSCAN_H
#define DB_ID_METERFIRSTSCAN_H

#include "db/db_cdbstring.h"

class CMETERFIRSTSCAN : public CDbString {
 public:
  using CDbString::CDbString;
  ~CMETERFIRSTSCAN() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
};

#endif
