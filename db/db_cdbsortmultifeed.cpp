// The multifeed sorting feature: two values, a switch and a paper
// destination that is offered only while the switch is on.
#include "db/db_cdbsortmultifeed.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sorttext.h"
#include "drv/drv_csortmultifeeddispatch.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

// Keeps the multifeed switch and the paper destination as two string values in force, next to a
// store of documents as text. A document comes in through ParseCurrent: the dispatcher calls a
// static twin for an element, the twin finds the object and calls its handler, and the handler
// calls the setter. WriteXml goes the other way, as the device form or as a report. The switch
// governs the destination's access, so outside a reset or a restore it is changed through
// SetSortMultifeedEnable.
const char CDbSortMultifeed::s_szSortMultifeedConfigDefault[] =
    "<sortmultifeedconfig>\n\t<sortmultifeedenable>false</sortmultifeedenable>\n"
    "\t<sortmultifeedpaperdestination>uppertray</sortmultifeedpaperdestination>\n</sortmultifeedconfig>";

namespace {

const char* TextOrEmpty(CDbSortString* a_pholder) {
  const char* text = a_pholder ? a_pholder->GetCurrentString() : nullptr;
  return text ? text : "";
}

}  // namespace

CDbSortMultifeed::CDbSortMultifeed(CDbSorter* a_pdbsorter)
    : m_pdbsorter(a_pdbsorter), m_store(a_pdbsorter, "sortmultifeed", "sortmultifeedconfig",
                                        s_szSortMultifeedConfigDefault),
      m_pdispatch(nullptr), m_psortmultifeedenable(nullptr), m_psortmultifeedpaperdestination(nullptr) {
  // Needs the pointers already null, since Initialize allocates where it finds null.
  Initialize();
}

CDbSortMultifeed::~CDbSortMultifeed() {
  OsMemDelete(m_psortmultifeedenable);
  OsMemDelete(m_psortmultifeedpaperdestination);
  OsMemDelete(m_pdispatch);
}

void CDbSortMultifeed::Initialize() {
  m_store.ResetCurrent();
  // Created once and reused: Cleanup runs this too, and then only resets the values.
  if (!m_psortmultifeedenable) m_psortmultifeedenable = OsMemNew(CDbSortString);
  if (!m_psortmultifeedpaperdestination) m_psortmultifeedpaperdestination = OsMemNew(CDbSortString);
  if (m_psortmultifeedenable) m_psortmultifeedenable->InitString(DB_ACCESS_ENABLED, "false");
  // Disabled because the switch starts as false. The two initial values repeat the default
  // document above, so change them together.
  if (m_psortmultifeedpaperdestination) m_psortmultifeedpaperdestination->InitString(DB_ACCESS_DISABLED, "uppertray");
}

int CDbSortMultifeed::Set(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml) {
  if (a_edbsorterdatatype != DB_SORTER_DATATYPE_INQUIRY) return m_store.Set(a_edbsorterdatatype, a_szXml);
  OSLOG(OS_LOG_ERROR, "Can't set 'Inquiry' value...%d", 1);
  return 0;
}

// The setters write straight into the values in force as elements are met, and nothing is reset
// first. An element the document leaves out keeps its value, and a failure at the second element
// leaves the first one changed; undoing that is the work of SaveBackupCopy and RestoreBackupCopy.
int CDbSortMultifeed::ParseCurrent(const char* a_szXml) {
  if (!m_pdispatch) {
    m_pdispatch = OsMemNew(CSortMultifeedDispatch, this);
    if (!m_pdispatch) {
      OSLOG(OS_LOG_ERROR, "Dispatcher not created in Multifeed::ParseCurrent()");
      return 1;
    }
    EOSSTS sts = m_pdispatch->SetupDispatchTemplate();
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_PROGRAM, "Failure returned from SetupDispatchTemplate()");
      OsMemDelete(m_pdispatch);
      return sts;
    }
  }
  EOSSTS sts = m_pdispatch->Process(a_szXml);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "Failure returned from Dispatcher's Process(xml)");
  return sts;
}

// Not a dry run: the parse has already changed the values in force when the switch is checked. The
// check is needed because SetSortMultifeedEnable does not itself insist on true or false.
int CDbSortMultifeed::Validate(const char* a_szXml) {
  int sts = ParseCurrent(a_szXml);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "Error parsing 'current' Sort by Multifeed XML string...%d", sts);
    return 1;
  }
  return m_pdbsorter->ValidateTrueFalse("sortmultifeedenable", GetSortMultifeedEnable()) == 0 ? 0 : 1;
}

void CDbSortMultifeed::WriteXml(SortText* a_ptext, bool a_blReport) {
  a_ptext->Append("<sortmultifeedconfig>\n");
  if (!a_blReport) {
    size_t mark = a_ptext->Mark();
    a_ptext->Element("\t", "sortmultifeedenable", GetSortMultifeedEnable());
    a_ptext->Element("\t", "sortmultifeedpaperdestination", GetSortMultifeedPaperDestination());
    a_ptext->End(mark);
  } else {
    // False here may just mean an unmodified value in a changes report, so the result is not taken
    // as a failure; with both values unmodified the outer element stays empty.
    m_pdbsorter->ReportEnumInto(a_ptext, "sortmultifeedenable", m_psortmultifeedenable, nullptr, false,
                                DB_CONFIG_TARGET_SCANNER, nullptr);
    m_pdbsorter->ReportEnumInto(a_ptext, "sortmultifeedpaperdestination", m_psortmultifeedpaperdestination, nullptr,
                                false, DB_CONFIG_TARGET_SCANNER, s_sortMultifeedPaperDestinationUI);
  }
  a_ptext->Append("</sortmultifeedconfig>\n");
}

char* CDbSortMultifeed::ReconstructXML(bool a_blReport) {
  return SortNewText([&](SortText* a_ptext) {
    WriteXml(a_ptext, a_blReport);
    return true;
  });
}

// The backup is the device form of the two values in force and, beside
// it, the values themselves, put back as they were when a set fails (a
// switch a failed setting change left in force included).
int CDbSortMultifeed::SaveBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  int sts = 0;
  if (!SortFeatureStore::BackupOfCurrent(a_edbsorterdatatype, "backup", &sts)) return sts;
  m_keptenable.Keep(m_psortmultifeedenable);
  m_keptdestination.Keep(m_psortmultifeedpaperdestination);
  return m_store.KeepBackup(ReconstructXML(false));
}

int CDbSortMultifeed::RestoreBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  int sts = 0;
  if (!SortFeatureStore::BackupOfCurrent(a_edbsorterdatatype, "restore", &sts)) return sts;
  if (!m_store.Backup()) return 0;
  // Comes before the two puts because it writes the defaults and would wipe values already put
  // back.
  Cleanup();
  // Works on the string directly, not through the setter, so putting back the switch does not
  // recompute the destination's access.
  sts = m_keptenable.Put(m_psortmultifeedenable);
  if (sts == 0) sts = m_keptdestination.Put(m_psortmultifeedpaperdestination);
  return m_store.EndRestore(sts);
}

bool CDbSortMultifeed::IsProfileModified() {
  // Compares the device form, not the modified flags, so a flag alone does not make the profile
  // count as modified.
  return m_store.DiffersFromProfile(ReconstructXML(false), "multifeed");
}

void CDbSortMultifeed::ClearModifiedFlags() {
  if (m_psortmultifeedenable) m_psortmultifeedenable->ClearModified();
  if (m_psortmultifeedpaperdestination) m_psortmultifeedpaperdestination->ClearModified();
}

const char* CDbSortMultifeed::GetSortMultifeedEnable() { return TextOrEmpty(m_psortmultifeedenable); }

const char* CDbSortMultifeed::GetSortMultifeedPaperDestination() {
  return TextOrEmpty(m_psortmultifeedpaperdestination);
}

int CDbSortMultifeed::SetSortMultifeedEnable(const char* a_szValue) {
  if (!m_psortmultifeedenable) {
    OSLOG(OS_LOG_PROGRAM, "SetSortMultifeedEnable() - OsMemAlloc failed...");
    return 2;
  }
  int sts = m_psortmultifeedenable->SetCurrentString(a_szValue);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "SetSortMultifeedEnable() - SetCurrentString() failed...<%d>", sts);
    return 1;
  }
  if (m_psortmultifeedpaperdestination) {
    // Only the exact text true enables the destination; null, TRUE or 1 disable it.
    bool on = a_szValue && strcmp(a_szValue, "true") == 0;
    m_psortmultifeedpaperdestination->SetAccess(on ? DB_ACCESS_ENABLED : DB_ACCESS_DISABLED);
    // The destination's text is unchanged but its access may not be. Flagged as modified, it
    // appears in a changes report beside the switch: setting true over false reports the
    // destination as enabled, still with uppertray if that was its value.
    m_psortmultifeedpaperdestination->SetModified();
  }
  return 0;
}

// Does not itself test the switch, so a document may give the destination before or after it.
int CDbSortMultifeed::SetSortMultifeedPaperDestination(const char* a_szValue) {
  if (!m_psortmultifeedpaperdestination) {
    OSLOG(OS_LOG_PROGRAM, "SetSortMultifeedPaperDestination() - OsMemAlloc failed...");
    return 2;
  }
  int sts = m_psortmultifeedpaperdestination->SetCurrentString(a_szValue);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "SetSortMultifeedPaperDestination() - SetCurrentString() failed...<%d>", sts);
    return 1;
  }
  return 0;
}

void CDbSortMultifeed::DumpCurrent() {
  OSLOGDBG(OS_LOG_INFO, "Sort Multifeed Config..............................");
  OSLOGDBG(OS_LOG_INFO, "      SortMultifeedEnable......................<%s>",
           m_psortmultifeedenable ? GetSortMultifeedEnable() : "null");
  OSLOGDBG(OS_LOG_INFO, "      SortMultifeedPaperDestination............<%s>",
           m_psortmultifeedpaperdestination ? GetSortMultifeedPaperDestination() : "null");
}

// ---------------------------------------------------------------------------
// The element handlers and their twins.

EOSSTS CDbSortMultifeed::EnterSortmultifeedconfig(OsXmlCallback*) {
  OSLOGDBG(OS_LOG_TRACE, ">>> EnterSortmultifeedconfig()");
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortMultifeed::ExitSortmultifeedconfig(OsXmlCallback*) {
  OSLOGDBG(OS_LOG_TRACE, ">>> ExitSortmultifeedconfig()");
  return OS_STS_SUCCESS;
}

EOSSTS CDbSortMultifeed::EnterSortmultifeedconfigSortmultifeedenable(OsXmlCallback* a_posxmlcallback) {
  OSLOGDBG(OS_LOG_TRACE, ">>> EnterSortmultifeedconfigSortmultifeedenable()");
  // The setter's 0, 1 or 2 becomes the handler's status, which is how a refused value reaches the
  // dispatcher.
  return (EOSSTS)SetSortMultifeedEnable(a_posxmlcallback->szContent);
}

EOSSTS CDbSortMultifeed::EnterSortmultifeedconfigSortmultifeedpaperdestination(OsXmlCallback* a_posxmlcallback) {
  OSLOGDBG(OS_LOG_TRACE, ">>> EnterSortmultifeedconfigSortmultifeedpaperdestination()");
  return (EOSSTS)SetSortMultifeedPaperDestination(a_posxmlcallback->szContent);
}

// A static member has no object, so the twin takes it from pvObject, which must point to a
// CDbSortMultifeed. The template binds the generated names as text, so renaming a handler means
// changing its declarations, its line below and the template together.
#define SORTMULTIFEED_TWIN(name)                                                   \
  EOSSTS CDbSortMultifeed::CDbSortMultifeed_##name(OsXmlCallback* a_posxmlcallback) { \
    return static_cast<CDbSortMultifeed*>(a_posxmlcallback->pvObject)->name(a_posxmlcallback); \
  }
SORTMULTIFEED_TWIN(EnterSortmultifeedconfig)
SORTMULTIFEED_TWIN(ExitSortmultifeedconfig)
SORTMULTIFEED_TWIN(EnterSortmultifeedconfigSortmultifeedenable)
SORTMULTIFEED_TWIN(EnterSortmultifeedconfigSortmultifeedpaperdestination)
