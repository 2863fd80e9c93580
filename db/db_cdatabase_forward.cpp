// The database's members under its own name: the model configuration, the
// profile list and the sorter.  The configuration and the profile list are
// reached by the host thread, the GUI dispatcher and device callbacks
// alike, so their forwarders hold the database's lock; a text the
// configuration returns points into the store and is the caller's to copy
// before the entry changes.
#include "db/db_cdatabase.h"
#include "db/db_cdatabasebody.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbprofilelist.h"
#include "os/os_coslog.h"

// Expands to two statements ending in a return, so it has to be the whole body of a member
// function and cannot follow a bare if. The lock is released only after the call has produced its
// result. In void members it returns a void expression, which C++ allows.
#define CONFIG(call)   \
  DbLock lock(this);   \
  return m_pdatabasebody->pdbconfig->call

bool CDatabase::ConfigExists(const char* a_szKey, EDBCONFIGTARGET a_etarget) { CONFIG(Exists(a_szKey, a_etarget)); }
// Gives the answer together with the stamp of the store it was taken from. Both are read under one
// lock; with separate calls to ConfigGetStamp and ConfigExists a change could fall between them.
// The stamp pointer must not be null.
bool CDatabase::ConfigExistsStamped(const char* a_szKey, EDBCONFIGTARGET a_etarget, unsigned long long* a_pu64Stamp) {
  DbLock lock(this);
  *a_pu64Stamp = m_pdatabasebody->pdbconfig->GetStamp();
  return m_pdatabasebody->pdbconfig->Exists(a_szKey, a_etarget);
}
// A caller can compare this with a stamp kept from ConfigExistsStamped.
unsigned long long CDatabase::ConfigGetStamp() { CONFIG(GetStamp()); }
// The lock ends with the return, so it does not protect the text while the caller reads it.
const char* CDatabase::ConfigGetString(const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  CONFIG(GetString(a_szKey, a_etarget));
}
long CDatabase::ConfigGetNumber(const char* a_szKey, EDBCONFIGTARGET a_etarget) { CONFIG(GetNumber(a_szKey, a_etarget)); }
void CDatabase::ConfigSetString(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget) {
  CONFIG(SetString(a_szKey, a_szValue, a_etarget));
}
// The value is an unsigned long, whose width depends on the platform (32 bits on 64-bit Windows,
// 64 on 64-bit Linux), and ConfigGetNumber returns a signed long. Large values may not read back
// as the same number.
void CDatabase::ConfigSetNumber(const char* a_szKey, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget) {
  CONFIG(SetNumber(a_szKey, a_u64Value, a_etarget));
}
void CDatabase::ConfigAdd(const char* a_szKey, EDBCONFIGTARGET a_etarget) { CONFIG(Add(a_szKey, a_etarget)); }
void CDatabase::ConfigDelete(const char* a_szKey, EDBCONFIGTARGET a_etarget) { CONFIG(Delete(a_szKey, a_etarget)); }
long CDatabase::ConfigRangeGetMin(const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  CONFIG(RangeGetMin(a_szKey, a_etarget));
}
long CDatabase::ConfigRangeGetMax(const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  CONFIG(RangeGetMax(a_szKey, a_etarget));
}
void CDatabase::ConfigRangeSetMin(const char* a_szKey, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget) {
  CONFIG(RangeSetMin(a_szKey, a_u64Value, a_etarget));
}
void CDatabase::ConfigRangeSetMax(const char* a_szKey, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget) {
  CONFIG(RangeSetMax(a_szKey, a_u64Value, a_etarget));
}
// Starts a walk that ConfigEnumGetNext continues from the value last returned, not from an index.
// Each step takes the lock by itself, so the list can change between steps.
const char* CDatabase::ConfigEnumGetFirst(const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  CONFIG(EnumGetFirst(a_szKey, a_etarget));
}
// a_szValue is the previous value of the walk. Copy it first if the entry may change in the
// meantime, since the text returned earlier points into the store.
const char* CDatabase::ConfigEnumGetNext(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget) {
  CONFIG(EnumGetNext(a_szKey, a_szValue, a_etarget));
}
bool CDatabase::ConfigEnumExists(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget) {
  CONFIG(EnumExists(a_szKey, a_szValue, a_etarget));
}
void CDatabase::ConfigEnumAdd(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget) {
  CONFIG(EnumAdd(a_szKey, a_szValue, a_etarget));
}
void CDatabase::ConfigEnumDelete(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget) {
  CONFIG(EnumDelete(a_szKey, a_szValue, a_etarget));
}
const char* CDatabase::ConfigUseLanguage(bool a_blDevice, EDBID_FIRMWARE a_edbidfirmware) {
  CONFIG(UseLanguage(a_blDevice, a_edbidfirmware));
}
// The whole of the processing runs under the lock, so other threads wait for the database until it
// ends. The same holds for the two forwarders that follow.
bool CDatabase::ConfigProcessReportInquiry(const char* a_szXml, CDev* a_pdev) {
  CONFIG(ProcessReportInquiry(a_szXml, a_pdev));
}
bool CDatabase::ConfigProcessReportInquiryXml(const char* a_szPrefix, const char* a_szXml,
                                              EDBID_FIRMWARE a_edbidfirmware) {
  CONFIG(ProcessReportInquiryXml(a_szPrefix, a_szXml, a_edbidfirmware));
}
bool CDatabase::ConfigLoadReportInquiry(const char* a_szXml, unsigned int a_u32Length, bool a_blInterfaceOpen,
                                        bool a_blComponent, EDBID_FIRMWARE a_edbidfirmware) {
  CONFIG(LoadReportInquiry(a_szXml, a_u32Length, a_blInterfaceOpen, a_blComponent, a_edbidfirmware));
}
void CDatabase::ConfigReleaseSessionInquiry(EDBID_FIRMWARE a_edbidfirmware) {
  CONFIG(ReleaseSessionInquiry(a_edbidfirmware));
}
void CDatabase::ConfigDump() { CONFIG(Dump()); }

// The host thread and the GUI dispatcher both reach the profile list: one
// profile operation at a time, under the database's lock.
#define PROFILES(call) \
  DbLock lock(this);   \
  return m_pdatabasebody->pdbprofilelist->call

// From here on the status of the profile list is passed back unchanged; nothing is logged or
// translated at this level.
EDBSTS CDatabase::ProfileSetCurrent(const char* a_szName) { PROFILES(SetCurrent(a_szName)); }
EDBSTS CDatabase::ProfileSetCurrent(const char* a_szGroup, const char* a_szFile, unsigned int a_u32Size) {
  PROFILES(SetCurrent(a_szGroup, a_szFile, a_u32Size));
}
// Without a name the current profile is saved instead of a new one made.
EDBSTS CDatabase::ProfileCreate(const char* a_szName, const char* a_szSecond) {
  DbLock lock(this);
  // Null and an empty string count alike as no name, and a_szSecond is then ignored. The choice is
  // written out because the macro can forward to one call only.
  if (!a_szName || !a_szName[0]) return m_pdatabasebody->pdbprofilelist->Save();
  return m_pdatabasebody->pdbprofilelist->Create(a_szName, a_szSecond);
}
EDBSTS CDatabase::ProfileDelete(const char* a_szName) { PROFILES(Delete(a_szName)); }
EDBSTS CDatabase::ProfileRename(const char* a_szText, const char* a_szGraphic) { PROFILES(Rename(a_szText, a_szGraphic)); }
EDBSTS CDatabase::ProfileImport(const char* a_szFile, bool a_blFlag, const char* a_szText) {
  PROFILES(Import(a_szFile, a_blFlag, a_szText));
}
EDBSTS CDatabase::ProfileExport(const char* a_szFile) { PROFILES(Export(a_szFile)); }
EDBSTS CDatabase::ProfileReset(bool a_blDefaults) { PROFILES(Reset(a_blDefaults)); }
EDBSTS CDatabase::ProfileRestoreInstalledProfiles(bool a_blShared) { PROFILES(RestoreInstalledProfiles(a_blShared)); }
EDBSTS CDatabase::ProfileUpdateShare(EDBID a_edbid) { PROFILES(UpdateShare(a_edbid)); }
// For this and the other members returning text, the lock covers the making of the text but not
// the caller's use of it.
const char* CDatabase::ProfileItem(int a_iDepth) { PROFILES(ProfileItem(a_iDepth)); }
const char* CDatabase::ProfileReportProfileList() { PROFILES(ReportProfileList()); }
const char* CDatabase::ProfileReportProfileItem(int a_iDepth) { PROFILES(ReportProfileItem(a_iDepth)); }
const char* CDatabase::ProfileReportDataFile(const char* a_szId) { PROFILES(ReportDataFile(a_szId)); }
const char* CDatabase::ProfileGetUserProfileDirectory() { PROFILES(GetUserProfileDirectory()); }
const char* CDatabase::ProfileGetUserProfileGraphicsDirectory() { PROFILES(GetUserProfileGraphicsDirectory()); }
const char* CDatabase::ProfileGetInstalledProfileGraphicsDirectory() {
  PROFILES(GetInstalledProfileGraphicsDirectory());
}
const char* CDatabase::ProfileGetCurrentProfileDirectory() { PROFILES(GetCurrentProfileDirectory()); }
void CDatabase::ProfileFree() { PROFILES(Free()); }
EDBSTS CDatabase::FilterProfilesByType(const char* a_szType) { PROFILES(FilterProfilesByType(a_szType)); }

// The sorter members go straight to the sorter and, unlike the configuration and profile ones,
// take no database lock here.
const char* CDatabase::SorterGetXml(int a_iMask, bool a_blFlag) {
  CDbSorter* sorter = m_pdatabasebody->pdbsorter;
  // Compared as a whole value, not as a bit: only exactly this mask selects the barcode feature. A
  // mask that combines it with other groups gets everything, like any other mask.
  if (a_iMask == DB_GROUP_SORTBARCODE)
    return sorter->Get(DB_SORTER_FEATURE_BARCODE, DB_SORTER_DATATYPE_CURRENT, a_blFlag);
  return sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, a_blFlag);
}

const char* CDatabase::SorterGetSavedXml(int a_iMask) { return m_pdatabasebody->pdbsorter->GetSaved(a_iMask); }

// Null for the text means clear, and a_blAlsoProfile plays no part then. The result is true only
// if the sorter reported success for the current data.
bool CDatabase::SorterSetXml(int a_iMask, const char* a_szXml, bool a_blAlsoProfile) {
  CDbSorter* sorter = m_pdatabasebody->pdbsorter;
  if (!a_szXml) {
    EDBSTS sts = sorter->Clear(a_iMask);
    if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "Error clearing Sorter data...%d", (int)sts);
    return sts == DB_STS_SUCCESS;
  }
  EDBSTS sts = sorter->Set(a_iMask, DB_SORTER_DATATYPE_CURRENT, a_szXml);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Error setting Sorter data from Profile...%d", (int)sts);
    return false;
  }
  // Written only after the current data was accepted, so a refused text never reaches the profile
  // copy. The return value speaks for the current data alone.
  if (a_blAlsoProfile) sorter->Set(a_iMask, DB_SORTER_DATATYPE_PROFILE, a_szXml);
  return true;
}

// Makes the same Clear call as SorterSetXml with a null text; only the logged message differs.
bool CDatabase::SorterResetXml(int a_iMask) {
  EDBSTS sts = m_pdatabasebody->pdbsorter->Clear(a_iMask);
  if (sts == DB_STS_SUCCESS) return true;
  OSLOG(OS_LOG_ERROR, "Error Resetting Current Sorter data from Defaults...%d", (int)sts);
  return false;
}

EDBSTS CDatabase::SorterSaveProfile() { return m_pdatabasebody->pdbsorter->SaveProfile(); }
bool CDatabase::SorterIsProfileModified() { return m_pdatabasebody->pdbsorter->IsProfileModified(); }
bool CDatabase::SorterHasOpenEdit() { return m_pdatabasebody->pdbsorter->HasOpenEdit(); }

namespace {

// These four adapters are plain functions, so their addresses fit a table of function pointers.
// They take the target as an int and cast it back to the enumeration. Without a database the
// answer is false, and otherwise the call goes through the locking forwarder.
bool QueryExists(CDatabase* a_pdatabase, const char* a_szKey, int a_iTarget) {
  return a_pdatabase && a_pdatabase->ConfigExists(a_szKey, (EDBCONFIGTARGET)a_iTarget);
}
bool QueryEnumExists(CDatabase* a_pdatabase, const char* a_szKey, const char* a_szValue, int a_iTarget) {
  return a_pdatabase && a_pdatabase->ConfigEnumExists(a_szKey, a_szValue, (EDBCONFIGTARGET)a_iTarget);
}
// Null also comes back when there is no database, so a walk over the values ends at once without a
// separate test.
const char* QueryEnumGetFirst(CDatabase* a_pdatabase, const char* a_szKey, int a_iTarget) {
  return a_pdatabase ? a_pdatabase->ConfigEnumGetFirst(a_szKey, (EDBCONFIGTARGET)a_iTarget) : nullptr;
}
// a_szPrevious is the value returned by the step before, as in ConfigEnumGetNext.
const char* QueryEnumGetNext(CDatabase* a_pdatabase, const char* a_szKey, const char* a_szPrevious, int a_iTarget) {
  return a_pdatabase ? a_pdatabase->ConfigEnumGetNext(a_szKey, a_szPrevious, (EDBCONFIGTARGET)a_iTarget) : nullptr;
}

// Filled by position, so the order must follow the members of DbModelQueries. The four signatures
// all differ, which lets the compiler catch a swap.
const DbModelQueries kModelQueries = {QueryExists, QueryEnumExists, QueryEnumGetFirst, QueryEnumGetNext};

}  // namespace

// The table is constant, lives as long as the program and is shared by all databases. It holds no
// database of its own, so the caller passes one with each query, and the pointer must not be
// freed.
const DbModelQueries* CDatabase::ModelQueries() { return &kModelQueries; }
