// The content threshold of blank-page detection, editable and sent only in
// the "content" mode.
#ifndef DB_ID_BLANKPAGECONTENT_H
#define DB_ID_BLANKPAGECONTENT_H

#include "db/db_cdbrange.h"

class CBLANKPAGECONTENT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CBLANKPAGECONTENT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
