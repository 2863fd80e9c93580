// The edits the sort-manager commands make to barcode sorting: the backup
// of the whole configuration around a replacement or an add, the backup of
// one group or rule around a change, and deleting and moving.  A command
// names its group and rule by sortmgrid positions, read whole as
// hexadecimal; a position that names nothing fails the command before
// anything is touched.
#include <cstring>
#include <string>

#include "db/db_cdbsortbarcode.h"
#include "db/db_cdbsortbarcoderule.h"
#include "db/db_cdbsortbarcoderulegroup.h"
#include "db/db_sortread.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

namespace {

bool NamesRule(const char* a_szXml) { return SortFindTag(a_szXml, "<sortbarcoderule>") != nullptr; }

}  // namespace

// The backup is the device form of the configuration in force and, beside
// it, that configuration itself: the text is always one a reading takes,
// and a set that fails puts back exactly what was in force, also values
// the checks refuse that an edit left in force.
int CDbSortBarcode::SaveBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  if (a_edbsorterdatatype == DB_SORTER_DATATYPE_PROFILE) {
    OSLOG(OS_LOG_ERROR, "Can't backup 'Profile' value...%d", (int)a_edbsorterdatatype);
    return 1;
  }
  int sts = 0;
  if (!SortFeatureStore::BackupOfCurrent(a_edbsorterdatatype, "backup", &sts)) return sts;
  m_kept.Drop();
  return m_store.KeepBackupWith(ReconstructXML(false), [this] { return KeepInForce(); });
}

bool CDbSortBarcode::KeepInForce() {
  if (!m_kept.KeepItems(m_ppgroups, m_ppgroups ? m_igroupcount : 0)) return false;
  m_ikeptcurrentgroup = -1;
  for (int index = 0; m_ppgroups && index < m_igroupcount; index++)
    if (m_ppgroups[index] == m_pcurrentgroup) m_ikeptcurrentgroup = index;
  m_kept.KeepSettings(m_penable, m_puserotatedimage, m_pselectedgroup, m_eaccessadd, m_eaccessmove, m_eaccesslist);
  return true;
}

int CDbSortBarcode::RestoreBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  int sts = 0;
  if (!SortFeatureStore::BackupOfCurrent(a_edbsorterdatatype, "restore", &sts)) return sts;
  if (!m_store.Backup() || !m_kept.Held()) return 0;
  return PutKeptBack();
}

// The list starts afresh and takes the kept groups, switches, selection
// and access; the backup text becomes the current text.
int CDbSortBarcode::PutKeptBack() {
  Cleanup();
  std::vector<CDbSortBarcodeRuleGroup*> groups = m_kept.TakeItems();
  m_ppgroups = SortItemArray(groups, (m_igroupcapacity > 0 ? m_igroupcapacity : 0) + 1, &m_igroupslots);
  if (!m_ppgroups) {
    for (CDbSortBarcodeRuleGroup* group : groups) OsMemDelete(group);
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return 2;
  }
  m_igroupcount = (int)groups.size();
  // A later reading goes on from the group it was on (an add of a rule
  // goes to it), now its copy.
  if (m_ikeptcurrentgroup >= 0 && m_ikeptcurrentgroup < m_igroupcount)
    m_pcurrentgroup = m_ppgroups[m_ikeptcurrentgroup];
  return m_store.EndRestore(m_kept.PutSettingsBack(m_penable, m_puserotatedimage, m_pselectedgroup, &m_eaccessadd,
                                                   &m_eaccessmove, &m_eaccesslist));
}

// The group a command names by its first sortmgrid; without one, the last
// group when a_blLastWithoutId.
int CDbSortBarcode::GroupIndexOf(const char* a_szXml, bool a_blLastWithoutId) {
  char id[SORT_RULE_ID_SIZE];
  const SortIdRead read = SortFirstIdOf(a_szXml, id);
  if (read == SORT_ID_TOO_LONG) return -1;
  if (read == SORT_ID_NONE && !a_blLastWithoutId) {
    OSLOG(OS_LOG_ERROR, "Couldn't find the <sortmgrid> for the Rule Group. XML = %s...", a_szXml ? a_szXml : "");
    return -1;
  }
  const int index = read == SORT_ID_NONE ? m_igroupcount - 1 : SortRuleIndexOf(id, m_igroupcount);
  if (index < 0) OSLOG(OS_LOG_ERROR, "Couldn't find the Rule Group. Rule Group ID=%s...", id);
  return index;
}

// The rule of the group that the command's first sortbarcoderule element
// names by its id: rule 0 for an empty element.  The id is bounded as
// every id is; the values beside it may be as long as they are.
int CDbSortBarcode::RuleIndexOf(CDbSortBarcodeRuleGroup* a_pgroup, const char* a_szXml,
                                char (&a_szId)[SORT_RULE_ID_SIZE]) {
  static const char kOpen[] = "<sortbarcoderule>";
  const char* begin = SortFindTag(a_szXml, kOpen);
  begin = begin ? begin + sizeof kOpen - 1 : "";
  const char* end = SortFindTag(begin, "</sortbarcoderule>");
  const std::string rule = end ? std::string(begin, end) : std::string(begin);
  if (rule.empty()) {
    strcpy(a_szId, "0");
  } else {
    const SortIdRead read = SortFirstIdOf(rule.c_str(), a_szId);
    if (read == SORT_ID_TOO_LONG) return -1;
    if (read != SORT_ID_FOUND) {
      OSLOG(OS_LOG_ERROR, "Couldn't find the <sortmgrid> for the embedded Rule. Rule XML = %s...", rule.c_str());
      return -1;
    }
  }
  const int index = SortRuleIndexOf(a_szId, a_pgroup->GetRuleCount());
  if (index < 0) OSLOG(OS_LOG_ERROR, "Couldn't find Barcode Rule <%s>...", a_szId);
  return index;
}

int CDbSortBarcode::BackupRule(const char* a_szXml) {
  const int group = GroupIndexOf(a_szXml, true);
  if (group < 0) return 1;
  if (NamesRule(a_szXml)) {
    char id[SORT_RULE_ID_SIZE];
    const int rule = RuleIndexOf(m_ppgroups[group], a_szXml, id);
    if (rule < 0) return 1;
    if (m_pbackuprule) {
      OSLOG(OS_LOG_ERROR, "We already have a Backup Rule defined. This should not happen...");
      return 1;
    }
    m_pbackuprule = m_ppgroups[group]->CopyRule(rule);
    if (m_pbackuprule) return 0;
    OSLOG(OS_LOG_ERROR, "Copy Rule failed...");
    return 1;
  }
  if (m_pbackupgroup) {
    OSLOG(OS_LOG_ERROR, "We already have a Backup Rule Group defined. This should not happen...");
    return 1;
  }
  m_pbackupgroup = OsMemNew(CDbSortBarcodeRuleGroup, m_ppgroups[group]);
  if (m_pbackupgroup) return 0;
  OSLOG(OS_LOG_ERROR, "Copy Rule Group failed...");
  return 1;
}

int CDbSortBarcode::RestoreBackupRule(const char* a_szXml) {
  const int group = GroupIndexOf(a_szXml, true);
  if (group < 0) return 1;
  CDbSortBarcodeRuleGroup* target = m_ppgroups[group];
  if (NamesRule(a_szXml)) {
    char id[SORT_RULE_ID_SIZE];
    const int rule = RuleIndexOf(target, a_szXml, id);
    if (rule < 0) return 1;
    if (!m_pbackuprule) {
      OSLOG(OS_LOG_ERROR, "We don't have a Backup Rule defined. This should not happen...");
      return 1;
    }
    if (m_pcurrentrule == target->GetRuleAt(rule) && !m_blrulepending) m_pcurrentrule = nullptr;
    if (target->RestoreBackupRule(id, m_pbackuprule) != 0) {
      OSLOG(OS_LOG_ERROR, "Restore Rule failed...");
      return 1;
    }
    m_pbackuprule = nullptr;
    return 0;
  }
  if (!m_pbackupgroup) {
    OSLOG(OS_LOG_ERROR, "We don't have a Backup Rule Group defined. This should not happen...");
    return 1;
  }
  ForgetGroup(target);
  OsMemDelete(target);
  m_ppgroups[group] = m_pbackupgroup;
  m_pbackupgroup = nullptr;
  return 0;
}

// Without a text both copies go: the edit they were kept for is over.
int CDbSortBarcode::ClearBackupRule(const char* a_szXml) {
  const bool rule = a_szXml && NamesRule(a_szXml);
  if (!a_szXml || rule) {
    OsMemDelete(m_pbackuprule);
    m_pbackuprule = nullptr;
  }
  if (!a_szXml || !rule) {
    OsMemDelete(m_pbackupgroup);
    m_pbackupgroup = nullptr;
  }
  return 0;
}

int CDbSortBarcode::Revalidate() {
  int sts = Validate(nullptr, true);
  if (sts != 0) OSLOG(OS_LOG_ERROR, "Error validating updated Sort by Barcode Data structures...%d", sts);
  return sts;
}

int CDbSortBarcode::DeleteRuleOrGroup(const char* a_szXml) {
  if (!NamesRule(a_szXml)) {
    char id[SORT_RULE_ID_SIZE];
    if (SortFirstIdOf(a_szXml, id) == SORT_ID_TOO_LONG) return 1;
    return DeleteGroup(id);
  }
  const int group = GroupIndexOf(a_szXml, true);
  if (group < 0) return 1;
  CDbSortBarcodeRuleGroup* target = m_ppgroups[group];
  char id[SORT_RULE_ID_SIZE];
  const int rule = RuleIndexOf(target, a_szXml, id);
  if (rule < 0) return 1;
  if (m_pcurrentrule == target->GetRuleAt(rule) && !m_blrulepending) m_pcurrentrule = nullptr;
  int sts = target->DeleteRule(rule);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "Error deleting Barcode Rule...%d", sts);
    return sts;
  }
  sts = target->Validate(a_szXml);
  if (sts != 0) OSLOG(OS_LOG_ERROR, "Error validating Barcode Rule Group...%d", sts);
  return sts;
}

int CDbSortBarcode::DeleteGroup(const char* a_szId) {
  const int index = SortRuleIndexOf(a_szId, m_igroupcount);
  if (index < 0) {
    OSLOG(OS_LOG_ERROR, "Couldn't find the Rule Group to Delete. Rule Group ID=%s...", a_szId ? a_szId : "");
    return 1;
  }
  ForgetGroup(m_ppgroups[index]);
  OsMemDelete(m_ppgroups[index]);
  for (int slot = index; slot + 1 < m_igroupcount; slot++) m_ppgroups[slot] = m_ppgroups[slot + 1];
  m_ppgroups[--m_igroupcount] = nullptr;
  for (int slot = 0; slot < m_igroupcount; slot++) m_ppgroups[slot]->SetSortMgrId(slot);
  // The group now in the deleted one's place is selected; an empty list
  // keeps the selection it had.
  if (m_igroupcount > 0)
    SetSelectedRuleGroup(m_ppgroups[index < m_igroupcount ? index : m_igroupcount - 1]->GetSortMgrIdText());
  return Revalidate();
}

int CDbSortBarcode::MoveRuleGroup(const char* a_szXml, E_SORTER_CMD_ACTION a_eaction) {
  if (a_eaction != SORTER_CMD_MOVEUP && a_eaction != SORTER_CMD_MOVEDOWN) {
    OSLOG(OS_LOG_ERROR, "Bad move action, not Up or Down...%d", (int)a_eaction);
    return 1;
  }
  const int from = GroupIndexOf(a_szXml, false);
  if (from < 0) return 1;
  const int to = a_eaction == SORTER_CMD_MOVEUP ? from - 1 : from + 1;
  if (to < 0 || to >= m_igroupcount) {
    OSLOG(OS_LOG_ERROR, "The Rule Group can't be moved any further. Rule Group ID=%x...", (unsigned)from);
    return 1;
  }
  CDbSortBarcodeRuleGroup* moved = m_ppgroups[from];
  m_ppgroups[from] = m_ppgroups[to];
  m_ppgroups[to] = moved;
  m_ppgroups[from]->SetSortMgrId(from);
  moved->SetSortMgrId(to);
  SetSelectedRuleGroup(moved->GetSortMgrIdText());
  return Revalidate();
}
