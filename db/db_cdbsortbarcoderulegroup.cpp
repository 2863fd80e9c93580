/*
 * Holds an ordered list of barcode sort rules and the values for where a matching sheet and the
 * sheets after it go. The constructors build the value objects and a rule table of fixed size. The
 * text setters store what they are given; Validate() later checks it against the scanner's
 * capabilities and works out the access values. WriteXml() writes a plain device form or a report
 * form that shows those access values, so a report is current only after Validate(). The sorter
 * supplies the capability store and the state of the running command, which decides which rules a
 * report shows.
 */
#include "db/db_cdbsortbarcoderulegroup.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbsortbarcode.h"
#include "db/db_cdbsortbarcoderule.h"
#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sortread.h"
#include "db/db_sorttext.h"
#include "db/db_sortdestroy.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"

namespace {

// Serves both string and range values. The value objects come from allocations that can fail, so a
// missing one is skipped.
template <class Holder>
void Access(Holder* a_pvalue, EDBACCESS a_eaccess) {
  if (a_pvalue) a_pvalue->SetAccess(a_eaccess);
}

// Reads a missing value as undefined, which lets the copy constructor carry access over without
// testing each source pointer.
EDBACCESS AccessOf(const CDbSortString* a_pvalue) { return a_pvalue ? a_pvalue->GetAccess() : DB_ACCESS_UNDEFINED; }

// Never returns null, so the result can go straight to strcmp() or be tested by its first
// character. A missing object and an empty text look the same to the caller.
const char* IdOf(CDbSortString* a_pvalue) {
  const char* text = a_pvalue ? a_pvalue->GetCurrentString() : nullptr;
  return text ? text : "";
}

}  // namespace

// A negative capacity counts as 0. The pointers start out null because Initialize() creates only
// what is missing.
CDbSortBarcodeRuleGroup::CDbSortBarcodeRuleGroup(int a_iId, int a_iCapacity, CDbSorter* a_pdbsorter,
                                                 CDbSortBarcode* a_pdbsortbarcode)
    : m_pdbsorter(a_pdbsorter), m_pdbsortbarcode(a_pdbsortbarcode), m_ifollowingcountmin(0),
      m_ifollowingcountmax(0), m_irulecapacity(a_iCapacity > 0 ? a_iCapacity : 0), m_irulecount(0),
      m_pSortBarcodePaperDestination(nullptr), m_pSortBarcodeFollowingMode(nullptr),
      m_pSortBarcodeFollowingCount(nullptr), m_pSortBarcodeFollowingPaperDestination(nullptr),
      m_pselectedrule(nullptr), m_eaccessadd(DB_ACCESS_DISABLED), m_eaccessmove(DB_ACCESS_DISABLED),
      m_eaccesslist(DB_ACCESS_DISABLED), m_pprules(nullptr), m_bldestroyed(false) {
  // One slot more than the capacity keeps the request above zero bytes: a capacity of 0 still asks
  // for 1 slot. AddRule() never fills the extra slot.
  const size_t slots = (size_t)m_irulecapacity + 1;
  m_pprules = static_cast<CDbSortBarcodeRule**>(OsMemAlloc(slots * sizeof *m_pprules));
  // Slots past the rule count hold null; DeleteRule() keeps to the same rule when it shortens the
  // list.
  if (m_pprules) memset(m_pprules, 0, slots * sizeof *m_pprules);
  Initialize(a_iId);
}

// Builds a complete default group first, through the main constructor, and then lays the source's
// values over it through the normal setters. The limits for the following count are therefore read
// from the capability store again, not taken from the source.
CDbSortBarcodeRuleGroup::CDbSortBarcodeRuleGroup(const CDbSortBarcodeRuleGroup* a_psource)
    : CDbSortBarcodeRuleGroup(0, a_psource->m_irulecapacity, a_psource->m_pdbsorter, a_psource->m_pdbsortbarcode) {
  m_head.CopyFrom(a_psource->m_head);
  SetSortBarcodePaperDestination(IdOf(a_psource->m_pSortBarcodePaperDestination));
  Access(m_pSortBarcodePaperDestination, AccessOf(a_psource->m_pSortBarcodePaperDestination));
  // This setter also marks the following count and destination as modified, so the copy starts
  // with those flags raised. The exact copy below does not go through the setters.
  SetSortBarcodeFollowingMode(IdOf(a_psource->m_pSortBarcodeFollowingMode));
  Access(m_pSortBarcodeFollowingMode, AccessOf(a_psource->m_pSortBarcodeFollowingMode));
  SetSortBarcodeFollowingPaperDestination(IdOf(a_psource->m_pSortBarcodeFollowingPaperDestination));
  Access(m_pSortBarcodeFollowingPaperDestination, AccessOf(a_psource->m_pSortBarcodeFollowingPaperDestination));
  SetSelectedRule(IdOf(a_psource->m_pselectedrule));
  Access(m_pselectedrule, AccessOf(a_psource->m_pselectedrule));
  // The count takes over the source's own minimum, maximum and step along with its value, in place
  // of the limits Initialize() has just given it.
  const CDbSortRange* count = a_psource->m_pSortBarcodeFollowingCount;
  if (m_pSortBarcodeFollowingCount && count) {
    m_pSortBarcodeFollowingCount->SetCurrentConstraints(count->GetCurrent(), count->GetMin(), count->GetMax(),
                                                        count->GetStep(), false);
    m_pSortBarcodeFollowingCount->SetAccess(count->GetAccess());
  }
  m_eaccessadd = a_psource->m_eaccessadd;
  m_eaccessmove = a_psource->m_eaccessmove;
  m_eaccesslist = a_psource->m_eaccesslist;
  // Without a table the copy stays a group with no rules; its other values are already in place.
  if (!m_pprules) return;
  for (int index = 0; index < a_psource->m_irulecount; index++) {
    m_pprules[index] = OsMemNew(CDbSortBarcodeRule, a_psource->m_pprules[index]);
    if (m_pprules[index]) m_irulecount = index + 1;
  }
}

// Clones the members one by one and does not call Initialize(), so neither defaults nor a fresh
// read of the capability store get between source and copy. Use it where the copy has to match the
// source; the other copy constructor rebuilds the values instead.
CDbSortBarcodeRuleGroup::CDbSortBarcodeRuleGroup(const CDbSortBarcodeRuleGroup* a_psource, SortExactCopy)
    : m_pdbsorter(a_psource->m_pdbsorter), m_pdbsortbarcode(a_psource->m_pdbsortbarcode),
      m_ifollowingcountmin(a_psource->m_ifollowingcountmin), m_ifollowingcountmax(a_psource->m_ifollowingcountmax),
      m_irulecapacity(a_psource->m_irulecapacity), m_irulecount(0),
      m_pSortBarcodePaperDestination(SortCloneString(a_psource->m_pSortBarcodePaperDestination)),
      m_pSortBarcodeFollowingMode(SortCloneString(a_psource->m_pSortBarcodeFollowingMode)),
      m_pSortBarcodeFollowingCount(SortCloneRange(a_psource->m_pSortBarcodeFollowingCount)),
      m_pSortBarcodeFollowingPaperDestination(SortCloneString(a_psource->m_pSortBarcodeFollowingPaperDestination)),
      m_pselectedrule(SortCloneString(a_psource->m_pselectedrule)), m_eaccessadd(a_psource->m_eaccessadd),
      m_eaccessmove(a_psource->m_eaccessmove), m_eaccesslist(a_psource->m_eaccesslist), m_pprules(nullptr),
      m_bldestroyed(false) {
  m_head.CloneFrom(a_psource->m_head);
  const int rules = a_psource->m_irulecount;
  // Sized by the larger of rule count and capacity, so the copy loop stays inside the table in
  // either case. With a capacity of 10 and 3 rules this gives 11 slots; with 3 rules and a
  // capacity of 2 it would give 4.
  const size_t slots = (size_t)(rules > m_irulecapacity ? rules : m_irulecapacity) + 1;
  m_pprules = static_cast<CDbSortBarcodeRule**>(OsMemAlloc(slots * sizeof *m_pprules));
  if (!m_pprules) return;
  memset(m_pprules, 0, slots * sizeof *m_pprules);
  for (int index = 0; index < rules; index++) {
    // The tag argument selects the rule's exact copy constructor, so the rules are copied in the
    // same manner as the group.
    m_pprules[index] = OsMemNew(CDbSortBarcodeRule, a_psource->m_pprules[index], kSortExactCopy);
    if (m_pprules[index]) m_irulecount = index + 1;
  }
}

// The lock pointer is static and so shared by all groups, while the destroyed flag belongs to the
// one object.
CDbSortBarcodeRuleGroup::~CDbSortBarcodeRuleGroup() {
  static void volatile* s_pvpLock = nullptr;
  SortDestroyOnce(&s_pvpLock, &m_bldestroyed, [this] {
    Clear();
  });
}

// Deletes the rules before the table that holds their pointers. The table can be null after a
// failed allocation, which is why the loop tests it each time round.
void CDbSortBarcodeRuleGroup::Clear() {
  for (int index = 0; m_pprules && index < m_irulecount; index++) OsMemDelete(m_pprules[index]);
  OsMemFree(m_pprules);
  m_pprules = nullptr;
  m_irulecount = 0;
  // The loop runs over the addresses of the members, so it can set the members themselves to null
  // after deleting what they point to.
  for (CDbSortString** text : {&m_pSortBarcodePaperDestination, &m_pSortBarcodeFollowingMode,
                               &m_pSortBarcodeFollowingPaperDestination, &m_pselectedrule}) {
    OsMemDelete(*text);
    *text = nullptr;
  }
  OsMemDelete(m_pSortBarcodeFollowingCount);
  m_pSortBarcodeFollowingCount = nullptr;
  m_head.Destroy();
}

// Creates only the value objects that are missing; one that already exists keeps its value. The
// group's id, the selected rule and the access values are set on every call.
void CDbSortBarcodeRuleGroup::Initialize(int a_iId) {
  CDbConfig* store = m_pdbsorter ? m_pdbsorter->GetSorterConfig() : nullptr;
  // Without a store both limits are 0, and SetSortBarcodeFollowingCount() then refuses "1" because
  // it is above the maximum.
  m_ifollowingcountmin = store ? (int)store->RangeGetMin("sortbarcodefollowingcount", DB_CONFIG_TARGET_SCANNER) : 0;
  m_ifollowingcountmax = store ? (int)store->RangeGetMax("sortbarcodefollowingcount", DB_CONFIG_TARGET_SCANNER) : 0;
  if (!m_pSortBarcodePaperDestination) {
    m_pSortBarcodePaperDestination = OsMemNew(CDbSortString);
    // A failed allocation needs no test here: SetSortString() logs a null object and returns 2.
    SetSortBarcodePaperDestination("uppertray");
  }
  if (!m_pSortBarcodeFollowingMode) {
    m_pSortBarcodeFollowingMode = OsMemNew(CDbSortString);
    // On the first run the following count and destination do not exist yet, so the setter has to
    // cope with both being null.
    SetSortBarcodeFollowingMode("none");
  }
  if (!m_pSortBarcodeFollowingPaperDestination) {
    m_pSortBarcodeFollowingPaperDestination = OsMemNew(CDbSortString);
    SetSortBarcodeFollowingPaperDestination("uppertray");
  }
  // Comes after the limits are read, since it starts at the minimum and takes both limits with a
  // step of 1.
  if (!m_pSortBarcodeFollowingCount)
    m_pSortBarcodeFollowingCount = OsMemNew(CDbSortRange, DB_ACCESS_UNDEFINED, m_ifollowingcountmin,
                                            m_ifollowingcountmin, m_ifollowingcountmax, 1);
  // The id object has to exist before it can take a value. The 0 is only a first value; the
  // caller's id replaces it two lines on.
  if (!m_head.GetSortMgrId() && m_head.Create()) SetSortMgrId(0);
  if (!m_pselectedrule) m_pselectedrule = OsMemNew(CDbSortString);
  m_head.SetSortMgrId(a_iId, "SetSortString()");
  SetSelectedRule("0");
  m_irulecount = 0;
  // Nothing is offered until Validate() has looked at the barcode feature's enable value.
  m_eaccessadd = m_eaccessmove = m_eaccesslist = DB_ACCESS_DISABLED;
  m_pdbsorter->SetSortString(m_pselectedrule, "0", "sortmgridselected");
}

int CDbSortBarcodeRuleGroup::SetSortMgrId(int a_iPosition) { return m_head.SetSortMgrId(a_iPosition, "SetSortMgrId()"); }

// Returns 0 when stored, 2 when the value object is missing and 1 when the text is refused.
// Whether the scanner knows the destination is left to Validate().
int CDbSortBarcodeRuleGroup::SetSortBarcodePaperDestination(const char* a_szValue) {
  return m_pdbsorter->SetSortString(m_pSortBarcodePaperDestination, a_szValue, "sortbarcodepaperdestination");
}

// Stores the text like the setter above; Validate() checks it against the same list as the paper
// destination.
int CDbSortBarcodeRuleGroup::SetSortBarcodeFollowingPaperDestination(const char* a_szValue) {
  return m_pdbsorter->SetSortString(m_pSortBarcodeFollowingPaperDestination, a_szValue,
                                    "sortbarcodefollowingpaperdestination");
}

// What follows a sheet depends on the mode: a changes-only reply shows the
// count and the destination again.
int CDbSortBarcodeRuleGroup::SetSortBarcodeFollowingMode(const char* a_szValue) {
  // A refused mode returns here, before the dependent values are marked, so a failed command does
  // not make them look changed.
  int sts = m_pdbsorter->SetSortString(m_pSortBarcodeFollowingMode, a_szValue, "sortbarcodefollowingmode");
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "SetSortBarcodeFollowingMode() failed...%d", sts);
    return sts;
  }
  if (m_pSortBarcodeFollowingCount) m_pSortBarcodeFollowingCount->SetModified();
  if (m_pSortBarcodeFollowingPaperDestination) m_pSortBarcodeFollowingPaperDestination->SetModified();
  return 0;
}

// Takes decimal text and returns 0 or 1. The more precise status goes only to the log.
int CDbSortBarcodeRuleGroup::SetSortBarcodeFollowingCount(const char* a_szValue) {
  long value = 0;
  if (!a_szValue || !SortDecimalOf(a_szValue, &value)) {
    OSLOG(OS_LOG_ERROR, "Values for this field must be numeric...<%s>", a_szValue ? a_szValue : "");
    return 1;
  }
  // Status 2 means there is no range object and 13 means the value is above the maximum; otherwise
  // the range decides. The comparison is made on the long, before the cast to int: where long has
  // 64 bits, 4294967297 would otherwise arrive as 1.
  int sts = !m_pSortBarcodeFollowingCount      ? 2
            : value > m_ifollowingcountmax ? 13
                                           : m_pSortBarcodeFollowingCount->SetCurrentConstraints(
                                                 (int)value, m_ifollowingcountmin, m_ifollowingcountmax, 1, false);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_ERROR, "SetCurrentConstraints() failed...<%d>", sts);
  return 1;
}

// Stores the id without looking for a rule that carries it. Returns 2 when the object is missing
// and 1 when the text is refused.
int CDbSortBarcodeRuleGroup::SetSelectedRule(const char* a_szId) {
  if (!m_pselectedrule) {
    OSLOG(OS_LOG_PROGRAM, "SetSelectedRule() - OsMemAlloc failed...");
    return 2;
  }
  int sts = m_pselectedrule->SetCurrentString(a_szId);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_PROGRAM, "SetSelectedRule() - SetCurrentString() failed...<%d>", sts);
  return 1;
}

// Sets the access of commands on the group itself. The access to add, move and list its rules is
// kept apart, in members that Validate() fills.
int CDbSortBarcodeRuleGroup::SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup,
                                             EDBACCESS a_eaccessmovedown, EDBACCESS a_eaccessdelete) {
  return m_head.SetAccessValues(a_eaccesschange, a_eaccessmoveup, a_eaccessmovedown, a_eaccessdelete);
}

// ---------------------------------------------------------------------------
// The rules.

int CDbSortBarcodeRuleGroup::AddRule(CDbSortBarcodeRule* a_prule) {
  OSLOGDBG(OS_LOG_TRACE, "AddRule()");
  // A null rule and a missing table end here too, with the same message and status. With a
  // capacity of 2 and 2 rules present, 3 > 2 refuses the next one.
  if (!m_pprules || !a_prule || m_irulecount + 1 > m_irulecapacity) {
    OSLOG(OS_LOG_PROGRAM, "Too many Sort Barcode Rules. We already have <%d>...", m_irulecount);
    return 1;
  }
  m_pprules[m_irulecount] = a_prule;
  // The id is set from the count before it grows, so the first rule gets 0 and ids match table
  // positions.
  a_prule->SetSortMgrId(m_irulecount);
  m_irulecount++;
  return 0;
}

// Deletes the rule, closes the gap and renumbers. Pointers to the deleted rule become invalid, and
// an id noted earlier can name a different rule afterwards.
int CDbSortBarcodeRuleGroup::DeleteRule(int a_iIndex) {
  OSLOGDBG(OS_LOG_TRACE, "DeleteRule()");
  if (a_iIndex < 0 || a_iIndex >= m_irulecount) {
    OSLOG(OS_LOG_PROGRAM, "Invalid index <%d>...", a_iIndex);
    return 1;
  }
  OsMemDelete(m_pprules[a_iIndex]);
  // Deleting index 1 of A, B, C, D leaves A, C, D, D in the table at this point.
  for (int index = a_iIndex; index + 1 < m_irulecount; index++) m_pprules[index] = m_pprules[index + 1];
  // The decrement comes first, so this clears the last slot, whose pointer now also stands one
  // place lower. In the example above the count becomes 3 and slot 3 becomes null.
  m_pprules[--m_irulecount] = nullptr;
  for (int index = 0; index < m_irulecount; index++) m_pprules[index]->SetSortMgrId(index);
  return 0;
}

// Uses the rule's ordinary copy constructor, not the exact one. The copy is not entered in the
// table; a bad index and a failed allocation both give null.
CDbSortBarcodeRule* CDbSortBarcodeRuleGroup::CopyRule(int a_iIndex) {
  CDbSortBarcodeRule* copy =
      a_iIndex >= 0 && a_iIndex < m_irulecount ? OsMemNew(CDbSortBarcodeRule, m_pprules[a_iIndex]) : nullptr;
  if (!copy) OSLOG(OS_LOG_ERROR, "Copy Rule Group failed...");
  return copy;
}

// Compares the id as text, character by character, so "01" does not find a rule whose id is "1". A
// null or empty id finds nothing.
CDbSortBarcodeRule* CDbSortBarcodeRuleGroup::GetRule(const char* a_szId) {
  if (!a_szId || !a_szId[0]) return nullptr;
  for (int index = 0; index < m_irulecount; index++)
    if (strcmp(m_pprules[index]->Head().GetSortMgrIdText(), a_szId) == 0) return m_pprules[index];
  return nullptr;
}

CDbSortBarcodeRule* CDbSortBarcodeRuleGroup::GetLatestRule() {
  OSLOGDBG(OS_LOG_TRACE, "GetLatestRule()");
  // AddRule() appends, so the rule with the highest index is the one added last.
  return m_irulecount > 0 ? m_pprules[m_irulecount - 1] : nullptr;
}

// The id is read whole as hexadecimal, as the ids are written.
int CDbSortBarcodeRuleGroup::RestoreBackupRule(const char* a_szIdText, CDbSortBarcodeRule* a_pbackup) {
  // The id is turned straight into a table index, which works only because AddRule() and
  // DeleteRule() keep ids equal to positions.
  const int index = SortRuleIndexOf(a_szIdText, m_irulecount);
  if (index < 0 || !a_pbackup) {
    OSLOG(OS_LOG_ERROR, "Rule ID is not within the expected range: ID: %s; Range: 0 - %d",
          a_szIdText ? a_szIdText : "", m_irulecount);
    return 1;
  }
  // The old rule is deleted only after both arguments have passed the check. The backup keeps
  // whatever id it carries, as nothing is renumbered here.
  OsMemDelete(m_pprules[index]);
  m_pprules[index] = a_pbackup;
  return 0;
}

// ---------------------------------------------------------------------------
// Checking.

int CDbSortBarcodeRuleGroup::Validate(const char* a_szCommand) {
  // The id names the value in the log, and the list names the set of values it is checked against.
  // They differ for the following destination, which shares the list of the paper destination.
  struct Check {
    const char* szId;
    const char* szList;
    CDbSortString* pvalue;
  } const checks[] = {
      {"sortbarcodepaperdestination", "sortbarcodepaperdestination", m_pSortBarcodePaperDestination},
      {"sortbarcodefollowingmode", "sortbarcodefollowingmode", m_pSortBarcodeFollowingMode},
      {"sortbarcodefollowingpaperdestination", "sortbarcodepaperdestination", m_pSortBarcodeFollowingPaperDestination}};
  for (const Check& check : checks) {
    const char* value = check.pvalue ? check.pvalue->GetCurrentString() : nullptr;
    // An empty text fails as well, without asking the sorter.
    if (value && value[0] && m_pdbsorter->ValidateEnum(check.szList, value)) continue;
    OSLOG(OS_LOG_ERROR, "'%s' contains an invalid value...%s", check.szId, SortStringText(check.pvalue));
    return 1;
  }
  CDbSortRange* count = m_pSortBarcodeFollowingCount;
  // Passing false asks for a check without clamping, so a count out of range is reported and left
  // as it is. A missing range also fails, and the log then shows zeros.
  if (!m_pdbsorter->ValidateRange(count, false)) {
    OSLOG(OS_LOG_ERROR, "'sortbarcodefollowingcount' current value is out of range: current=%d, min=%d, max=%d",
          count ? count->GetCurrent() : 0, count ? count->GetMin() : 0, count ? count->GetMax() : 0);
    return 1;
  }

  // The values above are checked before this point, so a bad one fails the call even while barcode
  // sorting is off.
  const bool enabled = m_pdbsortbarcode && strcmp(m_pdbsortbarcode->GetSortBarcodeEnable(), "true") == 0;
  if (enabled) {
    if (m_irulecount < m_irulecapacity) {
      m_eaccessadd = DB_ACCESS_ENABLED;
    } else {
      // A rule being added may still be given up while the add is open.
      CDbSortString* named = m_pdbsorter->GetSortmgrIdRule();
      // With the group full, add stays enabled only while an add is open, the running command is
      // not the one ending it, the command text holds a rule element and no rule id is named. Once
      // the add ends at full capacity, it turns disabled.
      const bool adding = m_pdbsorter->GetEditAction(DB_SORTER_FEATURE_BARCODE) == SORTER_CMD_ADDBEGIN &&
                          m_pdbsorter->GetCmdAction() != SORTER_CMD_ADDEND && a_szCommand &&
                          SortFindTag(a_szCommand, "<sortbarcoderule>") && !IdOf(named)[0];
      m_eaccessadd = adding ? DB_ACCESS_ENABLED : DB_ACCESS_DISABLED;
    }
    m_eaccessmove = DB_ACCESS_HIDDEN;
    m_eaccesslist = DB_ACCESS_ENABLED;
    Access(m_pSortBarcodePaperDestination, DB_ACCESS_ENABLED);
    Access(m_pSortBarcodeFollowingMode, DB_ACCESS_ENABLED);
    // Mode "some" enables both the count and the following destination, "none" hides both, and any
    // other mode hides the count but enables the destination.
    Access(count, SortStringIs(m_pSortBarcodeFollowingMode, "some") ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN);
    Access(m_pSortBarcodeFollowingPaperDestination,
           SortStringIs(m_pSortBarcodeFollowingMode, "none") ? DB_ACCESS_HIDDEN : DB_ACCESS_ENABLED);
  } else {
    // Turning the feature off changes access only; the stored values and rules stay as they are.
    m_eaccessadd = DB_ACCESS_DISABLED;
    m_eaccessmove = DB_ACCESS_HIDDEN;
    m_eaccesslist = DB_ACCESS_DISABLED;
    Access(m_pSortBarcodePaperDestination, DB_ACCESS_HIDDEN);
    Access(m_pSortBarcodeFollowingMode, DB_ACCESS_HIDDEN);
    Access(count, DB_ACCESS_HIDDEN);
    Access(m_pSortBarcodeFollowingPaperDestination, DB_ACCESS_HIDDEN);
  }

  // All rules are validated before any of them gets new access values, so a failure here leaves
  // their access untouched by the loop below. The rule's own status is passed on to the caller.
  for (int index = 0; index < m_irulecount; index++) {
    int sts = m_pprules[index]->Validate();
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "Barcode Rule Validation error...%d", sts);
      return sts;
    }
  }
  // Rules are not moved within a group.
  for (int index = 0; index < m_irulecount; index++) {
    // The arguments are change, move up, move down and delete, in that order.
    int sts =
        m_pprules[index]->SetAccessValues(DB_ACCESS_ENABLED, DB_ACCESS_DISABLED, DB_ACCESS_DISABLED, DB_ACCESS_ENABLED);
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "Barcode Rule SetAccessValues() error. Index=%d, Error Code=%d", index, sts);
      return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Writing.

int CDbSortBarcodeRuleGroup::ReconstructXML(unsigned long a_u32Size, char** a_pszBuffer, bool a_blReport) {
  return SortRuleAppendXml(this, a_u32Size, a_pszBuffer, a_blReport);
}

// The report form shows the rules the command is about; the device form
// always holds every rule, whatever command is running.
bool CDbSortBarcodeRuleGroup::WritesRule(int a_iIndex) const {
  CDbSorter* sorter = m_pdbsorter;
  const E_SORTER_CMD_ACTION action = sorter->GetCmdAction();
  // These commands show the whole list. After a delete that matters, because DeleteRule() has
  // renumbered the rules that remain.
  if (action == SORTER_CMD_ADDEND || action == SORTER_CMD_CHANGEEND || action == SORTER_CMD_DELETE) return true;
  const char* id = IdOf(sorter->GetSortmgrIdRule());
  const bool isNamed = strcmp(m_pprules[a_iIndex]->Head().GetSortMgrIdText(), id) == 0;
  // With no id named, the last rule stands in, since a new rule is appended. With three rules and
  // no id only index 2 qualifies; with id "1" only the rule carrying that id does.
  const bool namedOrLast = id[0] ? isNamed : a_iIndex == m_irulecount - 1;
  const int report = sorter->GetReportType();
  if (report == SORTER_REPORT_CHANGES) return namedOrLast;
  const E_SORTER_CMD_ACTION edit = sorter->GetEditAction(DB_SORTER_FEATURE_BARCODE);
  if (report == SORTER_REPORT_COMPLETEITEM && edit == SORTER_CMD_ADDBEGIN)
    return sorter->GetReportContext() == SORTER_REPORTCONTEXT_RULE ? namedOrLast : true;
  // While a change is open, a named rule is shown alone; with no name the command concerns the
  // group, and every rule is shown.
  if (report == SORTER_REPORT_COMPLETEITEM && edit == SORTER_CMD_CHANGEBEGIN) return id[0] ? isNamed : true;
  return true;
}

int CDbSortBarcodeRuleGroup::WriteXml(SortText* a_ptext, bool a_blReport) {
  // The mark is taken before the opening tag and handed to End() after the closing one, so the
  // pair spans the whole element, rules included.
  const size_t mark = a_ptext->Mark();
  m_head.WriteOpen(a_ptext, "sortbarcoderulegroup", a_blReport);
  if (a_blReport)
    WriteReport(a_ptext);
  else
    WriteDevice(a_ptext);
  for (int index = 0; index < m_irulecount; index++)
    if (!a_blReport || WritesRule(index)) m_pprules[index]->WriteXml(a_ptext, a_blReport);
  a_ptext->Cat("\t</sortbarcoderulegroup>\n");
  a_ptext->End(mark);
  return 0;
}

// Writes bare values with no access or choices. The count is written apart from the table because
// it is a number, and it keeps its place between mode and destination.
void CDbSortBarcodeRuleGroup::WriteDevice(SortText* a_ptext) {
  const struct {
    const char* szName;
    const CDbSortString* pvalue;
  } texts[] = {{"sortbarcodepaperdestination", m_pSortBarcodePaperDestination},
               {"sortbarcodefollowingmode", m_pSortBarcodeFollowingMode}};
  for (const auto& text : texts) a_ptext->Element("\t\t", text.szName, SortStringText(text.pvalue));
  a_ptext->Catf("\t\t<sortbarcodefollowingcount>%d</sortbarcodefollowingcount>\n",
                m_pSortBarcodeFollowingCount ? m_pSortBarcodeFollowingCount->GetCurrent() : 0);
  a_ptext->Element("\t\t", "sortbarcodefollowingpaperdestination",
                   SortStringText(m_pSortBarcodeFollowingPaperDestination));
}

// Starts with the selected rule and the list, add and move access, then writes each value through
// the sorter.
void CDbSortBarcodeRuleGroup::WriteReport(SortText* a_ptext) {
  SortWriteAccessList(a_ptext, "\t\t", IdOf(m_pselectedrule), m_eaccesslist, m_eaccessadd, m_eaccessmove);
  CDbSorter* sorter = m_pdbsorter;
  sorter->ReportEnumInto(a_ptext, "sortbarcodepaperdestination", m_pSortBarcodePaperDestination, nullptr, false,
                         DB_CONFIG_TARGET_SCANNER, s_sortBarcodePaperDestinationUI);
  sorter->ReportEnumInto(a_ptext, "sortbarcodefollowingmode", m_pSortBarcodeFollowingMode, nullptr, false,
                         DB_CONFIG_TARGET_SCANNER, s_sortBarcodeFollowingModeUI);
  sorter->ReportRangeInto(a_ptext, "sortbarcodefollowingcount", m_pSortBarcodeFollowingCount);
  // The list name is passed explicitly here because this value has no list under its own id, as in
  // Validate().
  sorter->ReportEnumInto(a_ptext, "sortbarcodefollowingpaperdestination", m_pSortBarcodeFollowingPaperDestination,
                         "sortbarcodepaperdestination", false, DB_CONFIG_TARGET_SCANNER,
                         s_sortBarcodeFollowingPaperDestinationUI);
}

// Lowers the flags that setters raise, for the group's values and then for each rule, so that
// later changes can be told from earlier ones.
void CDbSortBarcodeRuleGroup::ClearModifiedFlags() {
  for (CDbSortString* text :
       {m_pSortBarcodePaperDestination, m_pSortBarcodeFollowingMode, m_pSortBarcodeFollowingPaperDestination})
    if (text) text->ClearModified();
  if (m_pSortBarcodeFollowingCount) m_pSortBarcodeFollowingCount->ClearModified();
  for (int index = 0; index < m_irulecount; index++) m_pprules[index]->ClearModifiedFlags();
}

// Each rule writes itself after the group's values, so the log follows the order of the list.
void CDbSortBarcodeRuleGroup::Dump() {
  OSLOGDBG(OS_LOG_INFO, "   Rule Group................................<%s>", m_head.GetSortMgrIdText());
  OSLOGDBG(OS_LOG_INFO, "      SortBarcodePaperDestination............<%s>", SortStringText(m_pSortBarcodePaperDestination));
  OSLOGDBG(OS_LOG_INFO, "      SortBarcodeFollowingMode...............<%s>", SortStringText(m_pSortBarcodeFollowingMode));
  OSLOGDBG(OS_LOG_INFO, "      SortBarcodeFollowingCount..............<%d>",
           m_pSortBarcodeFollowingCount ? m_pSortBarcodeFollowingCount->GetCurrent() : 0);
  OSLOGDBG(OS_LOG_INFO, "      SortBarcodeFollowingPaperDestination...<%s>",
           SortStringText(m_pSortBarcodeFollowingPaperDestination));
  OSLOGDBG(OS_LOG_INFO, "      Rule count.............................<%d>", m_irulecount);
  OSLOGDBG(OS_LOG_INFO, "      Selected Rule..........................<%s>", SortStringText(m_pselectedrule));
  for (int index = 0; index < m_irulecount; index++) m_pprules[index]->Dump();
}
