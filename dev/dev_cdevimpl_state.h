// The one state record of the device layer's body for one open driver:
// links, session values, threads, driver events, the report inquiry, image
// queues, scan state and the calibration status.  Allocated zero-filled in
// one piece by the body; the device layer's sources work on it through the
// body's operations.
#ifndef DEV_CDEVIMPL_STATE_H
#define DEV_CDEVIMPL_STATE_H

#include "dev/dev_types.h"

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

// The device-side and image-processing-side counters of a scan.
struct DevScanCounters {
  int iImage;
  int iPage;
  int iPageImage;
  int iPageSide;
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
  bool blImageAvailableAllowed;
  bool blImageAvailablePending;
  bool blSkipSendingEvent;
  bool blAdfToFlatbed;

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
  int iFeederLoaded;
  DevScanCounters devicecounters;
  DevScanCounters zibrocounters;

  // Calibration.
  EDEVSTS edevstsCalibrate;

  // The PnP registration made when a session begins without firmware.
  COsUsb* posusbPnp;
};

#endif
