// The quarter-turn rotation of the image.  It is offered only while the
// scan window, turned, still fits the scanner's area.
#ifndef DB_ID_ORIENTATION_H
#define DB_ID_ORIENTATION_H

#include "db/db_cdbenum.h"

class CORIENTATION : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CORIENTATION() override {}
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;

 private:
  struct Frame {
    int iX;
    int iY;
    int iWidth;
    int iHeight;
    int iAngle;
  };
  static Frame ReadFrame(int a_iWindow, int a_iBin);
  static EDBACCESS TurnedAccess(int a_iWindow, int a_iBin);
};

#endif
