// The settings database: owns the setting dictionary, the labels, the
// component versions, the model configuration, the profile list, the
// sorter, the reply task and the device-component mailbox and the records
// its neighbours share through it, builds the
// catalogue of setting objects into the process-wide datum table, and runs
// the passes that apply the model's rules after a change.
//
// One recursive lock serialises the host thread, the GUI dispatcher, the
// scan thread and device callbacks: every pass takes it, and callers that
// store a value take it (Lock/Unlock, or DbLock) around the store and its
// rule pass so that two stores never interleave.
#ifndef DB_CDATABASE_H
#define DB_CDATABASE_H

#include "db/db_cdbconfig.h"
#include "db/db_cdblookup.h"
#include "db/db_cdbsorter.h"
#include "db/db_dbrecords.h"
#include "db/db_def.h"
#include "os/os_types.h"

class CDbDatum;
class CDbVersion;
struct DbModelQueries;
class CDbEnum;
class CDbRange;
class CDbNotify;
class CDbMakeXml;
class CDbProfileList;
class COsXmlTask;
struct DatabaseBody;

enum EDBSCANSOURCE : unsigned int {
  DB_SCANSOURCE_UNKNOWN = 1,
};

enum EDBLOADMETHOD : unsigned int {
  DB_LOADMETHOD_RESOURCE = 1,
};

// A window and camera bin in one number, 0 to 43: window * 4 + bin - 2.
typedef int EDBID_WINDOWBIN;
typedef int EDBID_WINDOW;

// The document-type override a host override document names.
struct DbOverride {
  unsigned int u32DocumentType;
  unsigned int u32Ecdo;
  unsigned int u32EcdoCustom;
};

class CDatabase {
 public:
  CDatabase();
  ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Whether every member was made: a database that was not must be
  // deleted unused.
  bool IsConstructed();

  EDBSTS Load(unsigned int a_edbapi, EDBLOADMETHOD a_edbloadmethod, const char* a_szLoader, bool a_blFlag);
  EDBSTS LoadLookup(EDBAPI a_edbapi, EDBLOADMETHOD a_edbloadmethod, const char* a_szLoader);

  // The lock.
  void Lock();
  void Unlock();

  // Accessors.
  CDbConfig* GetDbConfig();
  CDbSorter* GetDbSorter();
  CDbNotify* GetDbNotify();
  CDbMakeXml* GetDbMakeXml();
  CDbVersion* GetDbVersion();
  COsXmlTask* GetXmlTask();
  int GetWindowMax();
  const char* GetModelName(EDBID_FIRMWARE a_edbidfirmware);
  const char* GetWire(EDBID_FIRMWARE a_edbidfirmware);
  EDBSTS SetModelName(EDBID_FIRMWARE a_edbidfirmware, const char* a_szName);
  EDBSTS SetWire(EDBID_FIRMWARE a_edbidfirmware, const char* a_szWire);
  void SetEdbidFirmwareForceDownload(EDBID_FIRMWARE a_edbidfirmware);
  EDBID_FIRMWARE GetEdbidFirmwareForceDownload();
  void SetScanSource(EDBSCANSOURCE a_edbscansource);
  EDBSCANSOURCE GetScanSource();
  void SetCopyImages(int a_iCopyImages);
  DbOverride* GetOverride();
  DbEcdoCustomSettings* GetEcdoCustomSettings();
  DbColorTableHeader* DeviceGetColorTableHeader();
  DbEcdoHeader* DeviceGetEcdoHeader();
  DbEcdoCustomHeader* DeviceGetEcdoCustomHeader();
  // The debug and simulation texts the interface-open handlers write and
  // the device layer reads.
  DbDebug* GetDebug();
  DbSimulation* GetSimulation();
  EDBSTS SetEncryptionProfile(const char* a_szName);
  const char* GetEncryptionProfile();
  bool GetSetAlwaysStores();
  unsigned int SorterGetMaxBufferSize();

  // Reply task and mailbox.
  void CreateTaskReportStatus(const char* a_szStatus, COsXmlTask* a_posxmltask, bool a_blFinalize);
  void SetTaskId(int a_iTaskId);
  int GetTaskId();
  void SetReplyId(int a_iReplyId);
  int GetReplyId();
  EDBSTS SetData(const char* a_szText, bool a_blSlot);
  const char* GetData(bool a_blSlot);

  // State and passes.
  void SetDbState(int a_edbstate);
  void ClearDbState(int a_edbstate);
  unsigned int TestDbState(int a_edbstate);
  void FixCurrentAll(CDbDatum* a_pdbdatum);
  void FixAccessAll();
  void FixDefaultReset(CDbDatum* a_pdbdatum);
  void Remember(CDbDatum* a_pdbdatum);
  void RememberAll();
  void RestoreAll();
  void NotifySet(unsigned int a_edbnotify, CDbDatum* a_pdbdatum);
  void NotifyReset(unsigned int a_edbnotify, CDbDatum* a_pdbdatum);
  void NotifyResetAll();
  void NotifyResetProfiles();
  CDbDatum* NotifyGet(unsigned int a_edbnotify, EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, EDBID a_edbid);
  CDbDatum* NotifyGetFirst(unsigned int a_edbnotify);
  CDbDatum* NotifyGetNext(unsigned int a_edbnotify, CDbDatum* a_pdbdatum);
  unsigned int NotifyGetImagesCount();
  unsigned int NotifyGetSidesCount();
  void CompareProfileContainer(CDbDatum* a_pdbdatum);

  // Finding settings.
  CDbDatum* FindDirect(EDBBIN a_edbbin, EDBID a_edbid);
  CDbDatum* FindInWindowBin(EDBID_WINDOWBIN a_edbidwindowbin, EDBID a_edbid);
  CDbDatum* FindInWindowBin(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, EDBID a_edbid);
  bool IsIdSupported(EDBID a_edbid);
  bool IsIdSupportedAndNotHidden(EDBID a_edbid);
  bool IsIdColor(EDBID a_edbid);
  bool IsIdBitonal(EDBID a_edbid);
  int GetId(CDbDatum* a_pdbdatum);
  int GetBin(CDbDatum* a_pdbdatum);
  int GetDataType(CDbDatum* a_pdbdatum);
  int GetContainerType(CDbDatum* a_pdbdatum);
  const char* GetName(CDbDatum* a_pdbdatum);

  // Value lists and bounds of the window-0 object.
  int EnumGetCurrentItemCount(CDbDatum* a_pdbdatum);
  int EnumGetCurrentItem(CDbDatum* a_pdbdatum, int a_iIndex);
  int EnumGetItemCount(CDbDatum* a_pdbdatum);
  int EnumGetItem(CDbDatum* a_pdbdatum, int a_iIndex);
  bool EnumHasCurrentItem(CDbDatum* a_pdbdatum, int a_iValue);
  EOSSTS EnumAddItem(CDbDatum* a_pdbdatum, int a_iValue);
  EOSSTS EnumDeleteItem(CDbDatum* a_pdbdatum, int a_iValue);
  EOSSTS EnumDeleteAllItems(CDbDatum* a_pdbdatum);
  int EnumGetDefaultItemCount(CDbDatum* a_pdbdatum);
  int EnumGetDefaultItem(CDbDatum* a_pdbdatum, int a_iIndex);
  bool EnumHasDefaultItem(CDbDatum* a_pdbdatum, int a_iValue);
  EOSSTS EnumAddDefaultItem(CDbDatum* a_pdbdatum, int a_iValue);
  EOSSTS EnumDeleteDefaultItem(CDbDatum* a_pdbdatum, int a_iValue);
  EOSSTS EnumDeleteAllDefaultItems(CDbDatum* a_pdbdatum);
  bool EnumIsSelectionList(CDbDatum* a_pdbdatum);
  bool EnumMatchAcrossBins(CDbDatum* a_pdbdatum);
  int RangeGetCurrentMin(CDbDatum* a_pdbdatum);
  int RangeGetCurrentMax(CDbDatum* a_pdbdatum);
  int RangeGetCurrentStep(CDbDatum* a_pdbdatum);
  int RangeGetDefaultMin(CDbDatum* a_pdbdatum);
  int RangeGetDefaultMax(CDbDatum* a_pdbdatum);
  int RangeGetDefaultStep(CDbDatum* a_pdbdatum);
  bool RangeMatchAcrossBins(CDbDatum* a_pdbdatum);
  DbLookup2* LookupGet(CDbDatum* a_pdbdatum);
  unsigned long StringGetMaxLength(CDbDatum* a_pdbdatum);

  // Bins, windows and words.
  static EDBBIN GetBinSameSide(EDBBIN a_edbbin);
  static EDBBIN GetBinOtherSide(EDBBIN a_edbbin);
  static EDBBIN GetBinOppositeImageSide(EDBBIN a_edbbin);
  static EDBBIN GetBinFromWindowBin(EDBID_WINDOWBIN a_edbidwindowbin);
  static EDBID_WINDOWBIN ComposeWindowBin(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin);
  static void DecomposeWindowBin(EDBID_WINDOWBIN a_edbidwindowbin, EDBID_WINDOW* a_pedbidwindow, EDBBIN* a_pedbbin);
  static const char* GetContextTag(EDBBIN a_edbbin);
  static const char* GetAccessTag(EDBACCESS a_edbaccess);
  static bool IsCroppingBoxAllow(int a_edbidcroppingmode);
  static int GetDefaultSupportedSizes();

  // The model configuration.
  bool ConfigExists(const char* a_szKey, EDBCONFIGTARGET a_etarget);
  const char* ConfigGetString(const char* a_szKey, EDBCONFIGTARGET a_etarget);
  long ConfigGetNumber(const char* a_szKey, EDBCONFIGTARGET a_etarget);
  void ConfigSetString(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget);
  void ConfigSetNumber(const char* a_szKey, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget);
  void ConfigAdd(const char* a_szKey, EDBCONFIGTARGET a_etarget);
  void ConfigDelete(const char* a_szKey, EDBCONFIGTARGET a_etarget);
  long ConfigRangeGetMin(const char* a_szKey, EDBCONFIGTARGET a_etarget);
  long ConfigRangeGetMax(const char* a_szKey, EDBCONFIGTARGET a_etarget);
  void ConfigRangeSetMin(const char* a_szKey, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget);
  void ConfigRangeSetMax(const char* a_szKey, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget);
  const char* ConfigEnumGetFirst(const char* a_szKey, EDBCONFIGTARGET a_etarget);
  const char* ConfigEnumGetNext(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget);
  bool ConfigEnumExists(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget);
  void ConfigEnumAdd(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget);
  void ConfigEnumDelete(const char* a_szKey, const char* a_szValue, EDBCONFIGTARGET a_etarget);
  const char* ConfigUseLanguage(bool a_blDevice, EDBID_FIRMWARE a_edbidfirmware);
  bool ConfigProcessReportInquiry(const char* a_szXml, CDev* a_pdev);
  bool ConfigProcessReportInquiryXml(const char* a_szPrefix, const char* a_szXml, EDBID_FIRMWARE a_edbidfirmware);
  bool ConfigLoadReportInquiry(const char* a_szXml, unsigned int a_u32Length, bool a_blInterfaceOpen,
                               bool a_blComponent, EDBID_FIRMWARE a_edbidfirmware);
  void ConfigDump();

  // The setting dictionary and the labels.
  DbLookup2* LookupEdbid(EDBID a_edbid);
  DbLookup2* LookupLexicon(const char* a_szLexicon);
  DbLookup2* LookupDriverLexicon(const char* a_szDriverLexicon);
  DbLookupEnum* LookupDbEnum(DbLookup2* a_pdblookup2, int a_iValue);
  DbLookupEnum* LookupDbEnumIndex(DbLookup2* a_pdblookup2, int a_iIndex);
  DbLookupEnum* LookupLexiconEnum(const DbLookup2* a_pdblookup2, const char* a_szLexicon);
  void LookupDump(const char* a_szName);
  const char* LabelGet(const char* a_szLabelId, const char* a_szFallback, int a_iIndex);
  EOSSTS UpdateLabels();

  // The profile list.
  EDBSTS ProfileSetCurrent(const char* a_szName);
  EDBSTS ProfileSetCurrent(const char* a_szGroup, const char* a_szFile, unsigned int a_u32Size);
  EDBSTS ProfileCreate(const char* a_szName, const char* a_szSecond);
  EDBSTS ProfileDelete(const char* a_szName);
  EDBSTS ProfileRename(const char* a_szText, const char* a_szGraphic);
  EDBSTS ProfileImport(const char* a_szFile, bool a_blFlag, const char* a_szText);
  EDBSTS ProfileExport(const char* a_szFile);
  EDBSTS ProfileReset(bool a_blDefaults);
  EDBSTS ProfileRestoreInstalledProfiles(bool a_blShared);
  EDBSTS ProfileUpdateShare(EDBID a_edbid);
  const char* ProfileItem(int a_iDepth);
  const char* ProfileReportProfileList();
  const char* ProfileReportProfileItem(int a_iDepth);
  const char* ProfileReportDataFile(const char* a_szId);
  const char* ProfileGetUserProfileDirectory();
  const char* ProfileGetUserProfileGraphicsDirectory();
  const char* ProfileGetInstalledProfileGraphicsDirectory();
  const char* ProfileGetCurrentProfileDirectory();
  void ProfileFree();
  EDBSTS FilterProfilesByType(const char* a_szType);

  // The sorter.
  const char* SorterGetXml(int a_iMask, bool a_blFlag);
  bool SorterSetXml(int a_iMask, const char* a_szXml, bool a_blAlsoProfile);
  bool SorterResetXml(int a_iMask);
  void SorterSaveProfile();
  bool SorterIsProfileModified();

  // The catalogue of setting objects.
  void NewMachine();
  void NewCamera();
  void NewWindow();
  void DeleteMachine();
  void DeleteCamera();
  void DeleteWindow();

 private:
  bool Build();
  // An entry of the colour-table or dropout list, for the label loader.
  static const char* DeviceListEntry(int a_edblabellist, int a_iIndex, unsigned int* a_pu32Value);
  void MakeBookends(EDBID a_edbid, const char* a_szName, CDbDatum** a_apdbdatum);
  void DeleteBookends(CDbDatum** a_apdbdatum);
  CDbEnum* Window0Enum(CDbDatum* a_pdbdatum, bool a_blTested);
  CDbRange* Window0Range(CDbDatum* a_pdbdatum, const char* a_szNullMessage);
  // What the setting objects ask about the model, answered from the store.
  static const DbModelQueries* ModelQueries();

  DatabaseBody* m_pdatabasebody;
};

// Holds the database's lock for a scope.
class DbLock {
 public:
  explicit DbLock(CDatabase* a_pdatabase) : m_pdatabase(a_pdatabase) { m_pdatabase->Lock(); }
  ~DbLock() { m_pdatabase->Unlock(); }
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;

 private:
  CDatabase* m_pdatabase;
};

#endif
