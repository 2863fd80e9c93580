// The frame's height in 1/1200 inch, per window and camera; its rules are
// those every frame side shares.
#ifndef DB_ID_FRAMEHEIGHT_H
#define DB_ID_FRAMEHEIGHT_H

#include "db/db_cdbrange.h"

class CFRAMEHEIGHT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CFRAMEHEIGHT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
