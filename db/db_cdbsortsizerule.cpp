/*
 * Holds one rule's destination, length mode and two lengths, and keeps the lengths inside bounds
 * that follow from the first two. A change of destination or mode recomputes the bounds, from the
 * destination's configured range and the parent's other-rule bounds, and stores both lengths
 * again; a new length is stored against freshly computed bounds. Validate goes by the
 * destination's range alone and sets the access of the values. Writing a report during an edit can
 * change the rule's mode and lengths.
 */
#include "db/db_cdbsortsizerule.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortsize.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sorttext.h"
#include "db/db_sortdestroy.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"

namespace {

// A length text: decimal digits only, an empty text being 0; more digits
// than a length can have stand for a length beyond every bound.
bool ReadLength(const char* a_szValue, int* a_piLength) {
  // Null counts as an empty text and so gives 0. Nine digits are at most 999999999, which fits an
  // int, so atoi cannot overflow; "12345678901" has eleven and gives INT_MAX, which the clamping
  // store brings down to the maximum. A refused text leaves the result untouched.
  const char* text = a_szValue ? a_szValue : "";
  if (text[0] && !COsString::IsNum(text)) {
    OSLOG(OS_LOG_ERROR, "Values for this field must be numeric...<%s>", text);
    return false;
  }
  *a_piLength = strlen(text) > 9 ? INT_MAX : atoi(text);
  return true;
}

void Store(CDbSortRange* a_plength, int a_iValue) {
  // The setters already run while Initialize is still creating the holders, so a missing length is
  // passed over.
  if (a_plength) a_plength->SetCurrent(a_iValue, true);
}

bool LengthModeInUse(const void* a_pvRule, const char* a_szValue) {
  const CDbSortSizeRule* rule = static_cast<const CDbSortSizeRule*>(a_pvRule);
  return rule->Parent()->IsLengthModeInUse(a_szValue, rule->Head().GetSortMgrId());
}

}  // namespace

CDbSortSizeRule::CDbSortSizeRule(int a_iIndex, CDbSorter* a_pdbsorter, CDbSortSize* a_pdbsortsize)
    : m_pdbsorter(a_pdbsorter), m_pdbsortsize(a_pdbsortsize), m_pSortSizePaperDestination(nullptr),
      m_pSortSizeLengthMode(nullptr), m_pSortSizeLength1(nullptr), m_pSortSizeLength2(nullptr),
      m_bldestroyed(false) {
  Initialize(a_iIndex);
}

CDbSortSizeRule::CDbSortSizeRule(const CDbSortSizeRule* a_psource)
    : CDbSortSizeRule(0, a_psource->m_pdbsorter, a_psource->m_pdbsortsize) {
  // The delegated constructor has built a full default rule and, through Initialize, cleared the
  // parent's other-rule bounds, so the setters below see the destination's limits alone. The
  // source needs all four holders.
  m_head.CopyFrom(a_psource->m_head);
  SetSortSizePaperDestination(a_psource->m_pSortSizePaperDestination->GetCurrentString());
  m_pSortSizePaperDestination->SetAccess(a_psource->m_pSortSizePaperDestination->GetAccess());
  SetSortSizeLengthMode(a_psource->m_pSortSizeLengthMode->GetCurrentString());
  m_pSortSizeLengthMode->SetAccess(a_psource->m_pSortSizeLengthMode->GetAccess());
  // The lengths come last, with their bounds and access, and so replace whatever the two setters
  // clamped or hid.
  for (int which = 0; which < 2; which++) {
    const CDbSortRange* from = which ? a_psource->m_pSortSizeLength2 : a_psource->m_pSortSizeLength1;
    CDbSortRange* to = which ? m_pSortSizeLength2 : m_pSortSizeLength1;
    to->InitRangeLong(from->GetAccess(), from->GetCurrent(), from->GetMin(), from->GetMax(), from->GetStep());
  }
}

// Clones the holders directly instead of going through Initialize and the setters, so nothing is
// clamped again and the parent's bounds stay as they are.
CDbSortSizeRule::CDbSortSizeRule(const CDbSortSizeRule* a_psource, SortExactCopy)
    : m_pdbsorter(a_psource->m_pdbsorter), m_pdbsortsize(a_psource->m_pdbsortsize),
      m_pSortSizePaperDestination(SortCloneString(a_psource->m_pSortSizePaperDestination)),
      m_pSortSizeLengthMode(SortCloneString(a_psource->m_pSortSizeLengthMode)),
      m_pSortSizeLength1(SortCloneRange(a_psource->m_pSortSizeLength1)),
      m_pSortSizeLength2(SortCloneRange(a_psource->m_pSortSizeLength2)), m_bldestroyed(false) {
  m_head.CloneFrom(a_psource->m_head);
}

CDbSortSizeRule::~CDbSortSizeRule() {
  static void volatile* s_pvpLock = nullptr;
  SortDestroyOnce(&s_pvpLock, &m_bldestroyed, [this] {
    OsMemDelete(m_pSortSizePaperDestination);
    OsMemDelete(m_pSortSizeLengthMode);
    OsMemDelete(m_pSortSizeLength1);
    OsMemDelete(m_pSortSizeLength2);
    m_head.Destroy();
  });
}

void CDbSortSizeRule::Initialize(int a_iIndex) {
  // The destination comes first because the bounds are looked up by it. On a first call no length
  // exists yet, so the setter's UpdateMinMax returns before any lookup.
  if (!m_pSortSizePaperDestination) {
    m_pSortSizePaperDestination = OsMemNew(CDbSortString);
    SetSortSizePaperDestination("uppertray");
  }
  if (!m_pSortSizeLengthMode) {
    m_pSortSizeLengthMode = OsMemNew(CDbSortString);
    SetSortSizeLengthMode("lessthan");
  }
  for (CDbSortRange** length : {&m_pSortSizeLength1, &m_pSortSizeLength2})
    if (!*length) {
      *length = OsMemNew(CDbSortRange);
      // UpdateMinMax below replaces the limits 12 and 120; the step of 12 stays.
      if (*length) (*length)->InitRangeLong(DB_ACCESS_UNDEFINED, 12, 12, 120, 12);
    }
  m_head.Create();
  m_head.SetSortMgrId(a_iIndex, "SetSortString()");
  // Both lengths get bounds under "between"; the other rule narrows them.
  SetSortSizeLengthMode("between");
  m_pdbsortsize->GetOtherRuleConstraints(this);
  UpdateMinMax();
  // Stored after the bounds, so the defaults give way to the other rule: with that one at lessthan
  // 9000 the minimum is 9000 and 7200 becomes 9000, provided the maximum is not lower.
  Store(m_pSortSizeLength1, 7200);
  Store(m_pSortSizeLength2, 18000);
  // This hides the second length, which keeps the bounds and value it was just given. It has to
  // run before the other rule's bounds are cleared, since the first length's limits are computed
  // from them.
  SetSortSizeLengthMode("lessthan");
  // Outside a rule being read the other rule bounds nothing.
  m_pdbsortsize->ClearOtherRuleConstraints();
}

bool CDbSortSizeRule::ModeIs(const char* a_szMode) const {
  const char* mode = m_pSortSizeLengthMode ? m_pSortSizeLengthMode->GetCurrentString() : nullptr;
  return mode && strcmp(mode, a_szMode) == 0;
}

int CDbSortSizeRule::DestinationBound(bool a_blMax) {
  // Each destination is paired with the configuration range that limits its lengths; a destination
  // without a row here gets -1, and Validate then refuses the rule.
  static const char* const kTrays[][2] = {{"lowertray", "sortsizelowertraylength"},
                                          {"uppertray", "sortsizeuppertraylength"},
                                          {"rearexit", "sortsizerearexitlength"}};
  const char* destination = m_pSortSizePaperDestination ? m_pSortSizePaperDestination->GetCurrentString() : nullptr;
  CDbConfig* store = m_pdbsorter->GetSorterConfig();
  for (const auto& tray : kTrays)
    if (destination && store && strcmp(destination, tray[0]) == 0)
      return (int)(a_blMax ? store->RangeGetMax(tray[1], DB_CONFIG_TARGET_SCANNER)
                           : store->RangeGetMin(tray[1], DB_CONFIG_TARGET_SCANNER));
  OSLOG(OS_LOG_ERROR, "'sortsizepaperdestination' contains an invalid value...%s", SortStringText(m_pSortSizePaperDestination));
  return -1;
}

int CDbSortSizeRule::GetCurrentPaperDestinationMinValue() { return DestinationBound(false); }
int CDbSortSizeRule::GetCurrentPaperDestinationMaxValue() { return DestinationBound(true); }

int CDbSortSizeRule::UpdateMinMax() {
  if (!m_pSortSizeLength1 && !m_pSortSizeLength2) return 0;
  int minimum = GetCurrentPaperDestinationMinValue();
  int maximum = GetCurrentPaperDestinationMaxValue();
  const bool between = ModeIs("between");
  // A bound of the other rule replaces the destination's limit on that side; -1 means none, while
  // 0 counts. If the other rule is lessthan 7200, a greaterthan rule gets 7200 as its minimum and
  // keeps the destination's maximum, and a lessthan rule keeps both destination limits.
  if ((ModeIs("greaterthan") || between) && m_pdbsortsize->GetOtherLowerBound() >= 0)
    minimum = m_pdbsortsize->GetOtherLowerBound();
  if ((ModeIs("lessthan") || between) && m_pdbsortsize->GetOtherUpperBound() >= 0)
    maximum = m_pdbsortsize->GetOtherUpperBound();
  // Outside "between" the second length keeps its earlier bounds, and stores to it are clamped
  // against those.
  if (between && m_pSortSizeLength2) {
    m_pSortSizeLength2->SetMin(minimum);
    m_pSortSizeLength2->SetMax(maximum);
  }
  if (m_pSortSizeLength1) {
    m_pSortSizeLength1->SetMin(minimum);
    m_pSortSizeLength1->SetMax(maximum);
  }
  return 0;
}

void CDbSortSizeRule::Reclamp(int a_iLength1, int a_iLength2) {
  // The bounds have to be new before the lengths are stored, or these would be clamped to the
  // range of the earlier destination or mode.
  UpdateMinMax();
  Store(m_pSortSizeLength1, a_iLength1);
  Store(m_pSortSizeLength2, a_iLength2);
}

int CDbSortSizeRule::SetSortSizePaperDestination(const char* a_szValue) {
  int sts = m_pdbsorter->SetSortString(m_pSortSizePaperDestination, a_szValue, "sortsizepaperdestination");
  if (sts != 0) return sts;
  // A length the new destination cannot take is changed for good: 18000 under a maximum of 14000
  // becomes 14000, and going back does not restore it.
  Reclamp(m_pSortSizeLength1 ? m_pSortSizeLength1->GetCurrent() : 0,
          m_pSortSizeLength2 ? m_pSortSizeLength2->GetCurrent() : 0);
  return 0;
}

int CDbSortSizeRule::SetSortSizeLengthMode(const char* a_szValue) {
  int sts = m_pdbsorter->SetSortString(m_pSortSizeLengthMode, a_szValue, "sortsizelengthmode");
  if (sts != 0) return sts;
  const bool between = ModeIs("between");
  if (m_pSortSizeLength2) m_pSortSizeLength2->SetAccess(between ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN);
  const int length1 = m_pSortSizeLength1 ? m_pSortSizeLength1->GetCurrent() : 0;
  const int length2 = m_pSortSizeLength2 ? m_pSortSizeLength2->GetCurrent() : 0;
  // On a change to "between" a second length below the first is raised to it, so 20000 and 18000
  // become 20000 and 20000.
  Reclamp(length1, between && length1 > length2 ? length1 : length2);
  return 0;
}

int CDbSortSizeRule::SetSortSizeLength1(const char* a_szValue) {
  int length = 0;
  if (!ReadLength(a_szValue, &length)) return 1;
  UpdateMinMax();
  Store(m_pSortSizeLength1, length);
  // The stored value is compared and not the text, since the store may have clamped it. With 7200
  // and 18000 under "between", "20000" moves the second length to 20000 as well, if the maximum
  // allows it.
  if (ModeIs("between") && m_pSortSizeLength1 && m_pSortSizeLength2 &&
      m_pSortSizeLength1->GetCurrent() > m_pSortSizeLength2->GetCurrent())
    Store(m_pSortSizeLength2, m_pSortSizeLength1->GetCurrent());
  return 0;
}

int CDbSortSizeRule::SetSortSizeLength2(const char* a_szValue) {
  int length = 0;
  if (!ReadLength(a_szValue, &length)) return 1;
  UpdateMinMax();
  // Here the first length does not give way: with 7200 as the first, "5000" is stored as 7200.
  if (ModeIs("between") && m_pSortSizeLength1 && length < m_pSortSizeLength1->GetCurrent())
    length = m_pSortSizeLength1->GetCurrent();
  Store(m_pSortSizeLength2, length);
  return 0;
}

int CDbSortSizeRule::Validate() {
  if (!m_pdbsorter->ValidateEnum("sortsizepaperdestination", m_pSortSizePaperDestination->GetCurrentString())) {
    OSLOG(OS_LOG_ERROR, "'sortsizepaperdestination' contains an invalid value...%s",
          SortStringText(m_pSortSizePaperDestination));
    return 1;
  }
  if (!m_pdbsorter->ValidateEnum("sortsizelengthmode", m_pSortSizeLengthMode->GetCurrentString())) {
    OSLOG(OS_LOG_ERROR, "'sortsizelengthmode' contains an invalid value...%s", SortStringText(m_pSortSizeLengthMode));
    return 1;
  }
  // Only the destination's limits count here, so this call also replaces bounds that the other
  // rule had narrowed.
  const int minimum = GetCurrentPaperDestinationMinValue();
  const int maximum = GetCurrentPaperDestinationMaxValue();
  if (minimum < 0 || maximum < 0) return 1;
  for (CDbSortRange* length : {m_pSortSizeLength1, m_pSortSizeLength2}) {
    length->SetMin(minimum);
    length->SetMax(maximum);
    m_pdbsorter->ValidateRange(length, true);
  }
  const bool between = ModeIs("between");
  // Equal lengths pass, so a pair that the setters levelled is accepted.
  if (between && m_pSortSizeLength2->GetCurrent() < m_pSortSizeLength1->GetCurrent()) {
    OSLOG(OS_LOG_ERROR, "'sortsizelength2' (%d) must be greater than 'sortsizelength1' (%d)...",
          m_pSortSizeLength2->GetCurrent(), m_pSortSizeLength1->GetCurrent());
    return 1;
  }
  // The access is set only once the checks have passed; a refused rule keeps its earlier one. The
  // second length shows only with sorting on and the mode "between".
  const bool on = strcmp(m_pdbsortsize->GetSortSizeEnable(), "true") == 0;
  const EDBACCESS shown = on ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN;
  m_pSortSizePaperDestination->SetAccess(shown);
  m_pSortSizeLengthMode->SetAccess(shown);
  m_pSortSizeLength1->SetAccess(shown);
  m_pSortSizeLength2->SetAccess(on && between ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN);
  return 0;
}

int CDbSortSizeRule::SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup,
                                     EDBACCESS a_eaccessmovedown, EDBACCESS a_eaccessdelete) {
  return m_head.SetAccessValues(a_eaccesschange, a_eaccessmoveup, a_eaccessmovedown, a_eaccessdelete);
}

int CDbSortSizeRule::SetSortMgrId(int a_iIndex) { return m_head.SetSortMgrId(a_iIndex, "SetSortMgrId()"); }

char* CDbSortSizeRule::ReportEnum(const char* a_szId, CDbSortString* a_pvalue, bool a_blLeaveOutInUse,
                                 const SorterUIOrder* a_porder) {
  return SortRuleNewReport(m_pdbsorter, a_szId, a_pvalue, a_porder, a_blLeaveOutInUse ? LengthModeInUse : nullptr, this,
                           "Error finding current Length Mode...");
}

int CDbSortSizeRule::WriteXml(SortText* a_ptext, bool a_blReport) {
  const size_t mark = a_ptext->Mark();
  m_head.WriteOpen(a_ptext, "sortsizerule", a_blReport);
  if (!a_blReport) {
    // The order matters when the text is read back through the setters. Destination and mode
    // decide the bounds, and the first length precedes the second: with 7200 and 18000 under
    // "between", reading a second length of 5000 first would raise it to 7200, and a first length
    // of 3000 would then leave 3000 and 7200.
    a_ptext->Element("\t\t", "sortsizepaperdestination", SortStringText(m_pSortSizePaperDestination));
    a_ptext->Element("\t\t", "sortsizelengthmode", SortStringText(m_pSortSizeLengthMode));
    a_ptext->Catf("\t\t<sortsizelength1>%d</sortsizelength1>\n\t\t<sortsizelength2>%d</sortsizelength2>\n",
                  m_pSortSizeLength1 ? m_pSortSizeLength1->GetCurrent() : 0,
                  m_pSortSizeLength2 ? m_pSortSizeLength2->GetCurrent() : 0);
  } else {
    const E_SORTER_CMD_ACTION action = m_pdbsorter->GetCmdAction();
    const bool editing = action == SORTER_CMD_ADDBEGIN || action == SORTER_CMD_CHANGEBEGIN ||
                         action == SORTER_CMD_SETTINGCHANGED;
    m_pdbsorter->ReportEnumInto(a_ptext, "sortsizepaperdestination", m_pSortSizePaperDestination, nullptr, false,
                                DB_CONFIG_TARGET_SCANNER, s_sortSizePaperDestinationUI);
    std::string reported;
    m_pdbsorter->ReportRuleEnumInto(a_ptext, "sortsizelengthmode", m_pSortSizeLengthMode, s_sortSizeLengthModeUI,
                                    editing ? LengthModeInUse : nullptr, this, "Error finding current Length Mode...",
                                    &reported);
    // While the user edits, the rule takes the free mode it was offered,
    // and its lengths follow the mode's bounds before they are reported.
    if (editing && !reported.empty() && reported != SortStringText(m_pSortSizeLengthMode))
      SetSortSizeLengthMode(reported.c_str());
    m_pdbsorter->ReportRangeInto(a_ptext, "sortsizelength1", m_pSortSizeLength1);
    m_pdbsorter->ReportRangeInto(a_ptext, "sortsizelength2", m_pSortSizeLength2);
  }
  a_ptext->Cat("\t</sortsizerule>\n");
  a_ptext->End(mark);
  return 0;
}

int CDbSortSizeRule::ReconstructXML(unsigned long a_u32Size, char** a_pszBuffer, bool a_blReport) {
  return SortRuleAppendXml(this, a_u32Size, a_pszBuffer, a_blReport);
}

bool CDbSortSizeRule::SortsAs(const CDbSortSizeRule* a_pother) const {
  auto length = [](const CDbSortRange* a_plength) { return a_plength ? a_plength->GetCurrent() : 0; };
  auto same = [](const CDbSortString* a_pone, const CDbSortString* a_ptwo) {
    return strcmp(SortStringText(a_pone), SortStringText(a_ptwo)) == 0;
  };
  // Ids, bounds and access play no part. Two lessthan rules of 7200 to the same destination match
  // even if their second lengths are 18000 and 9000. Testing this rule's mode is enough, because
  // the modes have been found equal by then.
  return same(m_pSortSizePaperDestination, a_pother->m_pSortSizePaperDestination) &&
         same(m_pSortSizeLengthMode, a_pother->m_pSortSizeLengthMode) &&
         length(m_pSortSizeLength1) == length(a_pother->m_pSortSizeLength1) &&
         (!ModeIs("between") || length(m_pSortSizeLength2) == length(a_pother->m_pSortSizeLength2));
}

void CDbSortSizeRule::ClearModifiedFlags() {
  // Only the four value holders are cleared, each if it exists; m_head is left alone.
  if (m_pSortSizePaperDestination) m_pSortSizePaperDestination->ClearModified();
  if (m_pSortSizeLengthMode) m_pSortSizeLengthMode->ClearModified();
  if (m_pSortSizeLength1) m_pSortSizeLength1->ClearModified();
  if (m_pSortSizeLength2) m_pSortSizeLength2->ClearModified();
}

void CDbSortSizeRule::Dump() {
  OSLOGDBG(OS_LOG_INFO, "   Rule................................<%s>", m_head.GetSortMgrIdText());
  OSLOGDBG(OS_LOG_INFO, "      SortSizePaperDestination............<%s>", SortStringText(m_pSortSizePaperDestination));
  OSLOGDBG(OS_LOG_INFO, "      SortSizeLengthMode...............<%s>", SortStringText(m_pSortSizeLengthMode));
  OSLOGDBG(OS_LOG_INFO, "      SortSizeLength1..............<%d>",
           m_pSortSizeLength1 ? m_pSortSizeLength1->GetCurrent() : 0);
  OSLOGDBG(OS_LOG_INFO, "      SortSizeLength2..............<%d>",
           m_pSortSizeLength2 ? m_pSortSizeLength2->GetCurrent() : 0);
}
