// The frame's width in 1/1200 inch, per window and camera; its rules are
// those every frame side shares.
#ifndef DB_ID_FRAMEWIDTH_H
#define DB_ID_FRAMEWIDTH_H

#include "db/db_cdbrange.h"

class CFRAMEWIDTH : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CFRAMEWIDTH() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
