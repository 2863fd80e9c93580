/*
 * Opens or closes contrast by the kind of bin: the brightness mode decides for colour, the
 * halftone mode for other cameras. A change of either in the same bin runs the choice again.
 */
#include "db/id/db_id_contrast.h"

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

using namespace dbrule;

EOSSTS CCONTRAST::FixAccess() {
  int bin = GetBin();
  if (IsColorBin(bin)) {
    SetAccess(Read(DB_ID_COLORBRIGHTNESSMODE, bin) == DB_ID_COLORBRIGHTNESSMODE_ENUM_MANUAL
                  ? DB_ACCESS_READWRITE
                  : DB_ACCESS_READWRITEDISABLED);
  } else if (IsCameraBin(bin)) {
    // An unsuitable halftone disables contrast outright, while colour outside manual mode gets
    // read-write-disabled.
    SetAccess(IsContrastHalftone(Read(DB_ID_HALFTONES, bin)) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  } else {
    OSLOG(OS_LOG_PROGRAM, "Unknown bin ...%d", bin);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CCONTRAST::FixCurrent() {
  if (ChangedInBinAny({DB_ID_COLORBRIGHTNESSMODE, DB_ID_HALFTONES}, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}
