/*
 * Keeps the size sorting rules and fills them from their XML document through enter and exit
 * handlers. Entering a rule element fetches the current rule, records in two shared bounds which
 * lengths the first other rule leaves free, and lets the rule refresh its ranges. The child
 * elements then go to that rule's setters, which read the same bounds, so the bounds have to be
 * recorded before a setter runs. Leaving the element drops them once the rule is settled. A bound
 * of -1 means that the other rule sets no limit on that side.
 */
#include "db/db_cdbsortsize.h"

#include <cstring>

#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sortrulefeature_impl.h"
#include "os/os_cosxml.h"

template class CDbSortRuleFeature<CDbSortSize, CDbSortSizeRule, CSortSizeDispatch>;

const char CDbSortSize::s_szSortSizeConfigDefault[] =
    "<sortsizeconfig>\n\t<sortsizeenable>false</sortsizeenable>\n</sortsizeconfig>";

// Filled by position, so the entries have to stay in the order of the fields of SortRuleTexts.
const SortRuleTexts CDbSortSize::kTexts = {
    "sortsize",
    "sortsizeconfig",
    "sortsizerule",
    "sortsizeenable",
    s_szSortSizeConfigDefault,
    "Size",
    "size",
    "SortSize",
    "SetSortSizeEnable",
    "Sort Size Config.................................",
    "   SortSizeEnable............................",
    "embedded",
};

CDbSortSize::CDbSortSize(CDbSorter* a_pdbsorter)
    : CDbSortRuleFeature(a_pdbsorter), m_potherlengthmode(nullptr), m_iotherlower(-1), m_iotherupper(-1) {
  Initialize();
}

CDbSortSize::~CDbSortSize() { OsMemDelete(m_potherlengthmode); }

int CDbSortSize::Initialize() {
  int sts = InitializeList();
  // Created only when missing, so a second call keeps the holder instead of leaking it.
  if (!m_potherlengthmode) m_potherlengthmode = OsMemNew(CDbSortString);
  ClearOtherRuleConstraints();
  return sts;
}

bool CDbSortSize::IsLengthModeInUse(const char* a_szMode, CDbSortString* a_psortmgrid) {
  const char* self = a_psortmgrid ? a_psortmgrid->GetCurrentString() : nullptr;
  if (!a_szMode || !self) return false;
  for (int index = 0; index < GetRuleCount(); index++) {
    CDbSortSizeRule* rule = GetRule(index);
    // Rules are told apart by id text and not by address, so a copy that carries its original's id
    // does not count the original's mode as taken.
    if (strcmp(rule->Head().GetSortMgrIdText(), self) == 0) continue;
    const char* mode = rule->GetSortSizeLengthMode() ? rule->GetSortSizeLengthMode()->GetCurrentString() : nullptr;
    if (mode && strcmp(mode, a_szMode) == 0) return true;
  }
  return false;
}

bool CDbSortSize::SortsAs(const CDbSortSize& a_other) const {
  if (strcmp(GetSortSizeEnable(), a_other.GetSortSizeEnable()) != 0 || GetRuleCount() != a_other.GetRuleCount())
    return false;
  // The counts are equal by now, so each index is valid in both lists; the same rules in another
  // order do not match.
  for (int index = 0; index < GetRuleCount(); index++)
    if (!GetRule(index)->SortsAs(a_other.GetRule(index))) return false;
  return true;
}

int CDbSortSize::ClearOtherRuleConstraints() {
  if (m_potherlengthmode) m_potherlengthmode->SetCurrentString("");
  m_iotherlower = -1;
  m_iotherupper = -1;
  return 0;
}

int CDbSortSize::GetOtherRuleConstraints(CDbSortSizeRule* a_prule) {
  // Clearing first means that a list without another rule, or one with an unknown mode, leaves
  // both bounds at -1 and not at those of an earlier rule.
  ClearOtherRuleConstraints();
  CDbSortSizeRule* other = nullptr;
  for (int index = 0; index < GetRuleCount() && !other; index++)
    if (GetRule(index) != a_prule) other = GetRule(index);
  if (!other) return 0;
  const char* mode = other->GetSortSizeLengthMode() ? other->GetSortSizeLengthMode()->GetCurrentString() : nullptr;
  if (m_potherlengthmode) m_potherlengthmode->SetCurrentString(mode);
  const int length1 = other->GetSortSizeLength1()->GetCurrent();
  const int length2 = other->GetSortSizeLength2()->GetCurrent();
  // The bounds mark what the other rule leaves free. With the other at lessthan 7200 the lower
  // bound is 7200, with greaterthan 7200 the upper bound is 7200, and with between 7200 and 18000
  // a lessthan rule may go up to 7200 and a greaterthan rule starts at 18000.
  if (mode && strcmp(mode, "lessthan") == 0) {
    m_iotherlower = length1;
  } else if (mode && strcmp(mode, "greaterthan") == 0) {
    m_iotherupper = length1;
  } else if (mode && strcmp(mode, "between") == 0) {
    m_iotherupper = length1;
    m_iotherlower = length2;
  } else {
    OSLOG(OS_LOG_ERROR, "We don't have a valid length mode...<%s>", mode ? mode : "null");
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The element handlers and their twins.

EOSSTS CDbSortSize::ToRule(int (CDbSortSizeRule::*a_pfnSetter)(const char*), OsXmlCallback* a_posxmlcallback) {
  CDbSortSizeRule* rule = GetCurrentRule();
  // Without a current rule the element's text is dropped and the handler still reports success.
  if (!rule) return OS_STS_SUCCESS;
  return (EOSSTS)(rule->*a_pfnSetter)(a_posxmlcallback->szContent);
}

EOSSTS CDbSortSize::EnterSortsizeconfig(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CDbSortSize::ExitSortsizeconfig(OsXmlCallback*) { return OS_STS_SUCCESS; }

EOSSTS CDbSortSize::EnterSortsizeconfigSortsizeenable(OsXmlCallback* a_posxmlcallback) {
  return EnterEnable(a_posxmlcallback);
}

EOSSTS CDbSortSize::EnterSortsizeconfigSortsizerule(OsXmlCallback* a_posxmlcallback) {
  EOSSTS sts = EnterRule(a_posxmlcallback->szContent);
  CDbSortSizeRule* rule = GetCurrentRule();
  if (sts != OS_STS_SUCCESS || !rule) return sts;
  if (GetOtherRuleConstraints(rule) != 0) {
    OSLOG(OS_LOG_ERROR, "Failed to get 'other' Rule's constraint data...");
    return (EOSSTS)1;
  }
  rule->UpdateMinMax();
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortSize::ExitSortsizeconfigSortsizerule(OsXmlCallback*) {
  bool settled = false;
  EOSSTS sts = ExitRule(&settled);
  // The bounds are kept while ExitRule leaves the flag false, so later setters on the rule still
  // see them.
  if (settled) ClearOtherRuleConstraints();
  return sts;
}

EOSSTS CDbSortSize::EnterSortsizeconfigSortsizeruleSortmgrid(OsXmlCallback* a_posxmlcallback) {
  return EnterRuleSortmgrid(a_posxmlcallback);
}

EOSSTS CDbSortSize::EnterSortsizeconfigSortsizeruleSortsizepaperdestination(OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortSizeRule::SetSortSizePaperDestination, a_posxmlcallback);
}

EOSSTS CDbSortSize::EnterSortsizeconfigSortsizeruleSortsizelengthmode(OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortSizeRule::SetSortSizeLengthMode, a_posxmlcallback);
}

EOSSTS CDbSortSize::EnterSortsizeconfigSortsizeruleSortsizelength1(OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortSizeRule::SetSortSizeLength1, a_posxmlcallback);
}

EOSSTS CDbSortSize::EnterSortsizeconfigSortsizeruleSortsizelength2(OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortSizeRule::SetSortSizeLength2, a_posxmlcallback);
}

// Each twin is a static function, which fits a plain callback pointer; pvObject has to hold the
// CDbSortSize whose member is to run.
#define SORTSIZE_TWIN(name)                                                                 \
  EOSSTS CDbSortSize::CDbSortSize_##name(OsXmlCallback* a_posxmlcallback) {                 \
    return static_cast<CDbSortSize*>(a_posxmlcallback->pvObject)->name(a_posxmlcallback); \
  }
SORTSIZE_TWIN(EnterSortsizeconfig)
SORTSIZE_TWIN(ExitSortsizeconfig)
SORTSIZE_TWIN(EnterSortsizeconfigSortsizeenable)
SORTSIZE_TWIN(EnterSortsizeconfigSortsizerule)
SORTSIZE_TWIN(ExitSortsizeconfigSortsizerule)
SORTSIZE_TWIN(EnterSortsizeconfigSortsizeruleSortmgrid)
SORTSIZE_TWIN(EnterSortsizeconfigSortsizeruleSortsizepaperdestination)
SORTSIZE_TWIN(EnterSortsizeconfigSortsizeruleSortsizelengthmode)
SORTSIZE_TWIN(EnterSortsizeconfigSortsizeruleSortsizelength1)
SORTSIZE_TWIN(EnterSortsizeconfigSortsizeruleSortsizelength2)
