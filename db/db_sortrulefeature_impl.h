// The bodies of CDbSortRuleFeature, included by the features that
// instantiate it.
#ifndef DB_SORTRULEFEATURE_IMPL_H
#define DB_SORTRULEFEATURE_IMPL_H

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sortrulefeature.h"
#include "db/db_sortrulehead.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

// Every pointer starts null and is filled at a different stage: InitializeList() makes the enable
// and selection holders, AllocateList() the rule array, and the first ParseCurrent() the
// dispatcher. The methods that may run earlier therefore test for null. m_pcurrentrule is owned by
// this object only while m_blpending is true; otherwise it points into m_pprules or is null.
template <class F, class R, class D>
CDbSortRuleFeature<F, R, D>::CDbSortRuleFeature(CDbSorter* a_pdbsorter)
    : m_pprules(nullptr), m_pdbsorter(a_pdbsorter),
      m_store(a_pdbsorter, F::kTexts.szKey, F::kTexts.szElement, F::kTexts.szDefault), m_pdispatch(nullptr),
      m_imaxrules(0), m_irulecount(0), m_penable(nullptr), m_pselectedrule(nullptr),
      m_eaccessadd(DB_ACCESS_DISABLED), m_eaccessmove(DB_ACCESS_DISABLED), m_eaccesslist(DB_ACCESS_DISABLED),
      m_pcurrentrule(nullptr), m_blpending(false), m_pbackuprule(nullptr) {}

template <class F, class R, class D>
CDbSortRuleFeature<F, R, D>::~CDbSortRuleFeature() {
  // A pending rule is not yet in m_pprules, so the loop below would miss it. A current rule that
  // is already in the list is left to the loop, which keeps it from being deleted twice.
  DeletePending();
  for (int index = 0; index < m_irulecount; index++) OsMemDelete(m_pprules[index]);
  OsMemFree(m_pprules);
  OsMemDelete(m_pbackuprule);
  OsMemDelete(m_penable);
  OsMemDelete(m_pselectedrule);
  OsMemDelete(m_pdispatch);
}

// Brings the settings back to their starting values: switch "false", selection "0", count 0,
// access disabled. The count is reset without deleting the rules, so rules still in the array must
// be deleted first, as Cleanup() does. Returns 2 when the switch holder cannot be made; a failure
// to set the selection replaces an earlier result.
template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::InitializeList() {
  m_store.ResetCurrent();
  if (!m_penable) m_penable = OsMemNew(CDbSortString);
  if (!m_pselectedrule) m_pselectedrule = OsMemNew(CDbSortString);
  // The profile copy stays: a set or a restore starts the configuration
  // afresh, but the profile it is compared with is still the one saved or
  // loaded (a clear drops it on its own).
  int sts = m_penable ? m_penable->InitString(DB_ACCESS_ENABLED, "false") : 2;
  // Must come before m_pcurrentrule is nulled, because that pointer is the only one to a pending
  // rule.
  DeletePending();
  m_pcurrentrule = nullptr;
  OsMemDelete(m_pbackuprule);
  m_pbackuprule = nullptr;
  int selected = SetSelectedRule("0");
  if (selected != 0) sts = selected;
  m_irulecount = 0;
  m_eaccessadd = m_eaccessmove = m_eaccesslist = DB_ACCESS_DISABLED;
  return sts;
}

// Deletes the rules and the array itself, so the next AllocateList() sizes a new one from the
// m_imaxrules in force then. The count and the current rule are reset before Initialize() runs, so
// nothing it calls can reach a deleted rule.
template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::Cleanup() {
  DeletePending();
  for (int index = 0; index < m_irulecount; index++) {
    OsMemDelete(m_pprules[index]);
    m_pprules[index] = nullptr;
  }
  m_irulecount = 0;
  m_pcurrentrule = nullptr;
  OsMemFree(m_pprules);
  m_pprules = nullptr;
  return Self()->Initialize();
}

// Any index outside 0 to m_irulecount - 1 gives null, as does a list not yet allocated. The rule
// stays owned by the list.
template <class F, class R, class D>
R* CDbSortRuleFeature<F, R, D>::GetRule(int a_iIndex) const {
  return m_pprules && a_iIndex >= 0 && a_iIndex < m_irulecount ? m_pprules[a_iIndex] : nullptr;
}

// Gives the empty text, not null, when there is no holder or the holder has no text, so callers
// can print or compare the result directly.
template <class F, class R, class D>
const char* CDbSortRuleFeature<F, R, D>::GetSelectedRule() const {
  const char* text = m_pselectedrule ? m_pselectedrule->GetCurrentString() : nullptr;
  return text ? text : "";
}

template <class F, class R, class D>
const char* CDbSortRuleFeature<F, R, D>::GetEnableText() const {
  const char* text = m_penable ? m_penable->GetCurrentString() : nullptr;
  return text ? text : "";
}

// ---------------------------------------------------------------------------
// Texts per datatype.

template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::Set(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml) {
  // Only the inquiry is handled here: it changes no stored text but has the rule limit worked out
  // again from the inquiry m_store gives. Other datatypes go to the store.
  if (a_edbsorterdatatype != DB_SORTER_DATATYPE_INQUIRY) return m_store.Set(a_edbsorterdatatype, a_szXml);
  m_imaxrules = GetMaxRules();
  return 0;
}

template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::GetMaxRules() {
  // The name looked up is the feature's key followed by "rulecount". The temporary string lives
  // until the call returns, so its c_str() stays valid for the lookup.
  return SortInquiryRangeMax(m_store.Get(DB_SORTER_DATATYPE_INQUIRY), (std::string(Texts().szKey) + "rulecount").c_str());
}

// ---------------------------------------------------------------------------
// Switch and selection.

template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::SetEnable(const char* a_szValue) {
  if (!m_penable) {
    OSLOG(OS_LOG_PROGRAM, "%s() - OsMemAlloc failed...", Texts().szEnableSetter);
    return 2;
  }
  int sts = m_penable->SetCurrentString(a_szValue);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_ERROR, "%s() - SetCurrentString() failed...<%d>", Texts().szEnableSetter, sts);
  return 1;
}

template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::SetSelectedRule(const char* a_szValue) {
  if (!m_pselectedrule) {
    OSLOG(OS_LOG_PROGRAM, "SetSelectedRule() - OsMemAlloc failed...");
    return 2;
  }
  int sts = m_pselectedrule->SetCurrentString(a_szValue);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_ERROR, "SetSelectedRule() - SetCurrentString() failed...<%d>", sts);
  return 1;
}

template <class F, class R, class D>
void CDbSortRuleFeature<F, R, D>::ClearModifiedFlags() {
  if (m_penable) m_penable->ClearModified();
  for (int index = 0; index < m_irulecount; index++) m_pprules[index]->ClearModifiedFlags();
}

// Makes each rule's id equal its position again. Commands find a rule by reading its id as a list
// position, so this must follow whatever shifts rules in the array.
template <class F, class R, class D>
void CDbSortRuleFeature<F, R, D>::Renumber() {
  for (int index = 0; index < m_irulecount; index++) m_pprules[index]->SetSortMgrId(index);
}

// ---------------------------------------------------------------------------
// Reading and validating.

template <class F, class R, class D>
bool CDbSortRuleFeature<F, R, D>::AllocateList() {
  if (m_pprules) return true;
  const size_t slots = (size_t)(m_imaxrules > 0 ? m_imaxrules : 0) + 1;
  m_pprules = static_cast<R**>(OsMemAlloc(slots * sizeof(R*)));
  if (m_pprules) memset(m_pprules, 0, slots * sizeof(R*));
  return m_pprules != nullptr;
}

// With a_blNoParse the text is not read and only the list in memory is checked, which is how
// DeleteRule() refreshes the access values after a removal. A failed parse returns 1 without
// checking the list.
template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::Validate(const char* a_szXml, bool a_blNoParse) {
  // The result is not tested here: when the array is missing, RoomForRule() answers 2 as soon as a
  // rule is to be added.
  AllocateList();
  if (!a_blNoParse) {
    int sts = ParseCurrent(a_szXml);
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "Error parsing 'current' Sort by %s XML string...%d", Texts().szName, sts);
      return 1;
    }
  }
  return ValidateList();
}

template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::ParseCurrent(const char* a_szXml) {
  // The dispatcher is made once and kept for later parses. If its setup fails it is deleted and
  // the pointer nulled, so the next call tries again and does not use one that is half set up.
  if (!m_pdispatch) {
    m_pdispatch = OsMemNew(D, Self());
    if (!m_pdispatch) {
      OSLOG(OS_LOG_ERROR, "Dispatcher not created in %s::ParseCurrent()", Texts().szName);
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
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "Failure returned from Dispatcher's Process(xml)");
  // A rule the reader made but did not append (the parse stopped inside
  // it, or the list was full) is dropped.
  DeletePending();
  // Runs after a failed parse as well, and after the pending rule is gone, so it sees only rules
  // that are in the list.
  Self()->AfterParse();
  return sts;
}

// Works out the access of the list and of its rules, then has each rule validate itself. The rules
// are checked also when the switch is off. If the switch text is refused, the method returns
// before any access value changes.
template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::ValidateList() {
  int sts = m_pdbsorter->ValidateTrueFalse(Texts().szEnableId, GetEnableText());
  if (sts != 0) return sts;
  if (strcmp(GetEnableText(), "true") == 0) {
    if (m_irulecount < m_imaxrules) {
      m_eaccessadd = DB_ACCESS_ENABLED;
    } else {
      // With the list full, add stays enabled only while an add is under way and no rule id has
      // been named. With a limit of 3 and 3 rules, ADDBEGIN without an id keeps it enabled;
      // ADDEND, or an id such as "1", disables it.
      const char* rule = m_pdbsorter->GetSortmgrIdRule() ? m_pdbsorter->GetSortmgrIdRule()->GetCurrentString() : "";
      const bool adding = m_pdbsorter->GetEditAction(F::kFeature) == SORTER_CMD_ADDBEGIN &&
                          m_pdbsorter->GetCmdAction() != SORTER_CMD_ADDEND && (!rule || !rule[0]);
      m_eaccessadd = adding ? DB_ACCESS_ENABLED : DB_ACCESS_DISABLED;
    }
    m_eaccessmove = DB_ACCESS_HIDDEN;
    m_eaccesslist = m_irulecount > 0 ? DB_ACCESS_ENABLED : DB_ACCESS_DISABLED;
    if (m_irulecount == 0) return 0;
  } else {
    m_eaccessadd = DB_ACCESS_DISABLED;
    m_eaccessmove = DB_ACCESS_HIDDEN;
    m_eaccesslist = DB_ACCESS_DISABLED;
  }
  // All rules get their access values before the first Validate() call, so a rule that fails
  // validation does not leave later ones with old access.
  for (int index = 0; index < m_irulecount; index++) {
    sts = m_pprules[index]->SetAccessValues(DB_ACCESS_ENABLED, DB_ACCESS_HIDDEN, DB_ACCESS_HIDDEN, DB_ACCESS_ENABLED);
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "'Sort by %s' Rule SetAccessValues() error. Index=%d, Error Code=%d", Texts().szName,
            index, sts);
      return 1;
    }
  }
  for (int index = 0; index < m_irulecount; index++) {
    sts = m_pprules[index]->Validate();
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "'Sort by %s' Rule Validation error...%d", Texts().szName, sts);
      return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The reader hooks.

template <class F, class R, class D>
EOSSTS CDbSortRuleFeature<F, R, D>::EnterEnable(OsXmlCallback* a_posxmlcallback) {
  return (EOSSTS)SetEnable(a_posxmlcallback->szContent);
}

// The rule an edit works on: the one its element names by its sortmgrid,
// read as the command's backup reads it; without one, the one the edit
// named before, or the last rule.  Null when the id names no rule, or
// when it is too long (*a_pblRefused).
template <class F, class R, class D>
R* CDbSortRuleFeature<F, R, D>::RuleUnderEdit(const char* a_szContent, bool* a_pblRefused) {
  *a_pblRefused = false;
  // SortFirstIdOf() takes an array of exactly this size by reference, so the bound is checked by
  // the compiler.
  char id[SORT_RULE_ID_SIZE];
  const SortIdRead read = SortFirstIdOf(a_szContent, id);
  if (read == SORT_ID_TOO_LONG) {
    *a_pblRefused = true;
    return nullptr;
  }
  if (read == SORT_ID_FOUND) {
    // An id in the element is read as a list position. One that names no rule gives null and does
    // not fall back to the held id or the last rule, so a wrong id cannot change another rule.
    const int index = SortRuleIndexOf(id, m_irulecount);
    return index >= 0 ? m_pprules[index] : nullptr;
  }
  const char* held = m_pdbsorter->GetSortmgrIdRule() ? m_pdbsorter->GetSortmgrIdRule()->GetCurrentString() : nullptr;
  // Needs at least one rule in the list, or the index would be -1; EnterRule() checks the count
  // before it calls this method.
  if (!held || !held[0]) return m_pprules[m_irulecount - 1];
  for (int index = 0; index < m_irulecount; index++)
    if (strcmp(m_pprules[index]->Head().GetSortMgrIdText(), held) == 0) return m_pprules[index];
  return nullptr;
}

// Chooses the rule that the following elements fill. A change, or an add whose settings change,
// works on a rule already in the list; a set, or an add not yet ended, makes a new one that stays
// pending until ExitRule() appends it. Any other command leaves the current rule null and still
// succeeds.
template <class F, class R, class D>
EOSSTS CDbSortRuleFeature<F, R, D>::EnterRule(const char* a_szContent) {
  const E_SORTER_CMD_ACTION action = m_pdbsorter->GetCmdAction();
  const E_SORTER_CMD_ACTION edit = m_pdbsorter->GetEditAction(F::kFeature);
  const bool adding = edit == SORTER_CMD_ADDBEGIN;
  // A rule of an earlier parse is never carried into this element.
  DeletePending();
  m_pcurrentrule = nullptr;
  if (edit == SORTER_CMD_CHANGEBEGIN || (adding && action == SORTER_CMD_SETTINGCHANGED)) {
    if (m_irulecount <= 0) {
      OSLOG(OS_LOG_ERROR, "No Sort %s Rules are defined. We can't update it <%d>...", Texts().szName, m_irulecount);
      return (EOSSTS)1;
    }
    bool refused = false;
    m_pcurrentrule = RuleUnderEdit(a_szContent, &refused);
    // RuleUnderEdit() also gives null for an id that names no rule; that case goes on to the error
    // at the end, while a too long id has already been logged by SortFirstIdOf().
    if (refused) return (EOSSTS)1;
    if (m_pcurrentrule) SetSelectedRule(m_pcurrentrule->Head().GetSortMgrIdText());
  } else if (action == SORTER_CMD_SET || (adding && action != SORTER_CMD_ADDEND)) {
    // Writes() reads this context: in a complete-item report during an add it narrows the output
    // to one rule, where any other context writes the whole list.
    if (adding && action != SORTER_CMD_SET) m_pdbsorter->SetReportContext(SORTER_REPORTCONTEXT_RULE);
    // Checked before the rule is made, so a full list costs no allocation. ExitRule() checks again
    // before it stores the rule.
    const EOSSTS room = RoomForRule();
    if (room != OS_STS_SUCCESS) return room;
    m_pcurrentrule = OsMemNew(R, m_irulecount, m_pdbsorter, Self());
    // Marks the new rule as owned through m_pcurrentrule, so DeletePending() can free it if the
    // parse ends before ExitRule() appends it.
    m_blpending = m_pcurrentrule != nullptr;
    if (m_pcurrentrule) SetSelectedRule(m_pcurrentrule->Head().GetSortMgrIdText());
  } else {
    // Neither an edit nor a replacement: the element changes nothing.
    return OS_STS_SUCCESS;
  }
  if (!m_pcurrentrule) {
    OSLOG(OS_LOG_ERROR, "Failed to create Rule object...");
    return (EOSSTS)1;
  }
  return OS_STS_SUCCESS;
}

// Whether the list can take one more rule: 0, 2 without a list, or 1
// when it is full.
template <class F, class R, class D>
EOSSTS CDbSortRuleFeature<F, R, D>::RoomForRule() {
  if (!m_pprules) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return (EOSSTS)2;
  }
  // With a limit of 3, a list of 2 passes because 3 is not above 3, and a list of 3 is refused
  // because 4 is.
  if (m_irulecount + 1 > m_imaxrules) {
    OSLOG(OS_LOG_ERROR, "Too many Sort %s Rules. We already have <%d>...", Texts().szName, m_irulecount);
    return (EOSSTS)1;
  }
  return OS_STS_SUCCESS;
}

// Ends what EnterRule() began. *a_pblSettled becomes true only when an existing rule was edited or
// a new one was appended; an undone add, a full list or an element without a rule leaves it false.
template <class F, class R, class D>
EOSSTS CDbSortRuleFeature<F, R, D>::ExitRule(bool* a_pblSettled) {
  *a_pblSettled = false;
  const E_SORTER_CMD_ACTION action = m_pdbsorter->GetCmdAction();
  const E_SORTER_CMD_ACTION edit = m_pdbsorter->GetEditAction(F::kFeature);
  if (action == SORTER_CMD_ADDEND && m_pdbsorter->GetReportType() == SORTER_REPORT_EMPTY) {
    // An add is undone: its rule is the last one.
    if (m_irulecount > 0) DeleteRuleAt(m_irulecount - 1);
    // DeleteRuleAt() nulls m_pcurrentrule if it pointed to the removed rule, so it is set anew
    // here to the rule that is now last, or to null when none is left.
    m_pcurrentrule = m_irulecount > 0 ? m_pprules[m_irulecount - 1] : nullptr;
    if (m_pcurrentrule) SetSelectedRule(m_pcurrentrule->Head().GetSortMgrIdText());
    return OS_STS_SUCCESS;
  }
  if (edit == SORTER_CMD_CHANGEBEGIN || (edit == SORTER_CMD_ADDBEGIN && action == SORTER_CMD_SETTINGCHANGED)) {
    *a_pblSettled = m_pcurrentrule != nullptr;
    return OS_STS_SUCCESS;
  }
  // A rule that is not pending is already in the list; appending it would store the same pointer
  // twice and delete it twice later.
  if (!m_pcurrentrule || !m_blpending) return OS_STS_SUCCESS;
  const EOSSTS room = RoomForRule();
  if (room != OS_STS_SUCCESS) return room;
  m_pprules[m_irulecount] = m_pcurrentrule;
  // From here the list owns the rule. Were the flag left set, the DeletePending() at the end of
  // the parse would delete a rule that m_pprules still points to.
  m_blpending = false;
  // The id is the slot just filled: with two rules in the list the new one goes to slot 2, takes
  // position 2 as its id, and the count becomes 3.
  m_pcurrentrule->SetSortMgrId(m_irulecount);
  SetSelectedRule(m_pcurrentrule->Head().GetSortMgrIdText());
  m_irulecount++;
  *a_pblSettled = true;
  return OS_STS_SUCCESS;
}

// Keeps the id on the sorter during an add or a change. RuleUnderEdit() falls back on it when a
// later element has no id, and Writes() uses it to choose the rule of a report.
template <class F, class R, class D>
EOSSTS CDbSortRuleFeature<F, R, D>::EnterRuleSortmgrid(OsXmlCallback* a_posxmlcallback) {
  const E_SORTER_CMD_ACTION edit = m_pdbsorter->GetEditAction(F::kFeature);
  if ((edit == SORTER_CMD_ADDBEGIN || edit == SORTER_CMD_CHANGEBEGIN) && m_pdbsorter->GetSortmgrIdRule())
    m_pdbsorter->GetSortmgrIdRule()->SetCurrentString(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

// Frees the current rule only while the list does not own it, and then clears both pointer and
// flag, so calling it again does nothing.
template <class F, class R, class D>
void CDbSortRuleFeature<F, R, D>::DeletePending() {
  if (!m_blpending) return;
  OsMemDelete(m_pcurrentrule);
  m_pcurrentrule = nullptr;
  m_blpending = false;
}

// ---------------------------------------------------------------------------
// Writing.  The device form always holds every rule; the command state
// chooses the rules of the report form only.

template <class F, class R, class D>
bool CDbSortRuleFeature<F, R, D>::Writes(int a_iIndex) {
  CDbSorter* sorter = m_pdbsorter;
  const char* id = sorter->GetSortmgrIdRule() ? sorter->GetSortmgrIdRule()->GetCurrentString() : nullptr;
  const bool named = id && id[0];
  const bool last = a_iIndex == m_irulecount - 1;
  const bool isNamed = named && strcmp(m_pprules[a_iIndex]->Head().GetSortMgrIdText(), id) == 0;
  // Tested first, so the end of an add reports the whole list whatever the report type or held id.
  if (sorter->GetCmdAction() == SORTER_CMD_ADDEND) return true;
  if (sorter->GetReportType() == SORTER_REPORT_CHANGES) return named ? isNamed : last;
  const E_SORTER_CMD_ACTION edit = sorter->GetEditAction(F::kFeature);
  if (sorter->GetReportType() == SORTER_REPORT_COMPLETEITEM && edit == SORTER_CMD_ADDBEGIN) {
    if (sorter->GetReportContext() != SORTER_REPORTCONTEXT_RULE) return true;
    return named ? isNamed : last;
  }
  if (sorter->GetReportType() == SORTER_REPORT_COMPLETEITEM && edit == SORTER_CMD_CHANGEBEGIN)
    return isNamed;
  return true;
}

template <class F, class R, class D>
void CDbSortRuleFeature<F, R, D>::WriteXml(SortText* a_ptext, bool a_blReport) {
  const SortRuleTexts& texts = Texts();
  a_ptext->Catf("<%s>\n", texts.szElement);
  if (a_blReport) {
    const size_t mark = a_ptext->Mark();
    SortWriteAccessList(a_ptext, "\t", GetSelectedRule(), m_eaccesslist, m_eaccessadd, m_eaccessmove);
    a_ptext->End(mark);
    // A complete-item report leaves the switch out and carries only the access block and the
    // chosen rules.
    if (m_pdbsorter->GetReportType() != SORTER_REPORT_COMPLETEITEM)
      m_pdbsorter->ReportEnumInto(a_ptext, texts.szEnableId, m_penable, nullptr, false, DB_CONFIG_TARGET_SCANNER,
                                  nullptr);
  } else {
    const size_t mark = a_ptext->Mark();
    a_ptext->Element("\t", texts.szEnableId, GetEnableText());
    a_ptext->End(mark);
  }
  for (int index = 0; index < m_irulecount; index++)
    if (!a_blReport || Writes(index)) m_pprules[index]->WriteXml(a_ptext, a_blReport);
  a_ptext->Catf("</%s>\n", texts.szElement);
}

template <class F, class R, class D>
char* CDbSortRuleFeature<F, R, D>::ReconstructXML(bool a_blReport) {
  return SortNewText([&](SortText* a_ptext) {
    WriteXml(a_ptext, a_blReport);
    return true;
  });
}

// Compares the device form, which has neither selection nor access values at list level, so
// selecting another rule does not by itself count as a modification.
template <class F, class R, class D>
bool CDbSortRuleFeature<F, R, D>::IsProfileModified() {
  return m_store.DiffersFromProfile(ReconstructXML(false), Texts().szLowerName);
}

// ---------------------------------------------------------------------------
// Backups and deletion.

// The backup is the device form of the configuration in force and, beside
// it, that configuration itself: a set that fails puts back exactly what
// was in force, also values the checks refuse that an edit left in force.
template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::SaveBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  int sts = 0;
  if (!SortFeatureStore::BackupOfCurrent(a_edbsorterdatatype, "backup", &sts)) return sts;
  // Drops what an earlier backup kept before the new one is taken, so that text and kept rules do
  // not come from different backups.
  m_kept.Drop();
  return m_store.KeepBackupWith(ReconstructXML(false), [this] { return KeepInForce(); });
}

template <class F, class R, class D>
bool CDbSortRuleFeature<F, R, D>::KeepInForce() {
  // An array that was never allocated is kept as a list of no rules. The settings are kept only
  // once the rules are, so a failure here leaves them out.
  if (!m_kept.KeepItems(m_pprules, m_pprules ? m_irulecount : 0)) return false;
  m_kept.KeepSettings(m_penable, nullptr, m_pselectedrule, m_eaccessadd, m_eaccessmove, m_eaccesslist);
  return true;
}

template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::RestoreBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  int sts = 0;
  if (!SortFeatureStore::BackupOfCurrent(a_edbsorterdatatype, "restore", &sts)) return sts;
  // Both halves are needed, the text and the kept configuration. Without either there is nothing
  // to put back, which counts as success and leaves the present configuration as it is.
  if (!m_store.Backup() || !m_kept.Held()) return 0;
  return PutKeptBack();
}

// The list starts afresh and takes the kept rules, switch, selection and
// access; the backup text becomes the current text.
template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::PutKeptBack() {
  // Comes first because it frees the present rules and their array; assigning m_pprules below
  // would otherwise lose them. It also resets the settings, so those kept must be put back
  // afterwards.
  Cleanup();
  std::vector<R*> rules = m_kept.TakeItems();
  // Uses the same size as AllocateList(), limit plus one, so rules can later be appended to the
  // restored array up to the limit.
  m_pprules = SortItemArray(rules, (m_imaxrules > 0 ? m_imaxrules : 0) + 1);
  if (!m_pprules) {
    // The rules were taken out of m_kept and no array holds them, so they must be deleted here.
    // The list then stays without an array.
    for (R* rule : rules) OsMemDelete(rule);
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return 2;
  }
  m_irulecount = (int)rules.size();
  return m_store.EndRestore(
      m_kept.PutSettingsBack(m_penable, nullptr, m_pselectedrule, &m_eaccessadd, &m_eaccessmove, &m_eaccesslist));
}

// The position a command's sortmgrid names, or -1 after the failure is
// logged.  An id is read whole as hexadecimal, and one that names no rule
// or is longer than an id can be fails, so no other rule is acted on.
template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::RuleIndexFor(const char* a_szXml, const char* a_szNoId) {
  char id[SORT_RULE_ID_SIZE];
  if (!SortRuleIdOf(a_szXml, id)) {
    OSLOG(OS_LOG_ERROR, "Couldn't find the <sortmgrid> for the %s Rule. Rule XML = %s...", a_szNoId,
          a_szXml ? a_szXml : "");
    return -1;
  }
  const int index = SortRuleIndexOf(id, m_irulecount);
  if (index < 0) OSLOG(OS_LOG_ERROR, "Couldn't find the Rule. Rule ID=%s...", id);
  return index;
}

// There is one backup slot. A second backup fails with 1 until RestoreBackupRule() or
// ClearBackupRule() has emptied it, so the first copy is not overwritten.
template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::BackupRule(const char* a_szXml) {
  const int index = RuleIndexFor(a_szXml, Texts().szBackupNoId);
  if (index < 0) return 1;
  if (m_pbackuprule) {
    OSLOG(OS_LOG_ERROR, "We already have a Backup Rule defined. This should not happen...");
    return 1;
  }
  m_pbackuprule = OsMemNew(R, m_pprules[index]);
  if (m_pbackuprule) return 0;
  OSLOG(OS_LOG_ERROR, "Copy Rule failed...");
  return 1;
}

template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::RestoreBackupRule(const char* a_szXml) {
  const int index =
      RuleIndexFor(a_szXml, "specified");
  if (index < 0) return 1;
  if (!m_pbackuprule) {
    OSLOG(OS_LOG_ERROR, "We don't have a Backup Rule defined. This should not happen...");
    return 1;
  }
  // The current rule may be the one about to be deleted; nulling the pointer keeps later code from
  // using freed memory.
  if (m_pcurrentrule == m_pprules[index]) m_pcurrentrule = nullptr;
  OsMemDelete(m_pprules[index]);
  m_pprules[index] = m_pbackuprule;
  // The list slot now owns the copy. Without this, the destructor or ClearBackupRule() would
  // delete it a second time.
  m_pbackuprule = nullptr;
  return 0;
}

template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::ClearBackupRule(const char*) {
  OsMemDelete(m_pbackuprule);
  m_pbackuprule = nullptr;
  return 0;
}

// Needs an index within the list, which both callers make sure of. Removing index 1 of 4 moves
// slots 2 and 3 to 1 and 2, nulls slot 3, sets the count to 3 and renumbers the rules 0 to 2.
template <class F, class R, class D>
void CDbSortRuleFeature<F, R, D>::DeleteRuleAt(int a_iIndex) {
  if (m_pcurrentrule == m_pprules[a_iIndex]) m_pcurrentrule = nullptr;
  OsMemDelete(m_pprules[a_iIndex]);
  for (int index = a_iIndex; index + 1 < m_irulecount; index++) m_pprules[index] = m_pprules[index + 1];
  m_pprules[--m_irulecount] = nullptr;
  Renumber();
}

template <class F, class R, class D>
int CDbSortRuleFeature<F, R, D>::DeleteRule(const char* a_szXml) {
  char id[SORT_RULE_ID_SIZE];
  const bool found = SortRuleIdOf(a_szXml, id);
  const int index = found ? SortRuleIndexOf(id, m_irulecount) : -1;
  if (index < 0) {
    // The id can be printed even when none was found, because SortFirstIdOf() empties the buffer
    // before it searches.
    OSLOG(OS_LOG_ERROR, "Couldn't find the Rule to Delete. Rule ID=%s...", id);
    return 1;
  }
  DeleteRuleAt(index);
  // Selects the rule that moved into the gap, or the new last one. Deleting index 1 of 4 selects
  // index 1, the former 2; deleting index 3 leaves a count of 3 and selects index 2.
  if (m_irulecount > 0)
    SetSelectedRule(m_pprules[index < m_irulecount ? index : m_irulecount - 1]->Head().GetSortMgrIdText());
  // The shorter list may allow an add again, or have become empty, so the access values are worked
  // out anew without parsing a text.
  int sts = Validate(nullptr, true);
  if (sts != 0) OSLOG(OS_LOG_ERROR, "Error validating updated Sort by %s Data structures...%d", Texts().szName, sts);
  return sts;
}

template <class F, class R, class D>
void CDbSortRuleFeature<F, R, D>::DumpCurrent() {
  OSLOGDBG(OS_LOG_INFO, "%s", Texts().szConfigDump);
  // A missing holder prints as "null", which tells it apart from a holder with an empty text.
  OSLOGDBG(OS_LOG_INFO, "%s<%s>", Texts().szEnableDump, m_penable ? GetEnableText() : "null");
  OSLOGDBG(OS_LOG_INFO, "   Rule count................................<%d>", m_irulecount);
  for (int index = 0; index < m_irulecount; index++) m_pprules[index]->Dump();
}

#endif
