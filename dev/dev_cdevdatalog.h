// What is known about one half of a scanner, gathered from the database,
// the device, the installed files and the device's data directory, and
// composed into one text in one of five layouts: the "about" and "info"
// logs, the general XML log, one device of the device list and the
// device.xml document.  Also the accumulators file accumulators.xml.  The
// operations are static and work on a LogInfo record the caller allocates,
// gathers once, reads and frees.
#ifndef DEV_CDEVDATALOG_H
#define DEV_CDEVDATALOG_H

#include "db/db_cdbconfig.h"
#include "os/os_types.h"

class CDatabase;
class CDev;
class COsFile;

enum EGLI_TYPE : unsigned int {
  GLI_TYPE_ABOUT = 0,
  GLI_TYPE_INFO = 1,
  GLI_TYPE_GENERALXML = 2,
  GLI_TYPE_DEVICELIST = 3,
  GLI_TYPE_DEVICEXML = 4,
};

// The version slots of a half, in order.
enum ELOGINFOVERSION : int {
  LOGINFO_VERSION_TWAIN = 0,
  LOGINFO_VERSION_DRIVER,
  LOGINFO_VERSION_GUI,
  LOGINFO_VERSION_ZIBRO,
  LOGINFO_VERSION_DEVICE,
  LOGINFO_VERSION_DEVICEMANAGER,
  LOGINFO_VERSION_FIRMWARE,
  LOGINFO_VERSION_ASSISTANT,
  LOGINFO_VERSION_DRIVERQUORIN,
  LOGINFO_VERSION_WIA,
  LOGINFO_VERSION_WIABRIDGE,
  LOGINFO_VERSION_QUORIN,
  LOGINFO_VERSION_OSRUNNER,
  LOGINFO_VERSION_ROZU,
  LOGINFO_VERSION_COUNT
};

const unsigned long LOGINFO_SHORT_SIZE = 33;
// A serial number whole, as long as a device folder's name may be: the
// device list and device.xml name the device, never a piece of its serial
// number that another device's may begin with too.
const unsigned long LOGINFO_SERIAL_SIZE = 128;
const unsigned long LOGINFO_TEXT_SIZE = 65535;

struct LogInfoScanner {
  char szDialogName[256];
  char szCdVersion[LOGINFO_SHORT_SIZE];
  char szModel[256];
  char szConnection[LOGINFO_SHORT_SIZE];
  char szSerialNumber[LOGINFO_SERIAL_SIZE];
  char aszVersion[LOGINFO_VERSION_COUNT][LOGINFO_SHORT_SIZE];
};

// A meter of -1 is unknown.
struct LogInfo {
  char szText[LOGINFO_TEXT_SIZE];
  // [0] the feeder (the scanner itself without a flatbed), [1] the
  // flatbed, [2] always empty.
  LogInfoScanner ascanner[3];
  char szCdName[512];
  char szCdVersion[66];
  bool blSimplex;
  bool blPrinter;
  bool blFlatbed;
  char szFlatbedName[256];
  bool blBackgroundWhite;
  bool blBackgroundRearWhite;
  char szTimeDate[24];
  long long i64MeterPower;
  long long i64MeterTransport;
  long long i64MeterTray;
  long long i64MeterRearExit;
  long long i64MeterLampFront;
  long long i64MeterLampRear;
  char szMeterFirstScan[24];
  long long i64MeterPageCount;
  long long i64MultifeedCount;
  long long i64PatchCountFront;
  long long i64PatchCountRear;
  long long i64AccumulatorMultifeed;
  long long i64AccumulatorPaperJam;
  long long i64AccumulatorOtherError;
  bool blMetersChanged;
  unsigned int u32Type;  // EGLI_TYPE
  unsigned int u32Half;  // EDBID_FIRMWARE
  bool blAdf;
  CDatabase* pdatabase;
  CDev* pdev;
  int iLabelColumn;
  const char* szVersionSuffix;
  int iVersionColumn;
  char szWork[512];
  char szPath[512];
  char szFlatbedModelDir[512];
  char* pszDeviceXml;
  int iDeviceXmlLength;
  char* pszConsumableMeters;
};

class CDevDataLog {
 public:
  // How one entry of the text is written.
  enum ELOGDATA_FORMAT : int {
    LOGDATA_FORMAT_VALUE = 0,
    LOGDATA_FORMAT_LABEL = 1,
    LOGDATA_FORMAT_COLUMN = 2,
    LOGDATA_FORMAT_VERSION = 3,
    LOGDATA_FORMAT_LINE = 4,
    LOGDATA_FORMAT_APPEND = 5,
    LOGDATA_FORMAT_BLANKLINE = 6,
  };

  static LogInfo* AllocLogInfo(CDatabase* a_pdatabase, CDev* a_pdev);
  static void FreeLogInfo(LogInfo** a_pplog);
  static void InitLogInfo(LogInfo* a_plog);
  // True when at least one meter was read from the device.
  static bool GatherInfo(LogInfo* a_plog, EGLI_TYPE a_eglitype, const char* a_szDataDirectory,
                         EDBID_FIRMWARE a_edbidfirmware);
  // The model folder name of a half; null when quiet and there is no
  // flatbed folder, or when the flatbed's folder is no plain folder name.
  static const char* GetModelDir(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase, bool a_blQuiet);
  // With a file, the accumulators file body into each file given; with
  // none, the accumulators block appended to the text.
  static void WriteAccumulators(LogInfo* a_plog, COsFile* a_posfileFirst, COsFile* a_posfileSecond);
  // The accumulators file body, exactly as it is written.
  static void FormatAccumulators(const LogInfo* a_plog, char* a_szBody, unsigned long a_u32Size);
  static void ReadAccumulators(LogInfo* a_plog, const char* a_szDirectory);

  // Composition (dev_cdevdatalog_write.cpp).
  static const char* LabelGet(LogInfo* a_plog, const char* a_szLabelId, const char* a_szFallback);
  static void StartNewLine(LogInfo* a_plog);
  static void AddEntry(LogInfo* a_plog, ELOGDATA_FORMAT a_eformat, const char* a_szValue, const char* a_szValue2,
                       const char* a_szElement, const char* a_szLabelId, const char* a_szLabelFallback);
  static void AddOneMeter(LogInfo* a_plog, const char* a_szElement, long long a_i64Value, const char* a_szElement2,
                          long long a_i64Value2, bool a_blTenths, const char* a_szLabelId, const char* a_szFallback,
                          const char* a_szLabelId2, const char* a_szFallback2);
  static void AddCd(LogInfo* a_plog);
  static void AddModelAndConnection(LogInfo* a_plog);
  static void AddAccessories(LogInfo* a_plog);
  static void AddVersions(LogInfo* a_plog);
  static void AddMeters(LogInfo* a_plog);
  static void WriteInfo(LogInfo* a_plog);

  // Gathering (dev_cdevdatalog_gather.cpp).
  static void GetModelAndConnection(LogInfo* a_plog);
  static void GetSerialNumber(LogInfo* a_plog, const char* a_szDataDirectory);
  static void GetAccessories(LogInfo* a_plog);
  static void GetVersions(LogInfo* a_plog);
  static bool GetMeters(LogInfo* a_plog);
  static bool HaveFlatbed(LogInfo* a_plog, bool a_blSeparate);
  static bool ExistsTwainFile(LogInfo* a_plog, char* a_szPath, unsigned long a_u32Size);
};

#endif
