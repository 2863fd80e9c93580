// The frame's y offset in 1/1200 inch, per window and camera; its rules are
// those every frame side shares.
#ifndef DB_ID_FRAMEYOFFSET_H
#define DB_ID_FRAMEYOFFSET_H

#include "db/db_cdbrange.h"

class CFRAMEYOFFSET : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CFRAMEYOFFSET() override {}
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
