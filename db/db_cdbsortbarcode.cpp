// The barcode feature's life, its texts per datatype, its checks and the
// two forms of its document.  The reading is in db_cdbsortbarcode_read and
// the edits of the sort-manager commands in db_cdbsortbarcode_edit.
#include "db/db_cdbsortbarcode.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbsortbarcoderule.h"
#include "db/db_cdbsortbarcoderulegroup.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sortread.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

// Keeps barcode sorting in step between text and members. An inquiry through Set gives the limits,
// Validate reads a document into the switches and the group list and works out the access values,
// and WriteXml turns the members back into text. The array of groups is sized from the cached
// limit, at the first Validate or when a later inquiry raises it. Cleanup deletes the groups
// before it runs Initialize, which only sets their count to zero.
const char CDbSortBarcode::s_szSortBarcodeConfigDefault[] =
    "<sortbarcodeconfig>\n\t<sortbarcodeenable>false</sortbarcodeenable>\n"
    "\t<sortbarcodeuserotatedimage>false</sortbarcodeuserotatedimage>\n</sortbarcodeconfig>";

namespace {

// A missing setting and a missing string both read as an empty text, so callers can compare the
// result or look at its first character without a null test.
const char* TextOf(const CDbSortString* a_pvalue) {
  const char* text = a_pvalue ? a_pvalue->GetCurrentString() : nullptr;
  return text ? text : "";
}

}  // namespace

CDbSortBarcode::CDbSortBarcode(CDbSorter* a_pdbsorter)
    : m_pdbsorter(a_pdbsorter), m_store(a_pdbsorter, "sortbarcode", "sortbarcodeconfig", s_szSortBarcodeConfigDefault),
      m_pdispatch(nullptr), m_igroupcapacity(0), m_igroupcount(0), m_irulecapacity(0), m_igroupslots(0),
      m_penable(nullptr), m_puserotatedimage(nullptr), m_pselectedgroup(nullptr), m_eaccessadd(DB_ACCESS_DISABLED),
      m_eaccessmove(DB_ACCESS_DISABLED), m_eaccesslist(DB_ACCESS_DISABLED), m_pcurrentgroup(nullptr),
      m_blgrouppending(false), m_pcurrentrule(nullptr), m_blrulepending(false), m_pbackupgroup(nullptr),
      m_pbackuprule(nullptr), m_ppgroups(nullptr), m_ikeptcurrentgroup(-1) {
  Initialize();
}

// The pending group and rule go first: they are in no list yet, so the loop over the groups would
// miss them.
CDbSortBarcode::~CDbSortBarcode() {
  DropPending();
  OsMemDelete(m_penable);
  OsMemDelete(m_puserotatedimage);
  OsMemDelete(m_pselectedgroup);
  for (int index = 0; m_ppgroups && index < m_igroupcount; index++) OsMemDelete(m_ppgroups[index]);
  OsMemFree(m_ppgroups);
  OsMemDelete(m_pbackupgroup);
  OsMemDelete(m_pbackuprule);
  OsMemDelete(m_pdispatch);
}

// Can run again on a live object: settings that exist are kept and only given their first values.
// The status is that of selecting group 0.
int CDbSortBarcode::Initialize() {
  m_store.ResetCurrent();
  if (!m_penable) m_penable = OsMemNew(CDbSortString);
  if (!m_puserotatedimage) m_puserotatedimage = OsMemNew(CDbSortString);
  if (!m_pselectedgroup) m_pselectedgroup = OsMemNew(CDbSortString);
  // The profile copy stays: a set or a restore starts the configuration
  // afresh, but the profile it is compared with is still the one saved or
  // loaded (a clear drops it on its own).
  if (m_penable) m_penable->InitString(DB_ACCESS_ENABLED, "false");
  // BackupRule refuses to copy while a copy is held, so one left over from the old configuration
  // would block the next edit.
  OsMemDelete(m_pbackupgroup);
  m_pbackupgroup = nullptr;
  OsMemDelete(m_pbackuprule);
  m_pbackuprule = nullptr;
  // Starts closed because the enable switch starts as false; SetSortBarcodeEnable and Validate
  // open it once that switch is true.
  if (m_puserotatedimage) m_puserotatedimage->InitString(DB_ACCESS_DISABLED, "false");
  int sts = SetSelectedRuleGroup("0");
  m_igroupcount = 0;
  m_eaccessadd = m_eaccessmove = m_eaccesslist = DB_ACCESS_DISABLED;
  return sts;
}

// The list is dropped whole; the current group and rule go with it, so a
// following reading never works on a group that is gone.
int CDbSortBarcode::Cleanup() {
  // Must run before the current pointers are cleared below, since a pending group or rule is
  // reachable only through them.
  DropPending();
  for (int index = 0; m_ppgroups && index < m_igroupcount; index++) {
    OsMemDelete(m_ppgroups[index]);
    m_ppgroups[index] = nullptr;
  }
  m_igroupcount = 0;
  m_pcurrentgroup = nullptr;
  m_pcurrentrule = nullptr;
  OsMemFree(m_ppgroups);
  m_ppgroups = nullptr;
  m_igroupslots = 0;
  return Initialize();
}

CDbSortBarcodeRuleGroup* CDbSortBarcode::GetRuleGroup(int a_iIndex) const {
  return m_ppgroups && a_iIndex >= 0 && a_iIndex < m_igroupcount ? m_ppgroups[a_iIndex] : nullptr;
}

// ---------------------------------------------------------------------------
// Texts and limits.

int CDbSortBarcode::Set(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml) {
  // An inquiry is not passed to the store's Set, and a_szXml is not read for it: the limits are
  // taken from what the store's Get returns for the inquiry.
  if (a_edbsorterdatatype != DB_SORTER_DATATYPE_INQUIRY) return m_store.Set(a_edbsorterdatatype, a_szXml);
  m_igroupcapacity = GetMaxRuleGroups();
  m_irulecapacity = GetMaxRulesPerGroup();
  // A later inquiry may report more groups: the array grows with it and
  // keeps the groups it holds.
  if (m_ppgroups && m_igroupcapacity + 1 > m_igroupslots) {
    // An array made for 4 groups has 5 slots; a new limit of 8 needs 9, so it is replaced. A lower
    // limit leaves the larger array in place.
    const size_t slots = (size_t)m_igroupcapacity + 1;
    auto** grown = static_cast<CDbSortBarcodeRuleGroup**>(OsMemAlloc(slots * sizeof(CDbSortBarcodeRuleGroup*)));
    if (!grown) {
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      return 2;
    }
    memset(grown, 0, slots * sizeof *grown);
    memcpy(grown, m_ppgroups, (size_t)m_igroupcount * sizeof *grown);
    OsMemFree(m_ppgroups);
    m_ppgroups = grown;
    m_igroupslots = (int)slots;
  }
  return 0;
}

int CDbSortBarcode::GetMaxRuleGroups() {
  return SortInquiryRangeMax(m_store.Get(DB_SORTER_DATATYPE_INQUIRY), "sortbarcoderulegroupcount");
}

int CDbSortBarcode::GetMaxRulesPerGroup() {
  return SortInquiryRangeMax(m_store.Get(DB_SORTER_DATATYPE_INQUIRY), "sortbarcoderulecount");
}

// ---------------------------------------------------------------------------
// Switches.

const char* CDbSortBarcode::GetSortBarcodeEnable() const { return TextOf(m_penable); }

const char* CDbSortBarcode::GetSortBarcodeUseRotatedImage() const { return TextOf(m_puserotatedimage); }

// Returns 2 when the setting does not exist, 1 when it refuses the value and 0 when it is set; the
// other two setters use the same codes.
int CDbSortBarcode::SetSortBarcodeEnable(const char* a_szValue) {
  if (!m_penable) {
    OSLOG(OS_LOG_PROGRAM, "SetSortBarcodeEnable() - OsMemAlloc failed...");
    return 2;
  }
  int sts = m_penable->SetCurrentString(a_szValue);
  if (sts != 0) {
    OSLOG(OS_LOG_PROGRAM, "SetSortBarcodeEnable() - SetCurrentString() failed...<%d>", sts);
    return 1;
  }
  if (m_puserotatedimage) {
    // Only the exact text true opens the second switch; any other accepted value closes it. Its
    // own value is left alone, and it is marked modified even if the access stays the same.
    m_puserotatedimage->SetAccess(a_szValue && strcmp(a_szValue, "true") == 0 ? DB_ACCESS_ENABLED
                                                                              : DB_ACCESS_DISABLED);
    m_puserotatedimage->SetModified();
  }
  return 0;
}

int CDbSortBarcode::SetSortBarcodeUseRotatedImage(const char* a_szValue) {
  if (!m_puserotatedimage) {
    OSLOG(OS_LOG_PROGRAM, "SetSortBarcodeUseRotatedImage() - OsMemAlloc failed...");
    return 2;
  }
  int sts = m_puserotatedimage->SetCurrentString(a_szValue);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_PROGRAM, "SetSortBarcodeUseRotatedImage() - SetCurrentString() failed...<%d>", sts);
  return 1;
}

// The id is not looked up in the list, which lets Initialize select 0 while there are no groups.
int CDbSortBarcode::SetSelectedRuleGroup(const char* a_szId) {
  if (!m_pselectedgroup) {
    OSLOG(OS_LOG_PROGRAM, "SetSelectedRuleGroup() - OsMemAlloc failed...");
    return 2;
  }
  int sts = m_pselectedgroup->SetCurrentString(a_szId);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_PROGRAM, "SetSelectedRuleGroup() - SetCurrentString() failed...<%d>", sts);
  return 1;
}

// ---------------------------------------------------------------------------
// Checking.

bool CDbSortBarcode::AllocateGroups() {
  if (m_ppgroups) return true;
  // A capacity of 8 gives 9 slots, and 0 or less gives 1, so the request is never for zero bytes.
  const size_t slots = (size_t)(m_igroupcapacity > 0 ? m_igroupcapacity : 0) + 1;
  m_ppgroups = static_cast<CDbSortBarcodeRuleGroup**>(OsMemAlloc(slots * sizeof *m_ppgroups));
  if (!m_ppgroups) return false;
  memset(m_ppgroups, 0, slots * sizeof *m_ppgroups);
  m_igroupslots = (int)slots;
  return true;
}

// With a_blSkip the members are checked as they stand, which is how Revalidate uses it after a
// delete or a move. The access values depend on the enable text and the group count, so they can
// only be set after the reading.
int CDbSortBarcode::Validate(const char* a_szXml, bool a_blSkip) {
  AllocateGroups();
  if (!a_blSkip) {
    int sts = ParseCurrent(a_szXml);
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "Error parsing 'current' Sort by Barcode XML string...%d", sts);
      return sts;
    }
  }
  int sts = m_pdbsorter->ValidateTrueFalse("sortbarcodeenable", GetSortBarcodeEnable());
  if (sts != 0) return sts;
  const bool enabled = strcmp(GetSortBarcodeEnable(), "true") == 0;
  if (enabled) {
    if (m_puserotatedimage) m_puserotatedimage->SetAccess(DB_ACCESS_ENABLED);
    m_eaccesslist = DB_ACCESS_ENABLED;
    // A single group has no neighbour to change places with.
    m_eaccessmove = m_igroupcount < 2 ? DB_ACCESS_DISABLED : DB_ACCESS_ENABLED;
    if (m_igroupcount < m_igroupcapacity) {
      m_eaccessadd = DB_ACCESS_ENABLED;
    } else {
      // A group being added may still be given up while the add is open.
      const bool adding = m_pdbsorter->GetEditAction(DB_SORTER_FEATURE_BARCODE) == SORTER_CMD_ADDBEGIN &&
                          m_pdbsorter->GetCmdAction() != SORTER_CMD_ADDEND &&
                          !TextOf(m_pdbsorter->GetSortmgrIdGroup())[0];
      // At full capacity the add stays open only if an add has begun, the command at hand is not
      // its end and the sorter holds no group id.
      m_eaccessadd = adding ? DB_ACCESS_ENABLED : DB_ACCESS_DISABLED;
    }
  } else {
    if (m_puserotatedimage) m_puserotatedimage->SetAccess(DB_ACCESS_DISABLED);
    // Switching off closes the edits but keeps the groups, which are still checked below.
    m_eaccessadd = m_eaccessmove = m_eaccesslist = DB_ACCESS_DISABLED;
  }
  return ValidateGroups(a_szXml);
}

// Works in two passes, so a group that fails its own check ends the work before SetAccessValues
// runs on any group.
int CDbSortBarcode::ValidateGroups(const char* a_szXml) {
  const bool enabled = strcmp(GetSortBarcodeEnable(), "true") == 0;
  for (int index = 0; index < m_igroupcount; index++) {
    int sts = m_ppgroups[index]->Validate(a_szXml);
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "Barcode Rule Group Validation error...%d", sts);
      return sts;
    }
  }
  for (int index = 0; index < m_igroupcount; index++) {
    // With three groups and the feature on, group 0 may only go down, group 1 both ways and group
    // 2 only up; a lone group may go neither way.
    const EDBACCESS up = enabled && index > 0 ? DB_ACCESS_ENABLED : DB_ACCESS_DISABLED;
    const EDBACCESS down = enabled && index < m_igroupcount - 1 ? DB_ACCESS_ENABLED : DB_ACCESS_DISABLED;
    int sts = m_ppgroups[index]->SetAccessValues(DB_ACCESS_ENABLED, up, down, DB_ACCESS_ENABLED);
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "Barcode Rule Group SetAccessValues() error. Index=%d, Error Code=%d", index, sts);
      return 1;
    }
  }
  return 0;
}

// Keeps nothing: the context is only returned. One opening sortbarcoderule tag in the text is
// enough for the rule context.
E_SORTER_REPORTCONTEXT CDbSortBarcode::SetReportContext(const char* a_szXml) {
  return SortFindTag(a_szXml, "<sortbarcoderule>") ? SORTER_REPORTCONTEXT_RULE : SORTER_REPORTCONTEXT_LIST;
}

void CDbSortBarcode::ClearModifiedFlags() {
  if (m_penable) m_penable->ClearModified();
  if (m_puserotatedimage) m_puserotatedimage->ClearModified();
  for (int index = 0; index < m_igroupcount; index++) m_ppgroups[index]->ClearModifiedFlags();
}

// ---------------------------------------------------------------------------
// Writing.

// The report form shows the groups the command is about; the device form
// always holds every group, whatever command is running, so the scanner,
// the profiles and the backups never get part of the configuration.
bool CDbSortBarcode::WritesGroup(int a_iIndex) const {
  CDbSorter* sorter = m_pdbsorter;
  const int report = sorter->GetReportType();
  const E_SORTER_CMD_ACTION edit = sorter->GetEditAction(DB_SORTER_FEATURE_BARCODE);
  // A complete-item report is narrowed to one group only while an add or change is open or a
  // delete is the command; at other times it shows every group.
  const bool item = report == SORTER_REPORT_COMPLETEITEM &&
                    (edit == SORTER_CMD_ADDBEGIN || edit == SORTER_CMD_CHANGEBEGIN ||
                     sorter->GetCmdAction() == SORTER_CMD_DELETE);
  if (report != SORTER_REPORT_CHANGES && !item) return true;
  const char* id = TextOf(sorter->GetSortmgrIdGroup());
  // No id means the last group, as in BackupRule: with 4 groups only index 3 is written.
  if (!id[0]) return a_iIndex == m_igroupcount - 1;
  // The ids are compared as text, so the sorter's id must be spelt just as the group writes its
  // own.
  return strcmp(m_ppgroups[a_iIndex]->GetSortMgrIdText(), id) == 0;
}

void CDbSortBarcode::WriteXml(SortText* a_ptext, bool a_blReport) {
  a_ptext->Cat("<sortbarcodeconfig>\n");
  const size_t mark = a_ptext->Mark();
  if (a_blReport) {
    SortWriteAccessList(a_ptext, "\t", TextOf(m_pselectedgroup), m_eaccesslist, m_eaccessadd, m_eaccessmove);
    a_ptext->End(mark);
    // A complete-item report carries the access list and the groups but not the two switches.
    if (m_pdbsorter->GetReportType() != SORTER_REPORT_COMPLETEITEM) {
      m_pdbsorter->ReportEnumInto(a_ptext, "sortbarcodeenable", m_penable, nullptr, false, DB_CONFIG_TARGET_SCANNER,
                                  nullptr);
      m_pdbsorter->ReportEnumInto(a_ptext, "sortbarcodeuserotatedimage", m_puserotatedimage, nullptr, false,
                                  DB_CONFIG_TARGET_SCANNER, nullptr);
    }
  } else {
    a_ptext->Element("\t", "sortbarcodeenable", GetSortBarcodeEnable());
    a_ptext->Element("\t", "sortbarcodeuserotatedimage", GetSortBarcodeUseRotatedImage());
    a_ptext->End(mark);
  }
  for (int index = 0; index < m_igroupcount; index++)
    if (!a_blReport || WritesGroup(index)) m_ppgroups[index]->WriteXml(a_ptext, a_blReport);
  a_ptext->Cat("</sortbarcodeconfig>\n");
}

char* CDbSortBarcode::ReconstructXML(bool a_blReport) {
  return SortNewText([&](SortText* a_ptext) {
    WriteXml(a_ptext, a_blReport);
    return true;
  });
}

// Compares a document written fresh from the members, so an edit that has not reached the current
// text counts too.
bool CDbSortBarcode::IsProfileModified() { return m_store.DiffersFromProfile(ReconstructXML(false), "barcode"); }

// Unlike the other features, barcode sorting dumps its profile copy too.
int CDbSortBarcode::Dump(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  if (a_edbsorterdatatype != DB_SORTER_DATATYPE_PROFILE) return m_store.Dump(a_edbsorterdatatype, "SortBarcode");
  // A missing profile is logged as NULL on its own, since a null pointer must not go to %s.
  const char* profile = m_store.Get(DB_SORTER_DATATYPE_PROFILE);
  if (profile)
    OSLOGDBG(OS_LOG_INFO, "Dumping SortBarcode Profile Data>>> %s", profile);
  else
    OSLOGDBG(OS_LOG_INFO, "Dumping SortBarcode m_szProfile Data>>> NULL");
  return 0;
}

// Shows the members, not the stored texts; the getters never give null, so %s always has a string.
void CDbSortBarcode::DumpCurrent() {
  OSLOGDBG(OS_LOG_INFO, "Sort Barcode Config..............................");
  OSLOGDBG(OS_LOG_INFO, "   SortBarcodeEnable.........................<%s>", GetSortBarcodeEnable());
  OSLOGDBG(OS_LOG_INFO, "   SortBarcodeUseRotatedImage.................<%s>", GetSortBarcodeUseRotatedImage());
  OSLOGDBG(OS_LOG_INFO, "   Rule Group count..........................<%d>", m_igroupcount);
  for (int index = 0; index < m_igroupcount; index++) m_ppgroups[index]->Dump();
}
