/*
 * Keeps the sleeve choice compatible with the setting whose change started the running pass. That
 * pass has one changed setting, so a single branch of the chain applies: it replaces the sleeve
 * value, sets the access, or hands the check to the database. The default pass builds the list
 * from the model.
 */
#include "db/id/db_id_sleevedocument.h"

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

using namespace dbrule;

// Splitting and locating several documents both need the sleeve unfolded.
namespace {

// Switches the sleeve back, to `preferred` when its list offers it, else to
// its default.
void FallBack(CDbEnum* a_pdbenum, const char* a_szWhy, int a_iPreferred) {
  OSLOGDBG(OS_LOG_INFO, "%s", a_szWhy);
  a_pdbenum->SetCurrentLong(PreferredOrDefault(a_pdbenum, a_iPreferred));
}

void SplitCheck(CDbEnum* a_pdbenum, CDbDatum* a_pdbdatumChanged) {
  // Value 1 means no conflict, and a setting that is not read-write does not force the sleeve
  // open. The sleeve is read afresh here, so a fallback made just before is seen.
  if (a_pdbdatumChanged->GetCurrentLong() != 1 && a_pdbdatumChanged->GetAccess() == DB_ACCESS_READWRITE &&
      a_pdbenum->GetCurrentLong() == DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED)
    FallBack(a_pdbenum, "Sleeve cannot be 'FOLDED' when SplitDocument is On", DB_ID_SLEEVEDOCUMENT_ENUM_NONE);
}

}  // namespace

EOSSTS CSLEEVEDOCUMENT::FixCurrent() {
  const int folded = DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED;
  int sleeve = GetCurrentLong();
  CDbDatum* changed;
  if ((changed = Changed(DB_ID_SIDESDIFFERENT))) {
    if (changed->GetCurrentLong() == DB_ID_SIDESDIFFERENT_ENUM_TRUE && sleeve == folded)
      FallBack(this, "Sleeve cannot be 'FOLDED' when SidesDifferent is TRUE", DB_ID_SLEEVEDOCUMENT_ENUM_NONE);
  } else if ((changed = Changed(DB_ID_INPUTDOCUMENT))) {
    int input = changed->GetCurrentLong();
    // A sleeve of none suits either side and stays. With front-only input, a folded sleeve becomes
    // one-sided front if the list offers it, else the default.
    if (input == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT && sleeve != DB_ID_SLEEVEDOCUMENT_ENUM_NONE &&
        sleeve != DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDFRONT)
      FallBack(this, "Sleeve must be onesidedfront when InputDoc is onesidedfront",
               DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDFRONT);
    else if (input == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR && sleeve != DB_ID_SLEEVEDOCUMENT_ENUM_NONE &&
             sleeve != DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDREAR)
      FallBack(this, "Sleeve must be onesidedrear when InputDoc is onesidedrear",
               DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDREAR);
  } else if (Changed(DB_ID_PAPERSOURCE)) {
    // The flatbed only blocks changes; the sleeve value is kept for the return to another paper
    // source.
    SetAccess(Read(DB_ID_PAPERSOURCE, DB_BIN_MACHINE) == DB_ID_PAPERSOURCE_ENUM_FLATBED ? DB_ACCESS_READWRITEDISABLED
                                                                                        : DB_ACCESS_READWRITE);
  } else if (Changed(DB_ID_AUTOCOLORCONTENT) || Changed(DB_ID_TOGGLEPATCH)) {
    Db()->ValidateSleeveDocument();
  } else if ((changed = Changed(DB_ID_SLEEVEMULTIDOCLOCATE))) {
    if (changed->GetCurrentLong() == DB_ID_SLEEVEMULTIDOCLOCATE_ENUM_ON &&
        changed->GetAccess() == DB_ACCESS_READWRITE && sleeve == folded)
      FallBack(this, "Sleeve cannot be 'FOLDED' when SLEEVE MUDL is TRUE", DB_ID_SLEEVEDOCUMENT_ENUM_NONE);
    SplitCheck(this, changed);
  } else if ((changed = Changed(DB_ID_SPLITDOCUMENTCOUNT))) {
    SplitCheck(this, changed);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CSLEEVEDOCUMENT::FixDefault() {
  Db()->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  // One item leaves nothing to choose, so the setting is withdrawn; it takes at least two to keep
  // it.
  if (GetDefaultItemCount() <= 1) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
