// Windows, cameras and the unit: which window and camera the user works on,
// which cameras are enabled, whether the scan comes from the flatbed, how
// many images a page yields, crop boxes, frames clipped to the scan area,
// preview cropping, folded sleeves and the deletion of a window.
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "os/os_coslog.h"

namespace {

// The current value of a machine setting of window 0, read as every value
// is read: after its get callback.
int MachineValue(EDBID a_edbid) {
  CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE);
  return datum ? datum->GetCurrentLong() : 0;
}

}  // namespace

EDBID_WINDOW CDatabase::GetWindow() { return MachineValue(DB_ID_WINDOW); }

EDBID_WINDOW CDatabase::GetWindow(CDbDatum* a_pdbdatum) { return a_pdbdatum ? a_pdbdatum->GetWindow() : GetWindow(); }

EDBID_WINDOWBIN CDatabase::GetWindowBin() { return MachineValue(DB_ID_WINDOWBIN); }

EDBID_FIRMWARE CDatabase::GetFirmware() {
  CDbDatum* datum = Find(DB_ID_FIRMWARE);
  int firmware = datum ? datum->GetCurrentLong() : 0;
  if (firmware < 1 || firmware > 3) OSLOG(OS_LOG_ERROR, "Unrecognized firmware...%d", firmware);
  return (EDBID_FIRMWARE)firmware;
}
