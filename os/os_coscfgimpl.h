// The body of the configuration store.  Private to the platform layer: the
// loader, the directory set-up and the dump work on these fields directly.
#ifndef OS_COSCFGIMPL_H
#define OS_COSCFGIMPL_H

#include "os/os_coscfg.h"
#include "os/os_cosstring.h"
#include "os/os_types.h"

#include <cstdint>

class COsFile;
class COsThread;
struct OsCfgLogDirectoryManager;

// The optional report library's entry: one task text in, one reply out.
typedef const char* (*OsCfgReportEntry)(const char* a_szTask);

// The platform's section and tag names; each table ends with a null name.
extern const OsCfgLookup s_oscfgsectionlookup[];
extern const OsCfgLookup s_oscfgtaglookup[];

// Texts shared by several messages of the layer.
#ifndef OSLOGTXT_NULL_IMPL_PTR
#define OSLOGTXT_NULL_IMPL_PTR "null impl..."
#endif
#ifndef OSLOGTXT_ALLOC_FAILED
#define OSLOGTXT_ALLOC_FAILED "allocation failed..."
#endif

// The process-wide INI cache shared by every configuration object: eight
// files, guarded by one spin lock that is not recursive.
class COsCfgProfileCache {
 public:
  static EOSSTS Get(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szValue,
                    unsigned long a_u32Size, bool a_blLock);
  static EOSSTS Set(const char* a_szFile, const char* a_szSection, const char* a_szKey, const char* a_szValue);
  static EOSSTS Delete(const char* a_szFile, const char* a_szSection, const char* a_szKey);
  static EOSSTS Flush(const char* a_szFile);
  // Empties the cache without writing anything and frees its lock (the
  // services stop).
  static void Clear();
};

// Copies a text cut to the buffer (null copies as empty): the texts of the
// body are defined as cut, where COsString::SStrCpy refuses what does not fit.
inline void OsCfgCopyCut(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  COsString::SStrPrintf(a_szDst, a_u32Size, "%s", a_szSrc ? a_szSrc : "");
}
// The same into a path text of the body (512 bytes).
inline void OsCfgCopyPath(char* a_szDst, const char* a_szSrc) { OsCfgCopyCut(a_szDst, OS_PATH_SIZE, a_szSrc); }

// Whether a variable's or setting's name says that it holds a secret
// (password, PIN, key, token, credential...): such values are never dumped.
bool OsCfgIsSecretName(const char* a_szName);

class COsCfgImpl {
 public:
  // A zero-filled body for a unique name and an entity; nothing is loaded.
  COsCfgImpl(const char* a_szUniqueName, EOSCFGENTITY a_eEntity);
  ~COsCfgImpl();
  COsCfgImpl(const COsCfgImpl&) = delete;
  COsCfgImpl& operator=(const COsCfgImpl&) = delete;

  const char* Get(unsigned int a_u32Section, unsigned int a_u32Tag);
  EOSSTS Set(unsigned int a_u32Section, unsigned int a_u32Tag, const char* a_szValue);
  const char* Get(const char* a_szSection, const char* a_szTag);

  // What the constructor of the handle stores before it loads.
  void SetStartValues(bool a_blForceSetAccess, const char* a_szProgramPath, const OsCfgVersion* a_pversion);
  void ReadCallerTables(const char* a_szArguments);
  void WriteDebugDefaults();

  // Loading: system information and brand, the directory set-up, the coded
  // defaults, const.ini, then the values known only at run time.
  void Load();
  EOSSTS LoadFile(char* a_szFileData);
  // With a null log-root buffer the full form on this body (texts, tags,
  // folders); otherwise the query form, which fills the buffers given.
  EOSSTS SetDirectories(char* a_szLogRoot, unsigned long a_u32LogRootSize, char* a_szModel,
                        unsigned long a_u32ModelSize, char* a_szCompany, unsigned long a_u32CompanySize,
                        char* a_szRootPath, unsigned long a_u32RootPathSize);
  // The two halves of the full form: working out every text and tag, and
  // creating the folders that must exist.
  EOSSTS ComputeDirectories();
  void CreateDirectories();
  // The module the layout is worked out for; empty means this module.
  void SetModulePath(const char* a_szModulePath);
  void ClearValues();
  void SetDefaults();
  // The text that SANETWAIN_VERSION gives (cleared by the services stop).
  static void ClearSaneTwainVersion();
  // The configuration dump of this body into a folder (null: LogDirectory).
  EOSSTS Dump(const char* a_szFolder);
  // The log-directory manager of a top-most process: one pass on its own
  // thread, halted and waited for by the stop.
  void StartLogDirectoryManager();
  void StopLogDirectoryManager();
  // The manager thread's procedure (argument: its OsCfgLogDirectoryManager).
  static void* ManageLogDirectoriesLaunchpad(void* a_pvThread);
  // One pass over the log folders beside a run's log folder: takes the
  // run's lock (the open "log.lock", which goes to *a_pposfileRunLock and
  // is removed when that object is deleted), keeps the newest groups of
  // runs and every folder another process holds, removes the rest.  Ends
  // early once the thread's command is no longer "none".
  static void ManageLogDirectories(const char* a_szLogDirectory, long a_lLogBackup, COsThread* a_posthread,
                                   COsFile** a_pposfileRunLock);

  // Lookups by name, first match wins, case ignored; false when absent.
  bool FindCallerSection(const char* a_szName, unsigned int* a_pu32Id) const;
  bool FindCallerTag(const char* a_szName, unsigned int* a_pu32Id) const;
  static bool FindPlatformSection(const char* a_szName, unsigned int* a_pu32Id);
  static bool FindPlatformTag(const char* a_szName, unsigned int* a_pu32Id);
  bool HasCallerData() const { return m_pszCallerData != nullptr; }

  const OsCfgEnv* GetEnvList();
  void FreeEnvList();

  // The brand record: from VSQ_COMPANYNAMESHORT, or from the BRAND resource.
  void GetBrand();
  // Takes the brand fields from a BRAND text.
  void ApplyBrand(const char* a_szBrandXml);
  // A version field as a number: automatic base, except that the record's
  // two-digit fields ("09") are decimal, not octal.
  static long VersionFieldNumber(const char* a_szText);
  // Each non-empty line of a text, indented as GetBrandXml does it.
  static void IndentLines(const char* a_szText, unsigned int a_u32Indent, char* a_szOut, unsigned long a_u32Size);
  // The TLS level a const.ini text asks for (1 when it says nothing).
  static int TlsSecurityLevelFromText(const char* a_szText);

  // System information, one record per process (cleared by the services stop).
  static void LoadSystemInfo();
  static void LoadMemoryInfo();
  static void ClearSystemInfo();
  static const char* SystemOsName();
  // The kernel release as eight digits: 5.15.0-91-generic gives 05150000.
  static void KernelVersionText(const char* a_szRelease, char* a_szText, unsigned long a_u32Size);
  // The distribution a release file names: its code, and its name in
  // a_szName (left as it is for the kinds that keep the name LINUX).
  static uint32_t DistributionFromRelease(const char* a_szFile, const char* a_szText, char* a_szName,
                                          unsigned long a_u32Size);

  // The value table, by section and tag; row 0 and column 0 are unused.
  const char* m_aszValue[OS_CFGSECTION_COUNT + 1][OS_CFGTAG_COUNT + 1] = {};

  // The directory and file texts, in the order the dump prints them.
  char m_szSystemDirectory[OS_PATH_SIZE] = {};
  char m_szHomeDirectory[OS_PATH_SIZE] = {};
  char m_szLibraryPath[OS_PATH_SIZE] = {};
  char m_szLegacyRootWriteableDirectory[OS_PATH_SIZE] = {};
  char m_szLegacyRootCommonDirectory[OS_PATH_SIZE] = {};
  char m_szUsersDirectory[OS_PATH_SIZE] = {};
  char m_szLegacyUserRootDirectory[OS_PATH_SIZE] = {};
  char m_szLegacyCommonDirectory[OS_PATH_SIZE] = {};
  char m_szLegacyDeviceDirectory[OS_PATH_SIZE] = {};
  char m_szLegacyUserDirectory[OS_PATH_SIZE] = {};
  char m_szSharedRootWriteableDirectory[OS_PATH_SIZE] = {};
  char m_szSharedRootCommonDirectory[OS_PATH_SIZE] = {};
  char m_szSharedUserRootDirectory[OS_PATH_SIZE] = {};
  char m_szSharedCommonDirectory[OS_PATH_SIZE] = {};
  char m_szSharedDeviceDirectory[OS_PATH_SIZE] = {};
  char m_szSharedUserDirectory[OS_PATH_SIZE] = {};
  char m_szRootWriteableDirectory[OS_PATH_SIZE] = {};
  char m_szRootCommonDirectory[OS_PATH_SIZE] = {};
  char m_szUserRootDirectory[OS_PATH_SIZE] = {};
  char m_szCommonDirectory[OS_PATH_SIZE] = {};
  char m_szUserDirectory[OS_PATH_SIZE] = {};
  char m_szDriverDirectory[OS_PATH_SIZE] = {};
  char m_szLogDirectory[OS_PATH_SIZE] = {};
  char m_szFwDirectory[OS_PATH_SIZE] = {};
  char m_szZibroDirectory[OS_PATH_SIZE] = {};
  char m_szUiDirectory[OS_PATH_SIZE] = {};
  char m_szTmpDirectory[OS_PATH_SIZE] = {};
  char m_szSimulatorFilename[OS_PATH_SIZE] = {};
  char m_szConfigFilenameConstIni[OS_PATH_SIZE] = {};
  char m_szConfigFilename[OS_PATH_SIZE] = {};
  char m_szSharedConfigFilenameConstIni[OS_PATH_SIZE] = {};
  char m_szSharedConfigFilename[OS_PATH_SIZE] = {};
  char m_szLogFilename[OS_PATH_SIZE] = {};
  char m_szGuiFilename[OS_PATH_SIZE] = {};
  char m_szDesktopDirectory[OS_PATH_SIZE] = {};
  char m_szSharedDesktopDirectory[OS_PATH_SIZE] = {};
  char m_szMultimediaDirectory[OS_PATH_SIZE] = {};
  char m_szVirtualizedDirectory[OS_PATH_SIZE] = {};
  char m_szLocalLowDirectory[OS_PATH_SIZE] = {};
  char m_szApplication[OS_PATH_SIZE] = {};

  // The module path given for the set-up; empty for this module.
  char m_szModulePath[OS_PATH_SIZE] = {};
  // The override root found by the set-up (empty without one).
  char m_szOverrideRoot[OS_PATH_SIZE] = {};

  char m_szFudge[128] = {};
  char m_szRootDirectory[OS_PATH_SIZE] = {};
  char m_szModelDirectory[OS_PATH_SIZE] = {};
  char m_szModelDirectoryReal[OS_PATH_SIZE] = {};
  char m_szProgramFileName[OS_PATH_SIZE] = {};
  const char* m_szLibraryName = nullptr;
  char m_szLogTimeStamp[OS_PATH_SIZE] = {};
  char m_szLoginName[256] = {};
  char m_szTmp[OS_PATH_SIZE] = {};
  char m_szFileData[65536] = {};
  char m_szUnitsBehavior[10] = {};
  bool m_blForceSetAccess = false;

  // Default texts of Debug, DebugFilter, DebugDisplayLength, the two monitor
  // time-outs and the user-interface time-out.
  char m_szLogDebug[16] = {};
  char m_szLogFilter[128] = {};
  char m_szDebugDisplayLength[16] = {};
  char m_szForceSocketMonitorTimeout[16] = {};
  char m_szForceUsbMonitorTimeout[16] = {};
  char m_szUiTimeout[16] = {};

  // Brand texts, pointed at by the Brand section's tags of the same names.
  char m_szCompanyName[128] = {};
  char m_szCompanyNameShort[128] = {};
  char m_szCopyright[512] = {};
  char m_szProductFamily[128] = {};
  char m_szProductName[128] = {};
  char m_szUrlCompany[512] = {};
  char m_szUrlSupport[512] = {};
  char m_szUrlSupportModel[512] = {};
  char m_szMacMfgIdentity[512] = {};
  char m_szServiceName[128] = {};

  // The run's lock on "log.lock", handed over by the manager once its pass
  // has ended; deleting it closes and removes the file.
  COsFile* m_posfileManageLogDirectories = nullptr;
  EOSCFGENTITY m_eoscfgentity = OS_CFG_ENTITY_NONE;
  // Result of creating LogDirectory; 262 until the first attempt.
  EOSSTS m_eososstsCreateLogDirectory = OS_STS_NOT_ATTEMPTED;

  // The caller's tables: counts are rows + 1 (0 and 0 without tables).
  uint32_t m_u32CallerSectionCount = 0;
  uint32_t m_u32CallerTagCount = 0;
  const OsCfgLookup* m_poscfglookupCallerSection = nullptr;
  const OsCfgLookup* m_poscfglookupCallerTag = nullptr;
  const char** m_pszCallerData = nullptr;

  OsCfgEnv* m_posenvList = nullptr;
  char* m_szEnvText = nullptr;

  OsCfgVersion m_oscfgversion = {};

  // The report library, loaded by absolute path.
  COsFile* m_posfileReportLibrary = nullptr;
  char* m_szReport = nullptr;
  OsCfgReportEntry m_pfnReportEntry = nullptr;

  // const.ini changed the major or minor version number.
  bool m_blVersionOverridden = false;
  char m_szBrand[2048] = {};
  COsThread* m_posthreadManageLogDirectories = nullptr;
  // What the manager's thread works on, while it runs.
  OsCfgLogDirectoryManager* m_plogdirectorymanager = nullptr;

 private:
  void ReleaseReportLibrary();
};

#endif
