/*
 * Holds the access rule that red, green and blue share. Each passes itself in, and a change of
 * balance mode or image format in its bin runs its access rule again.
 */
#include "db/id/db_id_colorbalancered.h"

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

using namespace dbrule;

EOSSTS CCOLORBALANCERED::BalanceAccess(CDbRange* a_pdbrange) {
  int bin = a_pdbrange->GetBin();
  if (!IsCameraBin(bin)) {
    OSLOG(OS_LOG_ERROR, "Unrecognized edbbin...%d", bin);
  } else if (!IsColorBin(bin) || IsGrayOutput(bin)) {
    a_pdbrange->SetAccess(DB_ACCESS_DISABLED);
  } else {
    a_pdbrange->SetAccess(Read(DB_ID_COLORBALANCEMODE, bin) == DB_ID_COLORBALANCEMODE_ENUM_MANUAL
                              ? DB_ACCESS_READWRITE
                              : DB_ACCESS_READWRITEDISABLED);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CCOLORBALANCERED::BalanceCurrent(CDbRange* a_pdbrange) {
  // The virtual call leads back to BalanceAccess for the three colours, but to the automatic
  // strength's own rule when that setting is passed in.
  if (ChangedInBinAny({DB_ID_COLORBALANCEMODE, DB_ID_IMAGEFORMAT}, a_pdbrange->GetBin())) a_pdbrange->FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CCOLORBALANCERED::FixAccess() { return BalanceAccess(this); }

EOSSTS CCOLORBALANCERED::FixCurrent() { return BalanceCurrent(this); }
