// The settings database: owns the setting dictionary, the labels, the
// component versions, the model configuration, the profile list, the
// sorter, the reply task and the device-component mailbox and the records
// its neighbours share through it, builds the
// catalogue of setting objects into the process-wide datum table, and runs
// the passes that apply the model's rules after a change.
//
// One recursive lock serialises the host thread, the GUI dispatcher, the
// scan thread and device callbacks: every pass, every store and every read
// takes it, and callers that need several operations to see one state take
// it (Lock/Unlock, or DbLock) around them.  Only the state word, which is
// atomic, is read without it.
//
// Lock order.  The value road runs the setting classes and the device
// callbacks while it holds this lock, and the callbacks reach the device
// layer, so every thread takes the locks it needs in this order and never
// the reverse:
//   1. the interface lock of the driver (host tasks and GUI commands);
//   2. the device resource lock;
//   3. this database lock;
//   4. the device layer's own locks (its report parser, its image queues).
// A thread holding one of the device layer's own locks therefore never
// calls into the database; it releases that lock first.  The device
// configuration series (MakeXmlAll) writes each document under this lock
// and hands it to the send procedures after releasing it, so that the
// device's answers may come back into the database from other threads.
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
struct DbLookup2;
struct DbLookupEnum;
struct DbModelQueries;
class CDbEnum;
class CDbRange;
class CDbNotify;
class CDbMakeXml;
class CDbIa;
class CDbProfileList;
class DbResetMemo;
class COsXmlTask;
struct DatabaseBody;
struct DbMakeXmlSeries;

// A send procedure of the device layer: sends the device-XML task just
// finished; 0 on success, 7 when the device reports itself disconnected.
typedef EOSSTS (*DbSendProc)(void*);

enum EDBSCANSOURCE : unsigned int {
  DB_SCANSOURCE_UNKNOWN = 1,
};

enum EDBLOADMETHOD : unsigned int {
  DB_LOADMETHOD_RESOURCE = 1,
};

// Room for a model name or a wire of one device half, its end included.
const int DB_MODEL_NAME_SIZE = 32;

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
  // The device's threads store the model name and the wire of a half
  // while the host, the UI starts and the data log read them: a reader
  // gets a copy taken under the lock that guards the stores.  A half
  // outside the table (DB_STS_BADARGUMENT) or a buffer too small for the
  // text (DB_STS_BADVALUE) leaves an empty text.
  EDBSTS GetModelName(EDBID_FIRMWARE a_edbidfirmware, char* a_szName, size_t a_u64Size);
  EDBSTS GetWire(EDBID_FIRMWARE a_edbidfirmware, char* a_szWire, size_t a_u64Size);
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

  // Writes every window-0 setting, bin by bin, into a text file of the log
  // folder named after a_szName (or "VsqDbFixed") with the time of day.
  EDBSTS Dump(const char* a_szName);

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
  // The passes of the setting rules over every setting object run so far:
  // value passes, access passes and default passes.
  unsigned long long GetRulePassCount();
  // Where the last full reset of the settings began and what it left.
  DbResetMemo* GetResetMemo();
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
  // Hands each item of the current (or default) list, in order, to
  // a_pfnItem under one lock of the database, until it answers false; false
  // when it did.  Readers of a whole list use it rather than one locked
  // call per item.
  typedef bool (*EnumItemProc)(void* a_pvContext, int a_iItem);
  bool EnumVisitItems(CDbDatum* a_pdbdatum, bool a_blDefault, EnumItemProc a_pfnItem, void* a_pvContext);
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
  // ConfigExists with the store's stamp (CDbConfig::GetStamp) read in the
  // same step, for a caller that keeps the answer while the stamp holds.
  bool ConfigExistsStamped(const char* a_szKey, EDBCONFIGTARGET a_etarget, unsigned long long* a_pu64Stamp);
  unsigned long long ConfigGetStamp();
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
  void ConfigReleaseSessionInquiry(EDBID_FIRMWARE a_edbidfirmware);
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
  // The sorter's device form as a profile saves it (a new text).
  const char* SorterGetSavedXml(int a_iMask);
  bool SorterSetXml(int a_iMask, const char* a_szXml, bool a_blAlsoProfile);
  bool SorterResetXml(int a_iMask);
  EDBSTS SorterSaveProfile();
  bool SorterIsProfileModified();
  // Whether an edit of a sort-manager command is open: a load of the
  // current profile must reach the sorter to end it.
  bool SorterHasOpenEdit();

  // Settings by identifier, in the current window: the machine object when
  // the model supports it there, else the current camera bin's.
  CDbDatum* Find(EDBID a_edbid);
  CDbDatum* FindInBin(EDBBIN a_edbbin, EDBID a_edbid);
  CDbDatum* FindMachineOrBin(EDBBIN a_edbbin, EDBID a_edbid);
  // The same in a window the caller read once for a walk over many settings.
  CDbDatum* FindMachineOrBin(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, EDBID a_edbid);
  EDBID_FIRMWARE GetFirmware();
  // The window and window-bin the user works on.
  EDBID_WINDOW GetWindow();
  EDBID_WINDOW GetWindow(CDbDatum* a_pdbdatum);
  EDBID_WINDOWBIN GetWindowBin();
  int GetCameraIndex();
  int GetCameraEnable(EDBBIN a_edbbin);
  int GetNumCameraEnable();
  void SetCurrentWindowBin();
  EDBSTS DeleteCurrentWindow(EDBID_WINDOWBIN a_edbidwindowbin);
  bool NeedScanFromFlatbed(bool a_blIgnoreFlatbedModel);
  const char* GetCurrentDeviceType();
  int GetFeederLoaded();
  int GetOutputImageCountGivenPageCount(int a_iPages);
  int IsDefinedCropbox(EDBBIN a_edbbin);
  int GetAdjustedFrame(CDbDatum* a_pdbdatum);
  int GetCroppingForPreview(int a_edbidcroppingmode);
  int IsCroppingBoxAlignmentCenter(int a_edbidcroppingmode);
  void ValidateSleeveDocument();

  // Operations the setting rules share.
  void BuildDefaultEnumFromDbConfig(CDbDatum* a_pdbdatum, const char* a_szPrefix, bool a_blSkipNone);
  void FixDefaultEnumFromDbConfig(CDbDatum* a_pdbdatum, EDBCONFIGTARGET a_etarget, const char* a_szPrefix);
  EDBSTS BuildOrderedListFromDbConfig(CDbDatum* a_pdbdatum, int a_iFirst, int a_iLast, const char* a_szKey,
                                      EDBCONFIGTARGET a_etarget);
  EDBSTS TurnPrintingOnOff(EDBID a_edbid, CDbDatum* a_pdbdatum, int a_iIndexingFormat);
  static bool IsPrintStringEmpty(const char* a_szString, int a_iCount);
  static bool IsPrintStringE(const char* a_szString, int a_iCount);
  static bool IsPrintStringEF(const char* a_szString, int a_iCount);
  static int StringContains(const char* a_szString, int a_iCount, char a_cFind);
  static bool IsSameList(const long* a_plA, long a_lCountA, const long* a_plB, long a_lCountB);
  bool IsStampGraphicSizeValid(const char* a_szPath);
  void SetBarcodeSearchRegion(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, int a_iOffsetX, int a_iOffsetY,
                              int a_iWidth, int a_iHeight);
  void SetFrameAngle(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, int a_iXOffset, int a_iYOffset, int a_iWidth,
                     int a_iHeight, int a_iAngle);
  EDBSTS DeleteAllWindows();
  bool IsEcdoMultipleColor(int a_edbidecdo);
  // The label text of the last validation error of a printer string or an
  // image address; an empty label id empties it.
  void SetLastPrinterError(const char* a_szLabelId);
  void SetLastImageAddressError(const char* a_szLabelId);
  const char* GetLastPrinterError();
  const char* GetLastImageAddressError();
  EDBACCESS FixAccessEdgeFill(CDbDatum* a_pdbdatum);
  EDBSTS SetAccessMetersAndCals(CDbDatum* a_pdbdatum, const char* a_szName, bool a_blAdfOnly, const char* a_szKey,
                                const char* a_szListKey);
  EDBSTS SetAccessMeters(CDbDatum* a_pdbdatum, const char* a_szName, bool a_blAdfOnly);
  EDBSTS SetAccessDiag(CDbDatum* a_pdbdatum, const char* a_szName);

  // The value road: get callback, skip of an unchanged value, validation on
  // the window-0 object, store with its marks and set callback, rule pass.
  EDBSTS SetCurrentLong(CDbDatum* a_pdbdatum, int a_iValue, bool a_blForce);
  EDBSTS ForceCurrentLong(CDbDatum* a_pdbdatum, int a_iValue);
  EDBSTS SetCurrentLongIgnoreAccess(CDbDatum* a_pdbdatum, int a_iValue);
  EDBSTS SetWindow(EDBID_WINDOW a_edbidwindow);
  EDBSTS SetCurrentString(CDbDatum* a_pdbdatum, const char* a_szValue);
  EDBSTS ForceCurrentString(CDbDatum* a_pdbdatum, const char* a_szValue);
  EDBSTS RangeSetCurrent(CDbDatum* a_pdbdatum, int a_iValue, int a_iMin, int a_iMax, int a_iStep);
  EDBSTS RangeSetDefault(CDbDatum* a_pdbdatum, int a_iValue, int a_iMin, int a_iMax, int a_iStep);
  EDBSTS ResetCurrent(CDbDatum* a_pdbdatum);
  int GetCurrentLong(CDbDatum* a_pdbdatum);
  int GetCurrentLongNoCallback(CDbDatum* a_pdbdatum);
  int GetDefaultLong(CDbDatum* a_pdbdatum);
  int GetProfileLong(CDbDatum* a_pdbdatum);
  int GetPreviousLong(CDbDatum* a_pdbdatum);
  int GetRestoreLong(CDbDatum* a_pdbdatum);
  EDBSTS SetProfilesLong(CDbDatum* a_pdbdatum, int a_iValue);
  const char* GetCurrentString(CDbDatum* a_pdbdatum);
  const char* GetDefaultString(CDbDatum* a_pdbdatum);
  const char* GetProfilesString(CDbDatum* a_pdbdatum);
  EDBSTS UpdateProfilesString(CDbDatum* a_pdbdatum);
  // The model-load pass, and the sheet height that frames and presets keep
  // within.
  void FixDefaultAll();
  void FixRangeFromPhysicalHeightAdjust(CDbDatum* a_pdbdatum, bool a_blLowerOnly);
  void FixImagePresetFromPhysicalHeightAdjust(CDbDatum* a_pdbdatum);
  int GetHeightMax(CDbDatum* a_pdbdatum);
  EDBSTS ReloadEcdo();

  // Frame geometry.
  int IsValidFrame(int a_iXOffset, int a_iYOffset, int a_iWidth, int a_iHeight, int a_iAngle, int a_iMinWidth,
                   int a_iMinHeight, int a_iPhysicalWidth, int a_iPhysicalHeight);
  int ConvertWindowSizeFromFrame(int a_iXOffset, int a_iYOffset, int a_iWidth, int a_iHeight);
  int Convert1200FromSupportedSizes(int a_edbidsupportedsizes, bool a_blCentre, int a_iWidth, int a_iHeight,
                                    EDBID a_edbidSide);
  void ConvertLoadCustomSupportedSizes();
  int ConvertSupportedSizesFromCurrentFrame();

  // Access of one setting object; a window proxy without its own reports
  // its window-0 object's.
  EDBACCESS GetAccess(CDbDatum* a_pdbdatum);
  EDBSTS SetAccess(CDbDatum* a_pdbdatum, EDBACCESS a_edbaccess);
  unsigned int GetDeviceData(CDbDatum* a_pdbdatum);
  bool IsValueMatch(CDbDatum* a_pdbdatumA, CDbDatum* a_pdbdatumB);

  // The same by identifier, on the object Find gives.
  int GetCurrentLongFromId(EDBID a_edbid);
  int GetDefaultLongFromId(EDBID a_edbid);
  int GetRestoreLongFromId(EDBID a_edbid);
  EDBSTS SetCurrentLongFromId(EDBID a_edbid, int a_iValue, bool a_blForce);
  EDBSTS ForceCurrentLongFromId(EDBID a_edbid, int a_iValue);
  int GetCurrentLongFromIdBin(EDBID a_edbid, EDBBIN a_edbbin);
  EDBSTS SetCurrentLongFromIdBin(EDBID a_edbid, EDBBIN a_edbbin, int a_iValue);
  const char* GetCurrentStringFromId(EDBID a_edbid);
  const char* GetCurrentStringNoCallback(EDBID a_edbid);
  EDBSTS SetCurrentStringFromId(EDBID a_edbid, const char* a_szValue);
  EDBSTS ForceCurrentStringFromId(EDBID a_edbid, const char* a_szValue);
  EDBSTS ResetCurrentFromId(EDBID a_edbid);
  EDBSTS ValidateLongFromId(EDBID a_edbid, int a_iValue);
  int EnumGetCurrentItemCount(EDBID a_edbid);
  int GetContainerTypeFromId(EDBID a_edbid);
  EDBACCESS GetAccessFromId(EDBID a_edbid, EDBBIN a_edbbin);
  EDBSTS SetAccessFromId(EDBID a_edbid, EDBACCESS a_edbaccess);
  CDbDatum* FindFromName(EDBBIN a_edbbin, const char* a_szName);
  EDBSTS RegisterCallback(EDBCALLBACK a_edbcallback, EDBID a_edbid, EDBBIN a_edbbin, EOSSTS (*a_pfn)(void*),
                          void* a_pvUserData);
  void DeviceUpdateAll();
  CDbDatum* IsAnyWasModified(EDBID a_edbid);
  // Imprinter strings.  Fills four output strings of 512 characters from
  // the print template; 4 for an invalid template, format or length.
  EOSSTS ConstructPrinterStrings(char (*a_aszOut)[512], char* a_szTemplate, long a_lDelimiter, long a_lDateFormat,
                                 long a_lCounter, long a_lDigits, long a_lIndexFormat, long a_lTimeFormat,
                                 long a_lDocumentIndex, long a_lSheetIndex, const char* a_szMessage1,
                                 const char* a_szMessage2, const char* a_szMessage3, const char* a_szMessage4,
                                 const char* a_szMessage5, const char* a_szMessage6, const char* a_szAddressA,
                                 const char* a_szAddressB, const char* a_szAddressC, const char* a_szAddressD);
  // The preview text of one code into a buffer of 512 characters.
  EOSSTS ConvertPrinterSequenceToSimulation(char a_cCode, char* a_szText);
  EOSSTS UpdatePrintString(CDbDatum* a_pdbdatum, int a_iIndexingFormat);
  void FixAccessPrinterDatum(CDbDatum* a_pdbdatum, EDBID a_edbidChanged, int a_iChangedValue);
  bool IsPhysicalPrintingEnabled();
  bool IsDigitalPrintingEnabled();
  unsigned long StringGetMaxLength(EDBID a_edbid);

  // The image-address rules: null until the model-load pass makes them.
  CDbIa* GetDbIa();
  // Makes the rules, once, for a model that lists the indexing format
  // "none"; the model-load pass calls it.  False when they could not be made.
  bool MakeDbIa();

  // The device configuration series, sent through the image-processing and
  // the device library's send procedures (either may be null); 0 when all
  // was sent, 15 when the device library reported itself disconnected on
  // the machine, sorter or stamp settings, 1 for any other failure, a
  // document that is not well-formed XML included (it is not sent).  The
  // caller must not hold the database lock: the documents are sent without
  // it.
  EDBSTS MakeXmlAll(DbSendProc a_pfnZibro, DbSendProc a_pfnDevice, void* a_pvContext);
  int MakeXmlBarCodeSubCommand(COsXmlTask* a_posxmltask, char* a_szCamera);
  int MakeXmlAddArgument(COsXmlTask* a_posxmltask, EDBID a_edbid, EDBBIN a_edbbin, const char* a_szName);
  void GetPatchToggleState(EDBBIN a_edbbin, char* a_szBuffer, int a_iSize);
  bool KeepStampingPreviewImageRear();
  bool GetNeedSendWindowAdd(EDBBIN a_edbbin, EDBID_WINDOW a_edbidwindow, unsigned int a_edbdevicedata, char* a_szBuffer,
                            int a_iSize);

  // Copying across image kinds, sides and bins.
  EDBSTS CopyImageToImage(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc);
  EDBSTS CopySideToSide(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc);
  void CopyFromSrcBinToDstBin(EDBBIN a_edbbinSrc, EDBBIN a_edbbinDst);
  void CopyImagesDifferent(bool a_blForce);
  void CopySidesDifferent();
  EDBSTS FixImagesDifferent(bool a_blSuppressCopy);
  CDbDatum* GetLinkedImage(CDbDatum* a_pdbdatum);
  CDbDatum* GetLinkedSide(CDbDatum* a_pdbdatum);
  CDbDatum* GetDatumSameSide(CDbDatum* a_pdbdatum);
  CDbDatum* GetDatumOtherSide(CDbDatum* a_pdbdatum);
  bool IsCurrentOtherStreamMatch(CDbDatum* a_pdbdatum);
  bool IsCurrentOtherSideMatch(CDbDatum* a_pdbdatum);
  int IsFrontAndRearIdentical(EDBBIN a_edbbin);

  // Stamp graphics: the request names the file as the content of
  // "stampgraphicfilename".  Add copies it into the stamp folder and selects
  // it; delete removes a graphic of the folder.  1 when refused.
  EDBSTS StampGraphicAdd(const char* a_szXml);
  EDBSTS StampGraphicDelete(const char* a_szXml);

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
  // The window-0 object of a datum's id and bin, which holds its value list
  // and bounds.
  static CDbDatum* Window0(CDbDatum* a_pdbdatum);
  CDbEnum* Window0Enum(CDbDatum* a_pdbdatum, bool a_blTested);
  CDbRange* Window0Range(CDbDatum* a_pdbdatum, const char* a_szNullMessage);
  // The enumeration a list builder works on; null (logged) for a missing
  // setting, one without a dictionary record or one that is no enumeration.
  static CDbEnum* ListOwner(CDbDatum* a_pdbdatum);
  // The setting's own object of a window and bin, never the fallback object
  // the quick finder answers where the table has none; with
  // a_blSupported, only one the model supports.
  CDbDatum* OwnInWindowBin(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, EDBID a_edbid, bool a_blSupported);
  // A setting class's own operations, by its container kind.
  static EDBSTS ValidateLong(CDbDatum* a_pdbdatum, int a_iWindow, int a_iValue);
  static void FixCurrentOf(CDbDatum* a_pdbdatum);
  // The sheet height frames must keep within, in 1/1200 inch.
  int SheetHeightLimit(bool a_blProfileLoadTakesModel);
  // Validation, then store and pass, under the lock, of a value that
  // passed the checks in front of it.
  EDBSTS StoreValidated(CDbDatum* a_pdbdatum, int a_iValue, bool a_blForce, bool a_blTolerateNotModifiable);
  // The stamp folder, a path of DB_STAMP_PATH_SIZE; false (logged) without
  // a user profile directory.
  bool StampFolder(char* a_szFolder);
  void StampGraphicRelist(const char* a_szSelect);
  // The current value of a setting of a window and bin when it is there
  // and accessible, else the fallback.
  int WindowLong(int a_iWindow, EDBID a_edbid, int a_edbbin, int a_iFallback);
  // The steps of the copies.
  EDBSTS CopyEcdo(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc);
  EDBSTS CopyValue(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc, bool a_blLogFailure);
  bool CopyBinSetting(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc);
  // The steps of the device configuration series.
  void MakeXmlDatum(CDbDatum* a_pdbdatumWriter, CDbDatum* a_pdbdatumValue);
  void MakeXmlSettings(const EDBID* a_aedbid, int a_iCount, int a_edbbin);
  int MakeXmlSetConfigPasses();
  EDBSTS MakeXmlSetConfig(const DbMakeXmlSeries& a_series);
  EDBSTS MakeXmlSorter(const DbMakeXmlSeries& a_series);
  EDBSTS MakeXmlStampConfig(const DbMakeXmlSeries& a_series);
  bool MakeXmlBinInUse(const DbMakeXmlSeries& a_series, int a_iWindow, int a_edbbin);
  bool MakeXmlSkipsBin(const DbMakeXmlSeries& a_series, int a_iWindow, int a_edbbin);
  void MakeXmlCameraNames(DbMakeXmlSeries* a_pseries);
  EDBSTS MakeXmlCreateCamera(const DbMakeXmlSeries& a_series, char* a_szCamera);
  EDBSTS MakeXmlWindowAdd(const DbMakeXmlSeries& a_series, int a_iWindow, int a_edbbin, int* a_piCount);
  EDBSTS MakeXmlWindowAddDocument(const DbMakeXmlSeries& a_series, int a_iWindow, int a_edbbin);
  void MakeXmlFindRegions(COsXmlTask* a_posxmltask);
  void MakeXmlBinOrder(int* a_aiOrder);
  EDBSTS MakeXmlWindowOrder(const DbMakeXmlSeries& a_series);
  bool MakeXmlWindowOrderDocument(const DbMakeXmlSeries& a_series);
  bool MakeXmlStartingAddressValid();
  EDBSTS StoreValidatedString(CDbDatum* a_pdbdatum, const char* a_szValue, bool a_blForce);
  // Whether a text may be stored in a string setting: one that an XML
  // document may hold (logged when not).
  bool IsStorableText(CDbDatum* a_pdbdatum, const char* a_szText);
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
