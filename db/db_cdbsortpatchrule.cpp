/*
 * Holds the values of one patch rule, fills them with defaults, checks them and writes them as
 * XML. The setters pass text to the sorter for checking and flag the values that depend on the one
 * changed; Validate then checks the whole rule and decides from the enable value, the type and the
 * following mode which fields the user interface shows. WriteXml gives either the plain stored
 * element or a report with the choices for each field. A rule asks its parent CDbSortPatch which
 * types other rules hold, both when it picks its first type and when it reports the types to
 * choose from. Sorter and parent are borrowed pointers; the value holders are owned and freed in
 * Clear.
 */
#include "db/db_cdbsortpatchrule.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdbsortpatch.h"
#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sorttext.h"
#include "db/db_sortdestroy.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"

namespace {

// Accepts a missing holder, so that Validate can go through its fields without a test for each.
void SetAccess(CDbSortString* a_pvalue, EDBACCESS a_eaccess) {
  if (a_pvalue) a_pvalue->SetAccess(a_eaccess);
}

// Needs the null test because Initialize calls the setters while later holders do not exist yet:
// setting the type comes before the following mode and its destination are made.
void Modified(CDbSortString* a_pvalue) {
  if (a_pvalue) a_pvalue->SetModified();
}

}  // namespace

// The holders must be null before Initialize runs, since it creates only those that are null and
// its setters test the later ones for null.
CDbSortPatchRule::CDbSortPatchRule(int a_iIndex, CDbSorter* a_pdbsorter, CDbSortPatch* a_pdbsortpatch)
    : m_pdbsorter(a_pdbsorter), m_pdbsortpatch(a_pdbsortpatch), m_pSortPatchType(nullptr),
      m_pSortPatchDeleteImage(nullptr), m_pSortPatchPaperDestination(nullptr), m_pSortPatchFollowingMode(nullptr),
      m_pSortPatchFollowingPaperDestination(nullptr), m_pSortPatchFollowingCount(nullptr), m_bldestroyed(false) {
  Initialize(a_iIndex);
}

// First builds a complete default rule with index 0, then replaces its contents with those of the
// source. Any type that Initialize picked for the new rule is overwritten here, so the copy has
// the same type as its source. The source must have all its holders, as they are used without a
// test.
CDbSortPatchRule::CDbSortPatchRule(const CDbSortPatchRule* a_psource)
    : CDbSortPatchRule(0, a_psource->m_pdbsorter, a_psource->m_pdbsortpatch) {
  m_head.CopyFrom(a_psource->m_head);
  SetSortPatchType(a_psource->m_pSortPatchType->GetCurrentString());
  m_pSortPatchType->SetAccess(a_psource->m_pSortPatchType->GetAccess());
  SetSortPatchDeleteImage(a_psource->m_pSortPatchDeleteImage->GetCurrentString());
  m_pSortPatchDeleteImage->SetAccess(a_psource->m_pSortPatchDeleteImage->GetAccess());
  SetSortPatchPaperDestination(a_psource->m_pSortPatchPaperDestination->GetCurrentString());
  m_pSortPatchPaperDestination->SetAccess(a_psource->m_pSortPatchPaperDestination->GetAccess());
  SetSortPatchFollowingMode(a_psource->m_pSortPatchFollowingMode->GetCurrentString());
  m_pSortPatchFollowingMode->SetAccess(a_psource->m_pSortPatchFollowingMode->GetAccess());
  SetSortPatchFollowingPaperDestination(a_psource->m_pSortPatchFollowingPaperDestination->GetCurrentString());
  m_pSortPatchFollowingPaperDestination->SetAccess(a_psource->m_pSortPatchFollowingPaperDestination->GetAccess());
  const CDbSortRange* count = a_psource->m_pSortPatchFollowingCount;
  // Copied as five plain numbers, without the bounds check of a setter. The modified flag is not
  // taken from the source.
  m_pSortPatchFollowingCount->InitRangeLong(count->GetAccess(), count->GetCurrent(), count->GetMin(),
                                            count->GetMax(), count->GetStep());
}

// Clones each holder directly instead of building a default rule and calling setters. So no value
// is checked again, no dependent value is flagged on the way and no free type is looked for.
CDbSortPatchRule::CDbSortPatchRule(const CDbSortPatchRule* a_psource, SortExactCopy)
    : m_pdbsorter(a_psource->m_pdbsorter), m_pdbsortpatch(a_psource->m_pdbsortpatch),
      m_pSortPatchType(SortCloneString(a_psource->m_pSortPatchType)),
      m_pSortPatchDeleteImage(SortCloneString(a_psource->m_pSortPatchDeleteImage)),
      m_pSortPatchPaperDestination(SortCloneString(a_psource->m_pSortPatchPaperDestination)),
      m_pSortPatchFollowingMode(SortCloneString(a_psource->m_pSortPatchFollowingMode)),
      m_pSortPatchFollowingPaperDestination(SortCloneString(a_psource->m_pSortPatchFollowingPaperDestination)),
      m_pSortPatchFollowingCount(SortCloneRange(a_psource->m_pSortPatchFollowingCount)), m_bldestroyed(false) {
  m_head.CloneFrom(a_psource->m_head);
}

// The lock is one static shared by all rules, while the flag belongs to this rule.
CDbSortPatchRule::~CDbSortPatchRule() {
  static void volatile* s_pvpLock = nullptr;
  SortDestroyOnce(&s_pvpLock, &m_bldestroyed, [this] {
    Clear();
  });
}

// Frees what the rule owns. The sorter and the parent are left alone, because the rule only points
// to them.
void CDbSortPatchRule::Clear() {
  OsMemDelete(m_pSortPatchType);
  OsMemDelete(m_pSortPatchDeleteImage);
  OsMemDelete(m_pSortPatchPaperDestination);
  OsMemDelete(m_pSortPatchFollowingMode);
  OsMemDelete(m_pSortPatchFollowingPaperDestination);
  OsMemDelete(m_pSortPatchFollowingCount);
  m_head.Destroy();
}

// Creates the missing holders and gives each its default: type "all", image kept, rear exit,
// nothing special for the sheets that follow. A holder that exists already is used again. The type
// may still change at the end, when another rule has "all".
void CDbSortPatchRule::Initialize(int a_iIndex) {
  if (!m_pSortPatchType) m_pSortPatchType = OsMemNew(CDbSortString);
  SetSortPatchType("all");
  if (!m_pSortPatchDeleteImage) m_pSortPatchDeleteImage = OsMemNew(CDbSortString);
  SetSortPatchDeleteImage("false");
  if (!m_pSortPatchPaperDestination) m_pSortPatchPaperDestination = OsMemNew(CDbSortString);
  SetSortPatchPaperDestination("rearexit");
  if (!m_pSortPatchFollowingMode) m_pSortPatchFollowingMode = OsMemNew(CDbSortString);
  SetSortPatchFollowingMode("none");
  if (!m_pSortPatchFollowingPaperDestination) m_pSortPatchFollowingPaperDestination = OsMemNew(CDbSortString);
  SetSortPatchFollowingPaperDestination("uppertray");
  if (!m_pSortPatchFollowingCount) m_pSortPatchFollowingCount = OsMemNew(CDbSortRange);
  // The bounds 0 to 8 are only a start; Validate and SetSortPatchFollowingCount replace them with
  // those of the scanner's configuration.
  if (m_pSortPatchFollowingCount) m_pSortPatchFollowingCount->InitRangeLong(DB_ACCESS_UNDEFINED, 0, 0, 8, 1);
  m_head.Create();
  // The id must be set before the search for a type below, which uses it to leave this rule out.
  m_head.SetSortMgrId(a_iIndex, "SetSortString()");
  // Only one rule can sort every patch: a new rule beside it takes the
  // first type no rule uses.
  if (!m_pdbsortpatch->IsPatchTypeInUse("all", m_head.GetSortMgrId())) return;
  // Takes the scanner's types in the order of the configuration. If other rules hold "all" and the
  // first type listed, the second one is taken. Without a configuration, or when every type is in
  // use, the rule keeps "all".
  CDbConfig* store = m_pdbsorter->GetSorterConfig();
  for (const char* type = store ? store->EnumGetFirst("sortpatchtype", DB_CONFIG_TARGET_SCANNER) : nullptr; type;
       type = store->EnumGetNext("sortpatchtype", type, DB_CONFIG_TARGET_SCANNER))
    if (!m_pdbsortpatch->IsPatchTypeInUse(type, m_head.GetSortMgrId())) {
      // Goes through the setter, so the type is checked and the fields that depend on it are
      // flagged like after a user's change.
      SetSortPatchType(type);
      return;
    }
}

// Checks the text values first, then refreshes the count's bounds, then sets the access of each
// field. The first bad text value ends it with a status other than 0, before any bound or access
// has changed.
int CDbSortPatchRule::Validate() {
  struct Check {
    const char* szId;
    const char* szList;
    CDbSortString* pvalue;
  } const checks[] = {{"sortpatchtype", "sortpatchtype", m_pSortPatchType},
                      {"sortpatchdeleteimage", nullptr, m_pSortPatchDeleteImage},
                      {"sortpatchpaperdestination", "sortpatchpaperdestination", m_pSortPatchPaperDestination},
                      {"sortpatchfollowingmode", "sortpatchfollowingmode", m_pSortPatchFollowingMode},
                      {"sortpatchfollowingpaperdestination", "sortpatchpaperdestination",
                       m_pSortPatchFollowingPaperDestination}};
  // An entry with a list name is checked against that list in the configuration, one without is
  // checked as true or false. The destination for following sheets has no list of its own and
  // shares that of the main destination.
  for (const Check& check : checks) {
    const char* value = check.pvalue ? check.pvalue->GetCurrentString() : nullptr;
    // The two checks answer in opposite ways: ValidateEnum is true for a good value,
    // ValidateTrueFalse is 0 for one. Both are brought to 0 for good here.
    int sts = check.szList ? (m_pdbsorter->ValidateEnum(check.szList, value) ? 0 : 1)
                           : m_pdbsorter->ValidateTrueFalse(check.szId, value);
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "'%s' contains an invalid value...%s", check.szId, SortStringText(check.pvalue));
      return sts;
    }
  }
  // The bounds have to be set before ValidateRange, so that the count is measured against the
  // scanner's limits and not against those the rule was created with.
  m_pSortPatchFollowingCount->SetMin(GetSortPatchFollowingCountMin());
  m_pSortPatchFollowingCount->SetMax(GetSortPatchFollowingCountMax());
  m_pdbsorter->ValidateRange(m_pSortPatchFollowingCount, true);

  // With patch sorting off every field is hidden, but the values stay as they are and the rule
  // counts as valid.
  if (strcmp(m_pdbsortpatch->GetSortPatchEnable(), "true") != 0) {
    for (CDbSortString* item : {m_pSortPatchType, m_pSortPatchDeleteImage, m_pSortPatchPaperDestination,
                                m_pSortPatchFollowingMode, m_pSortPatchFollowingPaperDestination})
      SetAccess(item, DB_ACCESS_HIDDEN);
    m_pSortPatchFollowingCount->SetAccess(DB_ACCESS_HIDDEN);
    return 0;
  }
  SetAccess(m_pSortPatchType, DB_ACCESS_ENABLED);
  SetAccess(m_pSortPatchDeleteImage, DB_ACCESS_ENABLED);
  SetAccess(m_pSortPatchPaperDestination, DB_ACCESS_ENABLED);
  // A rule for every sheet leaves no other sheets to follow it, so the mode is forced to "none"
  // and locked. This must come before the two tests of the mode below: type "all" with mode "some"
  // ends with the mode disabled and both count and following destination hidden.
  if (SortStringIs(m_pSortPatchType, "all")) {
    SetSortPatchFollowingMode("none");
    SetAccess(m_pSortPatchFollowingMode, DB_ACCESS_DISABLED);
  } else {
    SetAccess(m_pSortPatchFollowingMode, DB_ACCESS_ENABLED);
  }
  // Only "some" needs a number of sheets. So "some" shows count and destination, "none" hides
  // both, and the other modes show the destination alone.
  m_pSortPatchFollowingCount->SetAccess(SortStringIs(m_pSortPatchFollowingMode, "some") ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN);
  SetAccess(m_pSortPatchFollowingPaperDestination,
            SortStringIs(m_pSortPatchFollowingMode, "none") ? DB_ACCESS_HIDDEN : DB_ACCESS_ENABLED);
  return 0;
}

int CDbSortPatchRule::SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup,
                                      EDBACCESS a_eaccessmovedown, EDBACCESS a_eaccessdelete) {
  return m_head.SetAccessValues(a_eaccesschange, a_eaccessmoveup, a_eaccessmovedown, a_eaccessdelete);
}

int CDbSortPatchRule::SetSortMgrId(int a_iIndex) { return m_head.SetSortMgrId(a_iIndex, "SetSortMgrId()"); }

int CDbSortPatchRule::SetSortPatchType(const char* a_szValue) {
  // A refused type returns the sorter's status at once, and then none of the dependent fields is
  // flagged.
  int sts = m_pdbsorter->SetSortString(m_pSortPatchType, a_szValue, "sortpatchtype");
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "SetSortPatchType() failed...%d", sts);
    return sts;
  }
  // What follows a sheet depends on its type: a changes-only reply shows
  // it again.
  Modified(m_pSortPatchFollowingMode);
  Modified(m_pSortPatchFollowingPaperDestination);
  if (m_pSortPatchFollowingCount) m_pSortPatchFollowingCount->SetModified();
  return 0;
}

// No other field depends on this one or on the paper destination below, so these setters flag
// nothing else and just pass on the sorter's status.
int CDbSortPatchRule::SetSortPatchDeleteImage(const char* a_szValue) {
  return m_pdbsorter->SetSortString(m_pSortPatchDeleteImage, a_szValue, "sortpatchdeleteimage");
}

int CDbSortPatchRule::SetSortPatchPaperDestination(const char* a_szValue) {
  return m_pdbsorter->SetSortString(m_pSortPatchPaperDestination, a_szValue, "sortpatchpaperdestination");
}

int CDbSortPatchRule::SetSortPatchFollowingMode(const char* a_szValue) {
  int sts = m_pdbsorter->SetSortString(m_pSortPatchFollowingMode, a_szValue, "sortpatchfollowingmode");
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "SetSortPatchFollowingMode() failed...%d", sts);
    return sts;
  }
  // Validate shows or hides these two according to the mode, so they are flagged even though their
  // own values have not changed.
  Modified(m_pSortPatchFollowingPaperDestination);
  if (m_pSortPatchFollowingCount) m_pSortPatchFollowingCount->SetModified();
  return 0;
}

int CDbSortPatchRule::SetSortPatchFollowingPaperDestination(const char* a_szValue) {
  return m_pdbsorter->SetSortString(m_pSortPatchFollowingPaperDestination, a_szValue,
                                    "sortpatchfollowingpaperdestination");
}

// Returns 0 or 1 only. Null and empty text both count as 0, which is then still measured against
// the bounds.
int CDbSortPatchRule::SetSortPatchFollowingCount(const char* a_szValue) {
  const char* text = a_szValue ? a_szValue : "";
  if (text[0] && !COsString::IsNum(text)) {
    OSLOG(OS_LOG_ERROR, "Values for this field must be numeric...<%s>", text);
    return 1;
  }
  // More digits than a count can have is out of every bound.
  const long value = strlen(text) > 9 ? -1 : atol(text);
  // Nine digits give at most 999999999, which fits an int, so the cast loses nothing. A longer
  // text was turned into -1 above and gets 13 here, the same code the range gives for a value out
  // of bounds. Clamping is off: with bounds 1 to 8, a 9 is refused and not lowered to 8.
  int sts = value < 0 ? 13
                      : m_pSortPatchFollowingCount->SetCurrentConstraints(
                            (int)value, GetSortPatchFollowingCountMin(), GetSortPatchFollowingCountMax(), 1, false);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_ERROR, "SetCurrentConstraints() failed...<%d>", sts);
  // The caller gets 1 for any refusal; the code itself appears only in the log.
  return 1;
}

// Read from the configuration at each call, so a changed limit takes effect with the next check.
// Without a configuration both this and the maximum are 0, and SetSortPatchFollowingCount then
// accepts no count but 0.
int CDbSortPatchRule::GetSortPatchFollowingCountMin() {
  CDbConfig* store = m_pdbsorter->GetSorterConfig();
  return store ? (int)store->RangeGetMin("sortpatchfollowingcount", DB_CONFIG_TARGET_SCANNER) : 0;
}

int CDbSortPatchRule::GetSortPatchFollowingCountMax() {
  CDbConfig* store = m_pdbsorter->GetSorterConfig();
  return store ? (int)store->RangeGetMax("sortpatchfollowingcount", DB_CONFIG_TARGET_SCANNER) : 0;
}

namespace {

// The filter for type reports, with an untyped pointer because the report code takes it as a
// callback; the pointer must be a CDbSortPatchRule. The rule's own id is passed on, so its current
// type does not count as taken.
bool TypeInUse(const void* a_pvRule, const char* a_szValue) {
  const CDbSortPatchRule* rule = static_cast<const CDbSortPatchRule*>(a_pvRule);
  return rule->Parent()->IsPatchTypeInUse(a_szValue, rule->Head().GetSortMgrId());
}

}  // namespace

// Passing null in place of the filter leaves no type out. The rule itself goes along as the
// context TypeInUse casts back.
bool CDbSortPatchRule::ReportTypeInto(SortText* a_ptext, bool a_blLeaveOutInUse) {
  return m_pdbsorter->ReportRuleEnumInto(a_ptext, "sortpatchtype", m_pSortPatchType, s_sortPatchTypeUI,
                                         a_blLeaveOutInUse ? TypeInUse : nullptr, this,
                                         "Error finding current Patch Type...", nullptr);
}

// Makes the type report on its own, with the same filter and context as ReportTypeInto, but with
// id, value and order chosen by the caller.
char* CDbSortPatchRule::ReportEnum(const char* a_szId, CDbSortString* a_pvalue, bool a_blLeaveOutInUse,
                                  const SorterUIOrder* a_porder) {
  return SortRuleNewReport(m_pdbsorter, a_szId, a_pvalue, a_porder, a_blLeaveOutInUse ? TypeInUse : nullptr, this,
                           "Error finding current Patch Type...");
}

int CDbSortPatchRule::WriteXml(SortText* a_ptext, bool a_blReport) {
  // The mark is taken before the element starts and handed to End after it closes. A new return
  // between the two would skip End.
  const size_t mark = a_ptext->Mark();
  m_head.WriteOpen(a_ptext, "sortpatchrule", a_blReport);
  // The stored form has every value as plain text, whether modified or not and whatever its
  // access.
  if (!a_blReport) {
    a_ptext->Element("\t\t", "sortpatchtype", SortStringText(m_pSortPatchType));
    a_ptext->Element("\t\t", "sortpatchdeleteimage", SortStringText(m_pSortPatchDeleteImage));
    a_ptext->Element("\t\t", "sortpatchpaperdestination", SortStringText(m_pSortPatchPaperDestination));
    a_ptext->Element("\t\t", "sortpatchfollowingmode", SortStringText(m_pSortPatchFollowingMode));
    a_ptext->Element("\t\t", "sortpatchfollowingpaperdestination",
                     SortStringText(m_pSortPatchFollowingPaperDestination));
    a_ptext->Catf("\t\t<sortpatchfollowingcount>%d</sortpatchfollowingcount>\n",
                  m_pSortPatchFollowingCount ? m_pSortPatchFollowingCount->GetCurrent() : 0);
  } else {
    const E_SORTER_CMD_ACTION action = m_pdbsorter->GetCmdAction();
    // While a rule is being added or changed the user is still choosing, so types held by other
    // rules are left out. For other actions the list has all types.
    const bool leaveOut = action == SORTER_CMD_ADDBEGIN || action == SORTER_CMD_CHANGEBEGIN ||
                          action == SORTER_CMD_SETTINGCHANGED;
    ReportTypeInto(a_ptext, leaveOut);
    m_pdbsorter->ReportEnumInto(a_ptext, "sortpatchdeleteimage", m_pSortPatchDeleteImage, nullptr, false,
                                DB_CONFIG_TARGET_SCANNER, nullptr);
    m_pdbsorter->ReportEnumInto(a_ptext, "sortpatchpaperdestination", m_pSortPatchPaperDestination, nullptr, false,
                                DB_CONFIG_TARGET_SCANNER, s_sortPatchPaperDestinationUI);
    m_pdbsorter->ReportEnumInto(a_ptext, "sortpatchfollowingmode", m_pSortPatchFollowingMode, nullptr, false,
                                DB_CONFIG_TARGET_SCANNER, s_sortPatchFollowingModeUI);
    // Takes its choices from the list of the main destination, as Validate does, but has its own
    // order for the user interface.
    m_pdbsorter->ReportEnumInto(a_ptext, "sortpatchfollowingpaperdestination", m_pSortPatchFollowingPaperDestination,
                                "sortpatchpaperdestination", false, DB_CONFIG_TARGET_SCANNER,
                                s_sortPatchFollowingPaperDestinationUI);
    m_pdbsorter->ReportRangeInto(a_ptext, "sortpatchfollowingcount", m_pSortPatchFollowingCount);
  }
  a_ptext->Cat("\t</sortpatchrule>\n");
  a_ptext->End(mark);
  return 0;
}

int CDbSortPatchRule::ReconstructXML(unsigned long a_u32Size, char** a_pszBuffer, bool a_blReport) {
  return SortRuleAppendXml(this, a_u32Size, a_pszBuffer, a_blReport);
}

// Covers the five texts and the count, the same fields the setters may flag. A new field needs a
// place here too, or it would stay flagged.
void CDbSortPatchRule::ClearModifiedFlags() {
  for (CDbSortString* item : {m_pSortPatchType, m_pSortPatchDeleteImage, m_pSortPatchPaperDestination,
                              m_pSortPatchFollowingMode, m_pSortPatchFollowingPaperDestination})
    if (item) item->ClearModified();
  if (m_pSortPatchFollowingCount) m_pSortPatchFollowingCount->ClearModified();
}

void CDbSortPatchRule::Dump() {
  OSLOGDBG(OS_LOG_INFO, "   Rule................................<%s>", m_head.GetSortMgrIdText());
  OSLOGDBG(OS_LOG_INFO, "      SortPatchType.......................<%s>", SortStringText(m_pSortPatchType));
  OSLOGDBG(OS_LOG_INFO, "      SortPatchDeleteImage................<%s>", SortStringText(m_pSortPatchDeleteImage));
  OSLOGDBG(OS_LOG_INFO, "      SortPatchPaperDestination...........<%s>", SortStringText(m_pSortPatchPaperDestination));
  OSLOGDBG(OS_LOG_INFO, "      SortPatchFollowingMode..............<%s>", SortStringText(m_pSortPatchFollowingMode));
  OSLOGDBG(OS_LOG_INFO, "      SortPatchFollowingPaperDestination..<%s>",
           SortStringText(m_pSortPatchFollowingPaperDestination));
  OSLOGDBG(OS_LOG_INFO, "      SortPatchFollowingCount.............<%d>",
           m_pSortPatchFollowingCount ? m_pSortPatchFollowingCount->GetCurrent() : 0);
}
