// The settings database object: its members, built and torn down in a fixed
// order, the loading of its resources, its lock and its simple accessors.
#include "db/db_cdatabase.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "db/db_cdatabasebody.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbframe.h"
#include "db/db_cdblabel.h"
#include "db/db_cdbia.h"
#include "db/db_cdbprofilelist.h"
#include "db/db_cdbversion.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

// Driver section and tag of ForceSetAlwaysSets.
const unsigned int kCfgSectionDriver = 1001;
const unsigned int kCfgTagForceSetAlwaysSets = 1022;

// The catalogue's own end markers.
const EDBID kLastId = DB_ID_LAST;

}  // namespace

CDatabase::CDatabase() : m_pdatabasebody(new (std::nothrow) DatabaseBody) {
  if (!m_pdatabasebody) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  m_pdatabasebody->blConstructed = Build();
}

// Every member is made even after one fails, so that teardown finds the
// same shape whatever happened; the database counts as made only when all
// of them were.
bool CDatabase::Build() {
  DatabaseBody* body = m_pdatabasebody;
  if (g_poscfg) body->blSetAlwaysStores = strtol(g_poscfg->Get(kCfgSectionDriver, kCfgTagForceSetAlwaysSets), nullptr, 0) != 0;
  if (!CDbDatum::AllocTable()) {
    CDbDatum::ms_pdatumcommon = nullptr;
    return false;
  }
  body->posxmltask = OsMemNew(COsXmlTask, nullptr, DB_REPLY_TASK_SIZE);
  if (body->posxmltask) body->posxmltask->SetGrowthLimit(DB_REPLY_TASK_MOST);
  body->pdbversion = OsMemNew(CDbVersion);
  memset(CDbDatum::ms_pdatumcommon->apdbdatum, 0, sizeof CDbDatum::ms_pdatumcommon->apdbdatum);
  CDbDatum::SetDatabase(this);
  body->pdblookup = OsMemNew(CDbLookup);
  body->pdblabel = OsMemNew(CDbLabel);
  if (body->pdblabel) CDbLabel::SetDeviceLists(DeviceListEntry);
  body->pdbframe = OsMemNew(CDbFrame);
  body->pdbprofilelist = OsMemNew(CDbProfileList, this, 64u);
  body->pdbconfig = OsMemNew(CDbConfig, this);
  if (body->pdbconfig) CDbDatum::SetModelQueries(ModelQueries());
  body->pdbsorter = OsMemNew(CDbSorter, this);
  MakeBookends(DB_ID_UNDEFINED, "UNDEFINED", body->apdbdatumUndefined);
  NewMachine();
  NewCamera();
  NewWindow();
  MakeBookends(kLastId, "LAST", body->apdbdatumLast);
  body->pdbnotify = CDbDatum::GetDbNotify();
  body->edbscansource = DB_SCANSOURCE_UNKNOWN;
  return body->posxmltask && body->pdbversion && body->pdblookup && body->pdblabel && body->pdbframe &&
         body->pdbprofilelist &&
         body->pdbconfig && body->pdbsorter && body->pdbnotify &&
         body->apdbdatumUndefined[0] && body->apdbdatumUndefined[1] && body->apdbdatumLast[0] &&
         body->apdbdatumLast[1];
}

// Plain setting objects in bins 0 and 1 that mark the ends of the ids.
void CDatabase::MakeBookends(EDBID a_edbid, const char* a_szName, CDbDatum** a_apdbdatum) {
  for (int bin = DB_BIN_SEARCH; bin <= DB_BIN_MACHINE; bin++) {
    CDbDatum* datum = OsNewObject<CDbDatum>(__FILE__, __LINE__, a_edbid ? "CLAST" : "CUNDEFINED");
    if (!datum) continue;
    datum->InitCDbDatum(a_edbid, (EDBBIN)bin, datum);
    datum->SetName(a_szName);
    a_apdbdatum[bin] = datum;
  }
}

void CDatabase::DeleteBookends(CDbDatum** a_apdbdatum) {
  for (int bin = DB_BIN_SEARCH; bin <= DB_BIN_MACHINE; bin++) OsMemDelete(a_apdbdatum[bin]);
}

CDatabase::~CDatabase() {
  DatabaseBody* body = m_pdatabasebody;
  if (!body) return;
  if (body->pdblabel) CDbLabel::SetDeviceLists(nullptr);
  OsMemDelete(body->pdblabel);
  OsMemDelete(body->pdbframe);
  OsMemDelete(body->pdblookup);
  OsMemDelete(body->pdbversion);
  OsMemDelete(body->posxmltask);
  OsMemDelete(body->pdbprofilelist);
  if (CDbDatum::GetModelQueries() == ModelQueries()) CDbDatum::SetModelQueries(nullptr);
  OsMemDelete(body->pdbconfig);
  OsMemDelete(body->pdbsorter);
  OsMemDelete(body->pdbia);
  for (DbMailbox& slot : body->amailbox) {
    OsMemFree(slot.szText);
    slot.szText = nullptr;
  }
  if (CDbDatum::ms_pdatumcommon) {
    DeleteBookends(body->apdbdatumUndefined);
    DeleteMachine();
    DeleteCamera();
    DeleteWindow();
    DeleteBookends(body->apdbdatumLast);
    CDbDatum::Shutdown();
  }
  delete body;
  m_pdatabasebody = nullptr;
}

bool CDatabase::IsConstructed() { return m_pdatabasebody && m_pdatabasebody->blConstructed; }

// The dictionary's status does not fail the load: a library without its
// LOOKUP resource still answers with settings that have no records, and
// one without its default profile with settings the model does not offer.
EDBSTS CDatabase::Load(unsigned int a_edbapi, EDBLOADMETHOD a_edbloadmethod, const char* a_szLoader, bool) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDatabase::Load(%d,%s)", (int)a_edbloadmethod, a_szLoader ? a_szLoader : "");
  if (a_edbapi != 1) {
    OSLOG(OS_LOG_ERROR, "Unrecognized api...%d", (int)a_edbapi);
    return DB_STS_BADARGUMENT;
  }
  LoadLookup(DB_API_1, a_edbloadmethod, a_szLoader);
  // The default profile gives the settings their starting state; the
  // current profile is then applied over it.
  DbLock lock(this);
  if (m_pdatabasebody->pdbprofilelist->Load() == DB_STS_SUCCESS) m_pdatabasebody->pdbprofilelist->SetCurrent(nullptr);
  return DB_STS_SUCCESS;
}

EDBSTS CDatabase::LoadLookup(EDBAPI a_edbapi, EDBLOADMETHOD a_edbloadmethod, const char* a_szLoader) {
  if (a_edbapi != DB_API_1) {
    OSLOG(OS_LOG_ERROR, "Unrecognized API...%d %d", (int)a_edbapi, (int)a_edbloadmethod);
    return DB_STS_BADARGUMENT;
  }
  DbLock lock(this);
  return (EDBSTS)m_pdatabasebody->pdblookup->Open2(DB_API_1, a_szLoader, nullptr, 0, true);
}

void CDatabase::Lock() { m_pdatabasebody->mutex.lock(); }

void CDatabase::Unlock() { m_pdatabasebody->mutex.unlock(); }

CDbConfig* CDatabase::GetDbConfig() { return m_pdatabasebody->pdbconfig; }
CDbSorter* CDatabase::GetDbSorter() { return m_pdatabasebody->pdbsorter; }
CDbIa* CDatabase::GetDbIa() { return m_pdatabasebody->pdbia; }

bool CDatabase::MakeDbIa() {
  if (m_pdatabasebody->pdbia || !ConfigEnumExists("indexingformat", "none", DB_CONFIG_TARGET_SCANNER)) return true;
  m_pdatabasebody->pdbia = OsMemNew(CDbIa, this);
  if (m_pdatabasebody->pdbia) return true;
  OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
  return false;
}
CDbNotify* CDatabase::GetDbNotify() { return m_pdatabasebody->pdbnotify; }
CDbMakeXml* CDatabase::GetDbMakeXml() { return CDbDatum::GetDbMakeXml(); }
CDbVersion* CDatabase::GetDbVersion() { return m_pdatabasebody->pdbversion; }
COsXmlTask* CDatabase::GetXmlTask() { return m_pdatabasebody->posxmltask; }
int CDatabase::GetWindowMax() { return CDbDatum::GetWindowCount(); }

namespace {

// A text that does not fit its field is refused whole: the field keeps
// what it held, never a mix of the two.
EDBSTS StoreField(char* a_szField, const char* a_szText) {
  if (!a_szText || strlen(a_szText) >= (size_t)DB_MODEL_NAME_SIZE) {
    OSLOG(OS_LOG_ERROR, "SStrCpy failed...<%s>", a_szText ? a_szText : "(null)");
    return DB_STS_BADVALUE;
  }
  memcpy(a_szField, a_szText, strlen(a_szText) + 1);
  return DB_STS_SUCCESS;
}

// The reader's side: the whole text or an empty one, never a part.
EDBSTS LoadField(const char* a_szField, char* a_szText, size_t a_u64Size) {
  if (!a_szText || !a_u64Size) return DB_STS_BADARGUMENT;
  a_szText[0] = 0;
  const size_t length = strlen(a_szField);
  if (length >= a_u64Size) return DB_STS_BADVALUE;
  memcpy(a_szText, a_szField, length + 1);
  return DB_STS_SUCCESS;
}

// A half outside the table reads as an empty text.
EDBSTS LoadHalf(CDatabase* a_pdatabase, const char (*a_aszTable)[DB_MODEL_NAME_SIZE], EDBID_FIRMWARE a_edbidfirmware,
                char* a_szText, size_t a_u64Size) {
  if (a_edbidfirmware >= DB_FIRMWARE_COUNT) {
    const EDBSTS sts = LoadField("", a_szText, a_u64Size);
    return sts != DB_STS_SUCCESS ? sts : DB_STS_BADARGUMENT;
  }
  DbLock lock(a_pdatabase);
  return LoadField(a_aszTable[a_edbidfirmware], a_szText, a_u64Size);
}

}  // namespace

EDBSTS CDatabase::GetModelName(EDBID_FIRMWARE a_edbidfirmware, char* a_szName, size_t a_u64Size) {
  return LoadHalf(this, m_pdatabasebody->aszModelName, a_edbidfirmware, a_szName, a_u64Size);
}

EDBSTS CDatabase::GetWire(EDBID_FIRMWARE a_edbidfirmware, char* a_szWire, size_t a_u64Size) {
  return LoadHalf(this, m_pdatabasebody->aszWire, a_edbidfirmware, a_szWire, a_u64Size);
}

// The device's connection-change callback stores the wire on the library's
// thread while a reply dispatched on the host's thread may store it too:
// the stores take the database's lock, as the dispatch holds it.
EDBSTS CDatabase::SetModelName(EDBID_FIRMWARE a_edbidfirmware, const char* a_szName) {
  if (a_edbidfirmware >= DB_FIRMWARE_COUNT) return DB_STS_BADARGUMENT;
  DbLock lock(this);
  return StoreField(m_pdatabasebody->aszModelName[a_edbidfirmware], a_szName);
}

EDBSTS CDatabase::SetWire(EDBID_FIRMWARE a_edbidfirmware, const char* a_szWire) {
  if (a_edbidfirmware >= DB_FIRMWARE_COUNT) return DB_STS_BADARGUMENT;
  DbLock lock(this);
  return StoreField(m_pdatabasebody->aszWire[a_edbidfirmware], a_szWire);
}

void CDatabase::SetEdbidFirmwareForceDownload(EDBID_FIRMWARE a_edbidfirmware) {
  m_pdatabasebody->edbidfirmwareForceDownload = a_edbidfirmware;
}
EDBID_FIRMWARE CDatabase::GetEdbidFirmwareForceDownload() { return m_pdatabasebody->edbidfirmwareForceDownload; }
void CDatabase::SetScanSource(EDBSCANSOURCE a_edbscansource) { m_pdatabasebody->edbscansource = a_edbscansource; }
EDBSCANSOURCE CDatabase::GetScanSource() { return m_pdatabasebody->edbscansource; }
void CDatabase::SetCopyImages(int a_iCopyImages) { m_pdatabasebody->iCopyImages = a_iCopyImages; }
DbOverride* CDatabase::GetOverride() { return &m_pdatabasebody->dboverride; }
DbEcdoCustomSettings* CDatabase::GetEcdoCustomSettings() { return &m_pdatabasebody->dbecdocustomsettings; }
DbColorTableHeader* CDatabase::DeviceGetColorTableHeader() {
  return &m_pdatabasebody->colortable.dbcolortableheader;
}
DbEcdoHeader* CDatabase::DeviceGetEcdoHeader() { return &m_pdatabasebody->dbecdoheader; }
DbEcdoCustomHeader* CDatabase::DeviceGetEcdoCustomHeader() { return &m_pdatabasebody->dbecdocustomheader; }
DbDebug* CDatabase::GetDebug() { return &m_pdatabasebody->dbdebug; }
DbSimulation* CDatabase::GetSimulation() { return &m_pdatabasebody->dbsimulation; }

EDBSTS CDatabase::SetEncryptionProfile(const char* a_szName) {
  char* field = m_pdatabasebody->szEncryptionProfile;
  if (!a_szName || strlen(a_szName) >= (size_t)DB_ENCRYPTION_PROFILE_SIZE) {
    OSLOG(OS_LOG_ERROR, "SStrCpy failed...<%s>", a_szName ? a_szName : "(null)");
    return DB_STS_BADVALUE;
  }
  COsString::SStrCpy(field, DB_ENCRYPTION_PROFILE_SIZE, a_szName);
  return DB_STS_SUCCESS;
}

const char* CDatabase::GetEncryptionProfile() { return m_pdatabasebody->szEncryptionProfile; }
bool CDatabase::GetSetAlwaysStores() { return m_pdatabasebody->blSetAlwaysStores; }
// The sort manager's buffers keep their own size: the reply task grows.
unsigned int CDatabase::SorterGetMaxBufferSize() { return DB_SORTER_REPLY_SIZE; }
