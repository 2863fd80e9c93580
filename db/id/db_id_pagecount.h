// The number of sheets to scan (0: no count).  It excludes the image
// count, and a model that counts sheets itself receives it as its own
// element, with the image count cleared.
#ifndef DB_ID_PAGECOUNT_H
#define DB_ID_PAGECOUNT_H

#include "db/db_cdbrange.h"

class CPAGECOUNT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPAGECOUNT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
