// The reading of a sortbarcodeconfig document.  The dispatcher calls one
// handler per element in document order; what a reading makes of a group
// or rule element depends on the sorter's command state: a sortmgrset
// builds the list anew, an add appends a group or a rule, a change or a
// setting change writes into the group and rule its ids name, and a
// cancelled add removes what the add appended.
#include <cstring>

#include "db/db_cdbsortbarcode.h"
#include "db/db_cdbsortbarcoderule.h"
#include "db/db_cdbsortbarcoderulegroup.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sortread.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

namespace {

// The closing bracket is part of the tag searched for, so the opening tag of a group does not
// count as a rule. The group handlers use the answer to tell an element that is about the group
// itself from one that merely wraps a rule.
bool HoldsRule(const char* a_szText) { return SortFindTag(a_szText, "<sortbarcoderule>") != nullptr; }

}  // namespace

// A cancelled delete or move reads its text only to answer with an empty
// report: such a reading changes no group and no rule.
bool CDbSortBarcode::IgnoresReading() const {
  const E_SORTER_CMD_ACTION action = m_pdbsorter->GetCmdAction();
  return action == SORTER_CMD_DELETE || action == SORTER_CMD_MOVEUP || action == SORTER_CMD_MOVEDOWN;
}

// A setting change outside an edit of the feature has no group or rule to
// work on: it changes none and adds none (the feature's own switches still
// take it).
bool CDbSortBarcode::IgnoresItems() const {
  // For a setting change the answer rests on the edit state alone: with an add or a change open
  // the items are read, with no edit open they are skipped. For the other commands it falls back
  // to IgnoresReading().
  if (m_pdbsorter->GetCmdAction() == SORTER_CMD_SETTINGCHANGED)
    return m_pdbsorter->GetEditAction(DB_SORTER_FEATURE_BARCODE) == SORTER_CMD_NONE;
  return IgnoresReading();
}

// A change, or a setting change while an add is open, writes into the
// group and rule that already exist.
bool CDbSortBarcode::LooksUp() const {
  // An open change looks up whatever the current command is, and the Enter handlers ask this
  // before they consider a set or an add. An open add looks up only for a setting change, because
  // the command that starts the add has to create its group or rule first.
  const E_SORTER_CMD_ACTION edit = m_pdbsorter->GetEditAction(DB_SORTER_FEATURE_BARCODE);
  return edit == SORTER_CMD_CHANGEBEGIN ||
         (edit == SORTER_CMD_ADDBEGIN && m_pdbsorter->GetCmdAction() == SORTER_CMD_SETTINGCHANGED);
}

// The pending flag records ownership. While it is set, the current rule belongs to the reader and
// nobody else will free it; once AppendRule() has cleared it, the rule belongs to its group and
// m_pcurrentrule is just a reference. Deleting without the test would free a rule that is still in
// a group.
void CDbSortBarcode::DropPendingRule() {
  if (!m_blrulepending) return;
  OsMemDelete(m_pcurrentrule);
  m_pcurrentrule = nullptr;
  m_blrulepending = false;
}

// Group and rule have separate flags because either can be pending alone: a rule added to a listed
// group is pending while its group is not. After this call neither flag is set, and a pointer that
// was not pending still refers to its listed object.
void CDbSortBarcode::DropPending() {
  DropPendingRule();
  if (m_blgrouppending) {
    OsMemDelete(m_pcurrentgroup);
    m_pcurrentgroup = nullptr;
    m_blgrouppending = false;
  }
}

// A group leaves the list: the reading must not work on it any more.
void CDbSortBarcode::ForgetGroup(CDbSortBarcodeRuleGroup* a_pgroup) {
  // Call this before the group is deleted, since only the pointer is compared. A current rule that
  // is not pending may live in the leaving group, so its reference goes too. A pending rule is
  // still the reader's own, and its pointer must survive for DropPendingRule() to free it.
  if (m_pcurrentgroup != a_pgroup) return;
  m_pcurrentgroup = nullptr;
  if (!m_blrulepending) m_pcurrentrule = nullptr;
}

// The dispatcher is built on the first reading and kept for later ones. If its template cannot be
// set up it is deleted and the pointer nulled, so the next call starts over instead of using a
// half-prepared dispatcher. A null text is read as an empty one. The result is 0 on success, 1
// when the dispatcher cannot be allocated, else the status of the step that failed.
int CDbSortBarcode::ParseCurrent(const char* a_szXml) {
  if (!m_pdispatch) {
    m_pdispatch = OsMemNew(CSortBarcodeDispatch, this);
    if (!m_pdispatch) {
      OSLOG(OS_LOG_ERROR, "Dispatcher not created in Barcode::ParseCurrent()");
      return 1;
    }
    EOSSTS sts = m_pdispatch->SetupDispatchTemplate();
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_PROGRAM, "Failure returned from SetupDispatchTemplate()");
      OsMemDelete(m_pdispatch);
      m_pdispatch = nullptr;
      return sts;
    }
  }
  EOSSTS sts = m_pdispatch->Process(a_szXml ? a_szXml : "");
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "Failure returned from Dispatcher's Process(xml)");
  // A group or rule the reader made but did not append (the reading
  // stopped inside it) is dropped.
  DropPending();
  return sts;
}

// ---------------------------------------------------------------------------
// Groups.

EOSSTS CDbSortBarcode::NewGroup(const char* a_szHow) {
  // Makes a group that is current but not yet in the list; AppendGroup() puts it there when the
  // element ends. The capacity is tested here as well, so that a full list refuses the element
  // before its values are read: with a capacity of 8 and 8 groups, 8 + 1 > 8 fails.
  if (!m_ppgroups) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return (EOSSTS)2;
  }
  if (m_igroupcount + 1 > m_igroupcapacity) {
    OSLOG(OS_LOG_ERROR, "Too many Sort BarcodeRule Groups. We already have <%d>...", m_igroupcount);
    return (EOSSTS)1;
  }
  OSLOGDBG(OS_LOG_TRACE, "New rule group (%s)", a_szHow);
  DropPending();
  // The group is numbered with the index it will take, so with two groups in the list the new one
  // gets 2. A failed allocation still returns success here; the caller notices it by the null
  // current group.
  m_pcurrentgroup = OsMemNew(CDbSortBarcodeRuleGroup, m_igroupcount, m_irulecapacity, m_pdbsorter, this);
  m_blgrouppending = m_pcurrentgroup != nullptr;
  if (m_pcurrentgroup) SetSelectedRuleGroup(m_pcurrentgroup->GetSortMgrIdText());
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortBarcode::LookUpGroup(const char* a_szContent) {
  // The id is taken from the element's text in advance, because the handler of the id element
  // itself runs only after this one, and the values that follow need their group by then. An id
  // too long for the buffer fails the reading.
  char id[SORT_RULE_ID_SIZE];
  const SortIdRead read = SortFirstIdOf(a_szContent, id);
  if (read == SORT_ID_TOO_LONG) return (EOSSTS)1;
  if (read == SORT_ID_FOUND) {
    const int index = SortRuleIndexOf(id, m_igroupcount);
    if (index >= 0) {
      DropPending();
      m_pcurrentgroup = m_ppgroups[index];
      SetSelectedRuleGroup(m_pcurrentgroup->GetSortMgrIdText());
    }
    return OS_STS_SUCCESS;
  }
  // No id was found in the text, so the last group of the list is meant. With three groups that is
  // index 2; with an empty list there is nothing to update and the reading fails.
  if (m_igroupcount <= 0) {
    OSLOG(OS_LOG_ERROR, "No Sort BarcodeRule Groups are defined. We can't update it <%d>...", m_igroupcount);
    return (EOSSTS)1;
  }
  DropPending();
  m_pcurrentgroup = m_ppgroups[m_igroupcount - 1];
  SetSelectedRuleGroup(m_pcurrentgroup->GetSortMgrIdText());
  return OS_STS_SUCCESS;
}

// Settles which group the child elements will write into. The order of the tests matters: a
// look-up wins over the command, a set makes a new group, the end of an add makes none, and an
// open add makes one only if the element does not wrap a rule. Whatever the branch, the reading
// fails if no current group results.
EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroup(OsXmlCallback* a_posxmlcallback) {
  OSLOGDBG(OS_LOG_TRACE, "EnterSortbarcodeconfigSortbarcoderulegroup()");
  if (IgnoresItems()) return OS_STS_SUCCESS;
  const char* content = a_posxmlcallback->szContent;
  const E_SORTER_CMD_ACTION action = m_pdbsorter->GetCmdAction();
  EOSSTS sts = OS_STS_SUCCESS;
  if (LooksUp()) {
    sts = LookUpGroup(content);
  } else if (action == SORTER_CMD_SET) {
    sts = NewGroup("set");
  } else if (action == SORTER_CMD_ADDEND) {
    // An add that ends with a non-empty report was accepted, so the report goes back to the list.
    // The empty report stands for a cancelled add, which the Exit handlers undo.
    if (m_pdbsorter->GetReportType() != SORTER_REPORT_EMPTY) m_pdbsorter->SetReportContext(SORTER_REPORTCONTEXT_LIST);
  } else if (m_pdbsorter->GetEditAction(DB_SORTER_FEATURE_BARCODE) == SORTER_CMD_ADDBEGIN) {
    m_pdbsorter->SetReportContext(DB_SORTER_FEATURE_BARCODE, content);
    // A group element holding a rule only carries the rule to add.
    if (!HoldsRule(content)) sts = NewGroup("add");
  }
  if (sts != OS_STS_SUCCESS) return sts;
  if (!m_pcurrentgroup) {
    OSLOG(OS_LOG_PROGRAM, "Failed to create Rule Group object...");
    return (EOSSTS)1;
  }
  return OS_STS_SUCCESS;
}

// Undoes an added group. The pending objects go first, then the count is lowered so that it
// indexes the last entry, and the reader forgets that group before it is deleted. The emptied slot
// is nulled, and the group now last becomes current and selected; with none left, both current
// pointers stay null.
void CDbSortBarcode::RemoveLastGroup() {
  DropPending();
  if (m_igroupcount > 0) {
    m_igroupcount--;
    ForgetGroup(m_ppgroups[m_igroupcount]);
    OsMemDelete(m_ppgroups[m_igroupcount]);
    m_ppgroups[m_igroupcount] = nullptr;
  }
  m_pcurrentgroup = nullptr;
  m_pcurrentrule = nullptr;
  if (m_igroupcount <= 0) return;
  m_pcurrentgroup = m_ppgroups[m_igroupcount - 1];
  SetSelectedRuleGroup(m_pcurrentgroup->GetSortMgrIdText());
}

EOSSTS CDbSortBarcode::AppendGroup() {
  // Only a group the reader made joins the list: one already in it never
  // goes in twice.
  if (!m_blgrouppending) return OS_STS_SUCCESS;
  if (!m_ppgroups) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return (EOSSTS)2;
  }
  if (m_igroupcount + 1 > m_igroupcapacity) {
    OSLOG(OS_LOG_PROGRAM, "Too many Sort BarcodeRule Groups. We already have <%d>...", m_igroupcount);
    return (EOSSTS)1;
  }
  // From here the list owns the group. The flag must be cleared, or the DropPending() at the end
  // of the reading would delete a group that is still listed. The id is set from the count before
  // the count is raised, so the first group gets 0.
  m_ppgroups[m_igroupcount] = m_pcurrentgroup;
  m_blgrouppending = false;
  m_pcurrentgroup->SetSortMgrId(m_igroupcount);
  SetSelectedRuleGroup(m_pcurrentgroup->GetSortMgrIdText());
  m_igroupcount++;
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortBarcode::ExitSortbarcodeconfigSortbarcoderulegroup(OsXmlCallback* a_posxmlcallback) {
  OSLOGDBG(OS_LOG_TRACE, "ExitSortbarcodeconfigSortbarcoderulegroup()");
  const char* content = a_posxmlcallback->szContent;
  const E_SORTER_CMD_ACTION action = m_pdbsorter->GetCmdAction();
  // A cancelled add whose element wraps a rule is left alone here: the rule's own Exit handler has
  // already removed the rule, and the group was there before the add.
  if (action == SORTER_CMD_ADDEND && m_pdbsorter->GetReportType() == SORTER_REPORT_EMPTY && !HoldsRule(content)) {
    RemoveLastGroup();
    return OS_STS_SUCCESS;
  }
  if (action == SORTER_CMD_SETTINGCHANGED ||
      m_pdbsorter->GetEditAction(DB_SORTER_FEATURE_BARCODE) == SORTER_CMD_CHANGEBEGIN)
    return OS_STS_SUCCESS;
  if (IgnoresItems()) return OS_STS_SUCCESS;
  // Outside a set, a group element that wraps a rule only leads to an existing group, so there is
  // nothing to append. In a set the group comes with its rules and must be appended all the same.
  if (action != SORTER_CMD_SET && HoldsRule(content)) return OS_STS_SUCCESS;
  return AppendGroup();
}

// ---------------------------------------------------------------------------
// Rules.

EOSSTS CDbSortBarcode::LookUpRule(const char* a_szContent) {
  // Finds the rule within the current group, which must not be null. An id picks the rule by its
  // index, and without one the group's latest rule is taken. Unlike the group look-up, an id that
  // matches no rule fails the reading, so values are not written into another rule.
  char id[SORT_RULE_ID_SIZE];
  const SortIdRead read = SortFirstIdOf(a_szContent, id);
  if (read == SORT_ID_TOO_LONG) return (EOSSTS)1;
  CDbSortBarcodeRule* rule = nullptr;
  if (read == SORT_ID_FOUND) {
    const int index = SortRuleIndexOf(id, m_pcurrentgroup->GetRuleCount());
    rule = index >= 0 ? m_pcurrentgroup->GetRuleAt(index) : nullptr;
  } else {
    rule = m_pcurrentgroup->GetLatestRule();
  }
  if (!rule) {
    OSLOG(OS_LOG_ERROR, "Couldn't find Barcode Rule <%s>...", id);
    return (EOSSTS)1;
  }
  m_pcurrentrule = rule;
  m_pcurrentgroup->SetSelectedRule(rule->Head().GetSortMgrIdText());
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderule(OsXmlCallback* a_posxmlcallback) {
  OSLOGDBG(OS_LOG_TRACE, "EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderule()");
  if (IgnoresItems()) return OS_STS_SUCCESS;
  if (!m_pcurrentgroup) {
    OSLOG(OS_LOG_ERROR, "Can't add a Rule when there is no current Rule Group...");
    return (EOSSTS)1;
  }
  // A rule of an earlier element is never carried into this one.
  DropPendingRule();
  // Cleared even when the old rule was not pending. Otherwise a failed look-up would leave the
  // former rule current, and the value handlers could write into it.
  m_pcurrentrule = nullptr;
  if (LooksUp()) {
    EOSSTS sts = LookUpRule(a_posxmlcallback->szContent);
    if (sts != OS_STS_SUCCESS) return sts;
  } else {
    // The new rule starts with the defaults its constructor sets, so an element that names only
    // some values still gives a complete rule. It stays pending until the Exit handler hands it to
    // the group.
    m_pcurrentrule = OsMemNew(CDbSortBarcodeRule, m_pdbsorter, this);
    m_blrulepending = m_pcurrentrule != nullptr;
    if (m_pcurrentrule) m_pcurrentgroup->SetSelectedRule(m_pcurrentrule->Head().GetSortMgrIdText());
  }
  if (!m_pcurrentrule) {
    OSLOG(OS_LOG_PROGRAM, "Error finding the current Rule...");
    return (EOSSTS)1;
  }
  return OS_STS_SUCCESS;
}

// Undoes an added rule. For a cancelled add the Enter handler has just made a fresh pending rule
// from the same element; that one is dropped first, and then the last rule of the group, the one
// the add appended, is deleted. The rule now last, if any, becomes the selected one.
void CDbSortBarcode::RemoveLastRule(EOSSTS* a_psts) {
  *a_psts = OS_STS_SUCCESS;
  DropPendingRule();
  m_pcurrentrule = nullptr;
  if (!m_pcurrentgroup) return;
  int sts = m_pcurrentgroup->DeleteRule(m_pcurrentgroup->GetRuleCount() - 1);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "Error deleting Barcode Rule from Rule Group. Status = <%d>...", sts);
    *a_psts = (EOSSTS)sts;
    return;
  }
  CDbSortBarcodeRule* last = m_pcurrentgroup->GetLatestRule();
  if (last) m_pcurrentgroup->SetSelectedRule(last->Head().GetSortMgrIdText());
}

EOSSTS CDbSortBarcode::AppendRule() {
  if (!m_blrulepending) return OS_STS_SUCCESS;
  if (!m_pcurrentgroup) {
    OSLOG(OS_LOG_PROGRAM, "Can't add a Rule when there is no current Rule Group...");
    return (EOSSTS)1;
  }
  // If the group refuses the rule, it is still the reader's and is freed at once. If the group
  // takes it, ownership passes over and the pending flag is cleared, while m_pcurrentrule goes on
  // pointing to it.
  int sts = m_pcurrentgroup->AddRule(m_pcurrentrule);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "Error adding Barcode Rule to Rule Group. Status = <%d>...", sts);
    DropPendingRule();
    return (EOSSTS)sts;
  }
  m_blrulepending = false;
  m_pcurrentgroup->SetSelectedRule(m_pcurrentrule->Head().GetSortMgrIdText());
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortBarcode::ExitSortbarcodeconfigSortbarcoderulegroupSortbarcoderule(OsXmlCallback*) {
  OSLOGDBG(OS_LOG_TRACE, "ExitSortbarcodeconfigSortbarcoderulegroupSortbarcoderule()");
  // The cancelled add is tested before the other cases, since it must remove a rule where the
  // remaining path would append the pending one.
  if (m_pdbsorter->GetCmdAction() == SORTER_CMD_ADDEND && m_pdbsorter->GetReportType() == SORTER_REPORT_EMPTY) {
    EOSSTS sts;
    RemoveLastRule(&sts);
    return sts;
  }
  if (LooksUp() || IgnoresItems()) return OS_STS_SUCCESS;
  return AppendRule();
}

// ---------------------------------------------------------------------------
// Values.

// While an edit is open, the ids the command names are kept for the
// report, bounded like every id.
EOSSTS CDbSortBarcode::NamedId(CDbSortString* a_pnamed, OsXmlCallback* a_posxmlcallback) {
  // Only records the id; finding the group or rule was done by the Enter handler of the enclosing
  // element. Outside an add or change the id is accepted and ignored. The length test uses >=
  // because the terminating zero needs a place as well, and the log prints at most 64 characters
  // of an overlong id.
  const E_SORTER_CMD_ACTION edit = m_pdbsorter->GetEditAction(DB_SORTER_FEATURE_BARCODE);
  if (edit != SORTER_CMD_ADDBEGIN && edit != SORTER_CMD_CHANGEBEGIN) return OS_STS_SUCCESS;
  if (strlen(a_posxmlcallback->szContent) >= SORT_RULE_ID_SIZE) {
    OSLOG(OS_LOG_ERROR, "The <sortmgrid> is too long...<%.64s>", a_posxmlcallback->szContent);
    return (EOSSTS)1;
  }
  if (a_pnamed) a_pnamed->SetCurrentString(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

// Shared body of the group value handlers: the setter is passed as a member pointer and its status
// becomes the handler's status, so a refused value is reported to the dispatcher. Without a
// current group the result is 1.
EOSSTS CDbSortBarcode::ToGroup(int (CDbSortBarcodeRuleGroup::*a_pfnSetter)(const char*),
                               OsXmlCallback* a_posxmlcallback) {
  if (IgnoresItems()) return OS_STS_SUCCESS;
  if (!m_pcurrentgroup) return (EOSSTS)1;
  return (EOSSTS)(m_pcurrentgroup->*a_pfnSetter)(a_posxmlcallback->szContent);
}

// Counterpart of ToGroup() for the current rule, whether that rule is pending or already in its
// group.
EOSSTS CDbSortBarcode::ToRule(int (CDbSortBarcodeRule::*a_pfnSetter)(const char*), OsXmlCallback* a_posxmlcallback) {
  if (IgnoresItems()) return OS_STS_SUCCESS;
  if (!m_pcurrentrule) return (EOSSTS)1;
  return (EOSSTS)(m_pcurrentrule->*a_pfnSetter)(a_posxmlcallback->szContent);
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfig(OsXmlCallback*) {
  OSLOGDBG(OS_LOG_TRACE, "EnterSortbarcodeconfig()");
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortBarcode::ExitSortbarcodeconfig(OsXmlCallback*) {
  OSLOGDBG(OS_LOG_TRACE, "ExitSortbarcodeconfig()");
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcodeenable(OsXmlCallback* a_posxmlcallback) {
  // Tests IgnoresReading() and not IgnoresItems(): the switch belongs to the feature, needs no
  // current group, and so is also taken from a setting change made outside an edit.
  if (IgnoresReading()) return OS_STS_SUCCESS;
  return (EOSSTS)SetSortBarcodeEnable(a_posxmlcallback->szContent);
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcodeuserotatedimage(OsXmlCallback* a_posxmlcallback) {
  if (IgnoresReading()) return OS_STS_SUCCESS;
  return (EOSSTS)SetSortBarcodeUseRotatedImage(a_posxmlcallback->szContent);
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortmgrid(OsXmlCallback* a_posxmlcallback) {
  return NamedId(m_pdbsorter->GetSortmgrIdGroup(), a_posxmlcallback);
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortmgrid(
    OsXmlCallback* a_posxmlcallback) {
  return NamedId(m_pdbsorter->GetSortmgrIdRule(), a_posxmlcallback);
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodepaperdestination(OsXmlCallback* a_p) {
  return ToGroup(&CDbSortBarcodeRuleGroup::SetSortBarcodePaperDestination, a_p);
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodefollowingmode(OsXmlCallback* a_p) {
  return ToGroup(&CDbSortBarcodeRuleGroup::SetSortBarcodeFollowingMode, a_p);
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodefollowingcount(OsXmlCallback* a_p) {
  return ToGroup(&CDbSortBarcodeRuleGroup::SetSortBarcodeFollowingCount, a_p);
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodefollowingpaperdestination(
    OsXmlCallback* a_p) {
  return ToGroup(&CDbSortBarcodeRuleGroup::SetSortBarcodeFollowingPaperDestination, a_p);
}

#define SORTBARCODE_TO_RULE(handler, setter)                                   \
  EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderule##handler(OsXmlCallback* a_p) { \
    return ToRule(&CDbSortBarcodeRule::setter, a_p);                           \
  }
// The first argument completes the handler's name with the element path, so a nested element such
// as imagewidth inside region inside barcode appears as BarcodeRegionImagewidth. Each line pairs
// one such handler with the rule setter that checks and stores the text.
SORTBARCODE_TO_RULE(Sortbarcodetype, SetSortBarcodeType)
SORTBARCODE_TO_RULE(Sortbarcodeside, SetSortBarcodeSide)
SORTBARCODE_TO_RULE(Sortbarcodeindex, SetSortBarcodeIndex)
SORTBARCODE_TO_RULE(Sortbarcodecomparemode, SetSortBarcodeCompareMode)
SORTBARCODE_TO_RULE(Sortbarcodecomparemodenumber, SetSortBarcodeCompareModeNumber)
SORTBARCODE_TO_RULE(Sortbarcodecomparemodestring, SetSortBarcodeCompareModeString)
SORTBARCODE_TO_RULE(Sortbarcodecomparenumber, SetSortBarcodeCompareNumber)
SORTBARCODE_TO_RULE(Sortbarcodecomparestring, SetSortBarcodeCompareString)
SORTBARCODE_TO_RULE(Sortbarcodelengthmode, SetSortBarcodeLengthMode)
SORTBARCODE_TO_RULE(Sortbarcodelength1, SetSortBarcodeLength1)
SORTBARCODE_TO_RULE(Sortbarcodelength2, SetSortBarcodeLength2)
SORTBARCODE_TO_RULE(BarcodeBarcodesearchmode, SetSortBarcodeSearchMode)
SORTBARCODE_TO_RULE(BarcodeBarcodesearcharea, SetSortBarcodeSearchArea)
SORTBARCODE_TO_RULE(BarcodeRegionImageoffsetx, SetSortBarcodeImageOffsetX)
SORTBARCODE_TO_RULE(BarcodeRegionImageoffsety, SetSortBarcodeImageOffsetY)
SORTBARCODE_TO_RULE(BarcodeRegionImagewidth, SetSortBarcodeImageWidth)
SORTBARCODE_TO_RULE(BarcodeRegionImageheight, SetSortBarcodeImageHeight)
#undef SORTBARCODE_TO_RULE

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcode(OsXmlCallback*) {
  // The barcode and region elements are mere containers: they carry no value of their own, and the
  // handlers of their children do the work.
  OSLOGDBG(OS_LOG_TRACE, "EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcode()");
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortBarcode::EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegion(OsXmlCallback*) {
  OSLOGDBG(OS_LOG_TRACE, "EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegion()");
  return OS_STS_SUCCESS;
}

#define SORTBARCODE_TWIN(name)                                                                   \
  EOSSTS CDbSortBarcode::CDbSortBarcode_##name(OsXmlCallback* a_posxmlcallback) {                \
    return static_cast<CDbSortBarcode*>(a_posxmlcallback->pvObject)->name(a_posxmlcallback);     \
  }
// For every name in the handler list this defines a twin that finds its object through pvObject
// and forwards the call. The cast is unchecked, so pvObject must point to a CDbSortBarcode. A
// handler added to the list needs its member function here too, or the twin does not compile.
SORTBARCODE_HANDLERS(SORTBARCODE_TWIN)
#undef SORTBARCODE_TWIN
