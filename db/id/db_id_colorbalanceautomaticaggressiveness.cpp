/*
 * Opens the strength for editing only in a colour bin with non-gray output and the automatic
 * balance mode. Mode and format changes reach it through the handler it shares with red.
 */
#include "db/id/db_id_colorbalanceautomaticaggressiveness.h"

#include "db/id/db_id_colorbalancered.h"
#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

using namespace dbrule;

EOSSTS CCOLORBALANCEAUTOMATICAGGRESSIVENESS::FixAccess() {
  int bin = GetBin();
  if (IsColorBin(bin)) {
    bool automatic = !IsGrayOutput(bin) && Read(DB_ID_COLORBALANCEMODE, bin) == DB_ID_COLORBALANCEMODE_ENUM_AUTOMATIC;
    SetAccess(automatic ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  } else if (!IsCameraBin(bin)) {
    // A camera bin that is not colour keeps its access untouched; only a bin that is no camera is
    // logged.
    OSLOG(OS_LOG_ERROR, "Unrecognized edbbin...%d", bin);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CCOLORBALANCEAUTOMATICAGGRESSIVENESS::FixCurrent() { return CCOLORBALANCERED::BalanceCurrent(this); }
