// The page-size preset of one window and camera: it follows the frame of
// its bin, the machine preset, and long paper chosen in another bin.
#ifndef DB_ID_WINDOWSIZE_H
#define DB_ID_WINDOWSIZE_H

#include "db/db_cdbenum.h"

class CWINDOWSIZE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CWINDOWSIZE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

#endif
