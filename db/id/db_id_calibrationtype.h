// The calibration type: the calibrations the addressed unit offers.  The
// list is built at every session and again when the addressed unit changes;
// an empty list still holds "image", hidden, so that a value is always set.
#ifndef DB_ID_CALIBRATIONTYPE_H
#define DB_ID_CALIBRATIONTYPE_H

#include "db/db_cdbconfig.h"
#include "db/db_cdbenum.h"

class CCALIBRATIONTYPE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCALIBRATIONTYPE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;

 private:
  // The current list from the unit's keys; without the unit's own list, the
  // default list less what that unit cannot calibrate.
  void RebuildList(EDBCONFIGTARGET a_etarget, const int* a_aiFlatbedOut, int a_iCount);
  // Access and value once the list is built: the value is kept when it may.
  void SettleList(bool a_blPreferDefault);
};

// The current list becomes the calibrations the unit's "calibrationtype"
// list names, in the model's order, among those of the default list.
int BuildListFromDbConfig(CCALIBRATIONTYPE* a_pdatum, EDBCONFIGTARGET a_etarget);

#endif
