// Automatic colour detection: how much colour makes a page a colour page.
// The feature is switched off where a side already delivers both a colour and
// a bitonal image.
#ifndef DB_ID_AUTOCOLORCONTENT_H
#define DB_ID_AUTOCOLORCONTENT_H

#include "db/db_cdbenum.h"

class CAUTOCOLORCONTENT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CAUTOCOLORCONTENT() override {}
  EOSSTS FixCurrent() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;

 private:
  struct Cameras {
    bool blBitonalFront;
    bool blBitonalRear;
    bool blColorFront;
    bool blColorRear;
  };
  static Cameras CamerasOn();
  void SetNone();
  void CameraEnabled(int a_iBin, const Cameras& a_on);
  void Sides(CDbDatum* a_pdbdatumChanged, int a_iSides, const Cameras& a_on, bool a_blFront);
};

#endif
