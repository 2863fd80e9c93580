// The colour behind the sheet in the feeder, per camera.  Sides share it
// when the model says so; a flatbed scan sends the flatbed's background.
#ifndef DB_ID_BACKGROUND_H
#define DB_ID_BACKGROUND_H

#include "db/db_cdbconfig.h"
#include "db/db_cdbenum.h"

class CBACKGROUND : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CBACKGROUND() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;

  // Keeps the colours the model lists and sets the access by how many are
  // left: none unsupported, one read-only; with several, black is the
  // default when offered.
  static void FromModel(CDbEnum* a_pdbenum, EDBCONFIGTARGET a_etarget);
};

#endif
