// The one state record of the device layer's body for one open driver:
// links, session values, threads, driver events, the report inquiry, image
// queues, scan state and the calibration status.  Allocated zero-filled in
// one piece by the body; the device layer's sources work on it through the
// body's operations.
#ifndef DEV_CDEVIMPL_STATE_H
#define DEV_CDEVIMPL_STATE_H

#include <atomic>
#include <mutex>

#include "db/db_def.h"
#include "dev/dev_scanstatistics.h"
#include "dev/dev_types.h"
#include "dev/dev_workercalls.h"

class CDatabase;
class CDev;
class CDriver;
class CDevData;
class CDevDevice;
class CDevZibro;
class CDbMakeXml;
class CImgQueue;
class COsImage;
class COsSync;
class COsThread;
class COsUsb;
class COsXmlTask;

const int DEV_EVENT_SLOTS = 32;
const int DEV_EVENT_VALUE_SIZE = 4096;
const int DEV_LAST_ERROR_SIZE = 512;

struct DevEventSlot {
  EDEVEVENT edevevent;
  char szValue[DEV_EVENT_VALUE_SIZE];
};

const int DEV_REPORT_SIZE = 65536;
const unsigned int DEV_REPORT_INQUIRY_SIZE = 0x10000;
const int DEV_TEXT_SIZE = 512;
const int DEV_LABEL_SIZE = 64;

// The device-side and image-processing-side counters of a scan.
struct DevScanCounters {
  int iImage;
  int iPage;
  int iPageImage;
  int iPageSide;
};

// The labels of the statistics texts, fetched at scan begin.
enum EDEVLABEL { DEV_LABEL_SHEET, DEV_LABEL_PAGE, DEV_LABEL_FRONT, DEV_LABEL_BACK, DEV_LABEL_COUNT };

// What one scan shares between its begin, the scan thread and the caller
// side.  Values one thread writes and another reads are atomic.
struct DevScanState {
  EDBID_FIRMWARE edbidfirmwareScan;
  unsigned int u32PaperSource;
  std::atomic<int> iImagesRemaining;
  int iUseEndOfSheet;
  std::atomic<int> edevstsStop;
  std::atomic<bool> blStopRequest;
  std::atomic<bool> blThreadStarted;
  std::atomic<bool> blThreadEnded;
  // What every caller is told once the scan thread has ended and its
  // entries are taken: set by the thread's end before it marks itself
  // ended.
  std::atomic<int> edevstsFinal;
  // The host scan this scan belongs to (a continuation keeps its host
  // scan's), and the word a poll that arrived before it is answered: the
  // one the scan before it ended on.
  std::atomic<unsigned long long> u64HostScan;
  std::atomic<int> edevstsBefore;
  // After a stop request that lets the device end the job: until when a
  // caller waits for the device's next entry (monotonic milliseconds, 0
  // without a stop), and whether the callers gave up on the device.
  std::atomic<long long> i64StopQuietUntilMs;
  std::atomic<bool> blStopGivenUp;
  // Whether the scan thread holds an image of the device between the
  // device's answer and its entries' queueing.  The callers' giving up and
  // the thread's taking of an image are decided under the lock, so that
  // an image the thread processes reaches a caller, and one that comes
  // after the callers gave up is not processed at all.
  std::mutex mtxStopGiveUp;
  std::atomic<bool> blImageInHand;
  std::atomic<bool> blBlankDiscarded;
  std::atomic<bool> blParkedSheet;
  std::atomic<bool> blSheetImage;
  std::atomic<bool> blImagesOutput;
  // The scan thread's own object, for its waits for room in the output
  // queue; read and written by that thread alone.
  COsThread* posthreadSelf;
  // The image-processing pass queued its failure itself.
  bool blFailurePushed;
  // The status of the scan thread's latest status entry (its last one
  // ends the job); the scan thread's own.
  int iLastPushed;
  bool blToggle;
  std::atomic<bool> blPaperOnDemand;
  bool blAutoScan;
  // Blank rules by camera bin: mode, size threshold, content threshold.
  int aiBlankMode[DB_BIN_LAST];
  int aiBlankSize[DB_BIN_LAST];
  int aiBlankContent[DB_BIN_LAST];
  char aszLabel[DEV_LABEL_COUNT][DEV_LABEL_SIZE];
  bool blAppCopy;
  char szAppCopyPrefix[DEV_TEXT_SIZE];
  EOSSTS (*pfnFirstImage)(void*);
  void* pvFirstImage;
  EOSSTS (*pfnImageAvailable)(void*);
  void* pvImageAvailable;
  // Guards the scan thread pointer.
  void volatile* pvThreadLock;
  // The report buffers of the scan thread, of the image-processing outputs
  // and of the caller side.
  char szReportThread[DEV_REPORT_SIZE];
  char szZibroOutput[DEV_REPORT_SIZE];
  char szReportCaller[DEV_REPORT_SIZE];
  char szImageEnd1[DEV_REPORT_SIZE];
  char szImageEnd2[DEV_REPORT_SIZE];
};

// The diagnostic log package: one job at a time, shared by the caller's
// thread (begin, status, cancel) and the thread "SaveLogProgress" under
// the package lock.
const int DEV_PACKAGE_LOGS = 15;
struct DevLogPackage {
  EDEVSTS edevstsResult;
  bool blCancel;
  char szFile[DEV_TEXT_SIZE];
  char szText[DEV_TEXT_SIZE];
  bool blSaveImages;
  bool blScannerLocked;
  char szCollect[DEV_TEXT_SIZE];
  char szName[DEV_TEXT_SIZE];
  CDevData* pdevdata;
  CDatabase* pdatabase;
  DeviceLog* pdevicelog;
  int iLogs;
  bool blMakePackage;
  unsigned int u32Step;
  unsigned int u32StepsTotal;
  int iStepsSoFar;
  unsigned int u32ItemsTotal;
  unsigned int u32ItemsSoFar;
  unsigned long long u64SizeTotal;
  unsigned long long u64SizeSoFar;
  char szItem[DEV_TEXT_SIZE];
};

struct DevImplState {
  // Links, set at construction.
  CDatabase* pdatabase;
  CDev* pdev;
  CDriver* pdriver;
  EOSSTS (*pfnAdfToFlatbed)(void*);

  // Device data: handed in by the creator (then not deleted here) or made
  // by the interface open, and published through the creator's pointer.
  CDevData* pdevdata;
  bool blDevDataHandedIn;
  CDevData** ppdevdata;

  // Links made by the interface open.
  CDevDevice* pdevdevice;
  CDevZibro* pdevzibro;
  CDbMakeXml* pdbmakexml;

  // Session values.
  EDEVDRIVER edevdriver;
  unsigned int u32FirmwareMode;  // halves loaded: 0 none, 1 ADF, 2 flatbed, 3 both
  EDBID_FIRMWARE edbidfirmwareAttributes;
  bool blFlatbedSessionBegun;
  // A begin answered before its open completed holds the lock taken for
  // it and the inquiry it read: set by the begin, taken by the completion
  // on the library's thread or by the host's end on its own.
  std::atomic<bool> blOpenPending;
  DevMessageProc pfnMessageProc;
  EOSSTS (*pfnPnpChange)(void*);
  void* pvPnpChangeContext;
  EDEVSTS edevstsDeviceStatusCallback;
  bool blUpdateMeters;
  char szLastError[DEV_LAST_ERROR_SIZE];

  // Threads.
  COsThread* posthreadCalibrate;
  COsThread* posthreadDiagnostic;
  COsThread* posthreadOpenDevice;
  COsThread* posthreadScan;
  COsThread* posthreadSaveLog;

  // Driver events.
  COsSync* possyncEvent;
  char szEventName[OS_PATH_SIZE];
  DevEventSlot aeventslot[DEV_EVENT_SLOTS];
  std::atomic<bool> blImageAvailableAllowed;
  std::atomic<bool> blImageAvailablePending;
  std::atomic<bool> blSkipSendingEvent;
  std::atomic<bool> blAdfToFlatbed;

  // The report inquiry.
  COsXmlTask* posxmltaskReportInquiry;

  // Image queues.
  CImgQueue* pimgqueueOutput;
  CImgQueue* pimgqueueImageEnd;
  CImgQueue* pimgqueueImageEndScanThread;
  CImgQueue* pimgqueueDeviceManagerScanThread;

  // Scan state.
  COsImage* posimage;
  int iImageCacheDepth;
  std::atomic<int> iFeederLoaded;
  DevScanState scan;
  // The scan thread counts delivered images into the statistics while the
  // GUI's writer reads them for its health checks.
  std::mutex mtxStatistics;
  DevStatistics statistics;
  int iPrinterIndex;
  DevScanCounters devicecounters;
  DevScanCounters zibrocounters;

  // Calibration: the status the run thread leaves for the caller, whether
  // the device manager had its calibrateend, whether a run is starting its
  // thread (busy before the thread is there), and when the lamps are ready
  // (calendar seconds).
  std::atomic<int> edevstsCalibrate;
  std::atomic<bool> blCalibrateEndSent;
  std::atomic<bool> blCalibrateStarting;
  long long i64LampReady;
  // The calibration thread's calls into the device.
  DevWorkerCalls calibratecalls;

  // Diagnostics: the nesting of begins and ends, and the calls of the
  // thread that cycles the scanner's parts.
  int iDiagnosticNesting;
  DevWorkerCalls diagnosticcalls;

  // The log package and its lock.
  DevLogPackage logpackage;
  void volatile* pvLogPackageLock;

  // The PnP registration made when a session begins without firmware.
  COsUsb* posusbPnp;
};

#endif
