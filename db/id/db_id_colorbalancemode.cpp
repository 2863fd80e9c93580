/*
 * Disables the mode for gray output in a colour bin and opens it otherwise, deciding again when
 * that bin's image format changes. The default list is built by the colour brightness mode's code.
 */
#include "db/id/db_id_colorbalancemode.h"

#include "db/id/db_id_colorbrightnessmode.h"
#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

using namespace dbrule;

EOSSTS CCOLORBALANCEMODE::FixAccess() {
  // A camera bin that is not colour keeps its access.
  if (IsColorBin(GetBin()))
    SetAccess(IsGrayOutput(GetBin()) ? DB_ACCESS_DISABLED : DB_ACCESS_READWRITE);
  else if (!IsCameraBin(GetBin()))
    OSLOG(OS_LOG_ERROR, "Unrecognized edbbin...%d", (int)GetBin());
  return OS_STS_SUCCESS;
}

EOSSTS CCOLORBALANCEMODE::FixCurrent() {
  if (ChangedInBin(DB_ID_IMAGEFORMAT, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CCOLORBALANCEMODE::FixDefault() { return CCOLORBRIGHTNESSMODE::FixModeList(this); }
