// Which of the four cameras (bitonal and colour, front and rear) a scan
// window uses.  The rules keep at least one camera on, keep a camera on each
// side for a two-sided document, and follow the paper source, the input
// document, the sleeve and automatic colour detection.
#ifndef DB_ID_CAMERAENABLE_H
#define DB_ID_CAMERAENABLE_H

#include "db/db_cdbenum.h"

class CCAMERAENABLE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCAMERAENABLE() override {}
  // Camera enables never make sides or image kinds count as different.
  bool Compare(long a_lA, long a_lB) override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
