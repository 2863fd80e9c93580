/*
 * Turns a small XML text into numbers in the database's override record. SetupDispatchTemplate has
 * to succeed before Process will run, because it registers this object and loads the grammar that
 * ties elements to handlers. Process hands the text and the database to the XML object, whose
 * callbacks reach the static twins, and these forward to the members. The root's handler clears
 * the record, then each element handler looks its text up in the database and stores the number
 * found, or fails when the name is unknown.
 */
#include "drv/drv_cdrvoverride.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "db/db_dbrecords.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// The word before each dot is the name under which SetupDispatchTemplate registers this object, so
// the two must change together.
const char kTemplate[] =
    "<override enter='override.EnterOverride' exit='override.ExitOverride'>\n"
    "\t<documenttype enter='override.EnterDocumenttype'></documenttype>\n"
    "\t<ecdo enter='override.EnterEcdo'></ecdo>\n"
    "</override>";
const int kAtomIncrement = 2048;

// Holds only for callbacks started by Process, which passes the database as the dispatch argument.
CDatabase* DatabaseOf(OsXmlCallback* a_posxmlcallback) { return static_cast<CDatabase*>(a_posxmlcallback->pvArg); }

// The first entry of a list whose name is the text exactly; lists end at
// the first entry numbered 0.
template <typename Entries>
const DbEcdoEntry* FindEcdo(const Entries& a_entries, const char* a_szName) {
  for (const DbEcdoEntry& entry : a_entries) {
    if (entry.u32Value == 0) break;
    if (!strcmp(entry.szName, a_szName)) return &entry;
  }
  return nullptr;
}

}  // namespace

COverride::COverride() : m_szTemplate(kTemplate), m_posxml(OsMemNew(COsXml)), m_blTemplatePending(true) {}

COverride::~COverride() { OsMemDelete(m_posxml); }

EOSSTS COverride::SetupDispatchTemplate() {
  if (!m_blTemplatePending) return OS_STS_SUCCESS;
  if (!m_posxml) return OS_STS_FAIL;
  // The object goes in as this, and the twins get it back through pvObject.
  EOSSTS sts = m_posxml->DispatchAddObject("override", "COverride", this);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchAddObject failed...<%d>", (int)sts);
    return sts;
  }
  sts = m_posxml->DispatchLoad(m_szTemplate, (int)strlen(m_szTemplate));
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchLoad failed...<%d>", (int)sts);
    return sts;
  }
  // Cleared only after both steps succeed: until then Process refuses to run, and another call
  // here starts again from the registration.
  m_blTemplatePending = false;
  return OS_STS_SUCCESS;
}

EOSSTS COverride::Process(const char* a_szText, CDatabase* a_pdatabase) {
  if (!m_posxml || m_blTemplatePending || !a_szText || !a_pdatabase) return OS_STS_FAIL;
  m_posxml->SetAtomIncrement(kAtomIncrement);
  m_posxml->SetDispatchAtomIncrement(kAtomIncrement);
  const EOSSTS sts = m_posxml->DocumentLoadAndDispatch(a_szText, a_pdatabase);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "DocumentLoadAndDispatch failed...<%d>", (int)sts);
  // Nothing of the document is kept: what it named is in the record.
  m_posxml->DocumentFree();
  // The status was taken before the document was freed, so a failed parse is released in the same
  // way and still reported.
  return sts;
}

EOSSTS COverride::EnterOverride(OsXmlCallback* a_posxmlcallback) {
  // Clearing at the root makes an element missing from the document read as 0 instead of keeping
  // the previous document's value.
  memset(DatabaseOf(a_posxmlcallback)->GetOverride(), 0, sizeof(DbOverride));
  return OS_STS_SUCCESS;
}

EOSSTS COverride::ExitOverride(OsXmlCallback*) { return OS_STS_SUCCESS; }

EOSSTS COverride::EnterDocumenttype(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DatabaseOf(a_posxmlcallback);
  DbLookup2* record = database->LookupEdbid(DB_ID_DOCUMENTTYPE);
  if (!record) {
    OSLOG(OS_LOG_ERROR, "Unable to find lookup for DB_ID_DOCUMENTTYPE");
    return OS_STS_FAIL;
  }
  DbLookupEnum* item = database->LookupLexiconEnum(record, a_posxmlcallback->szContent);
  if (!item) {
    OSLOG(OS_LOG_ERROR, "Unable to find LookupLexiconEnum for %s", a_posxmlcallback->szContent);
    return OS_STS_FAIL;
  }
  database->GetOverride()->u32DocumentType = item->u32Value;
  return OS_STS_SUCCESS;
}

EOSSTS COverride::EnterEcdo(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DatabaseOf(a_posxmlcallback);
  const char* name = a_posxmlcallback->szContent;
  const DbEcdoCustomHeader* custom = database->DeviceGetEcdoCustomHeader();
  const DbEcdoHeader* standard = database->DeviceGetEcdoHeader();
  // The custom list is searched first, so a name found in both lists is stored as u32EcdoCustom
  // and u32Ecdo is left alone. A device without one of the lists gives a null header, which counts
  // as not found.
  if (const DbEcdoEntry* entry = custom ? FindEcdo(custom->aentry, name) : nullptr) {
    database->GetOverride()->u32EcdoCustom = entry->u32Value;
    return OS_STS_SUCCESS;
  }
  if (const DbEcdoEntry* entry = standard ? FindEcdo(standard->aentry, name) : nullptr) {
    database->GetOverride()->u32Ecdo = entry->u32Value;
    return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_ERROR, "Unable to find ecdo for %s", name);
  return OS_STS_FAIL;
}

#define DRV_OVERRIDE_TWIN(name)                                               \
  EOSSTS COverride::COverride_##name(OsXmlCallback* a_posxmlcallback) {       \
    return static_cast<COverride*>(a_posxmlcallback->pvObject)->name(a_posxmlcallback); \
  }
DRV_OVERRIDE_TWIN(EnterOverride)
DRV_OVERRIDE_TWIN(ExitOverride)
DRV_OVERRIDE_TWIN(EnterDocumenttype)
DRV_OVERRIDE_TWIN(EnterEcdo)
#undef DRV_OVERRIDE_TWIN
