// The driver object's state block.
#ifndef DRV_CDRIVERSTATE_H
#define DRV_CDRIVERSTATE_H

#include <atomic>
#include <mutex>
#include <string>

#include "dev/dev_types.h"
#include "drv/drv_cdrvgui.h"

class CDatabase;
class CDev;
class CDrvAssistant;
class CDrvCommandFsm;
class CDrvDispatch;
class CDrvFbAfterAdf;
class COsThread;
class COsXmlTask;

// What the image metadata of one scan counts: the last counts the device
// reported, and the numbers derived from their changes.
struct DriverMetadataState {
  // A scan begin on a continuation thread clears what the host's output
  // may be reading.
  std::mutex mutex;
  std::string szOutputImageCount;
  std::string szOutputSheetCount;
  std::string szImageChunkNumber;
  int iImageNumber;
  int iSheetNumber;
  int iImagePart;
};

// Room of the driver's reply task and of its event-list reply.
const unsigned int DRV_REPLY_TASK_SIZE = 0x60000;
const unsigned int DRV_EVENT_REPLY_TASK_SIZE = DEV_EVENT_LIST_REPLY_SIZE;

struct DriverState {
  COsXmlTask* posxmltaskReply;
  // Named: every polling thread writes its own block.
  COsXmlTask* posxmltaskEventReply;
  // The polls take turns on the event-reply task.
  std::mutex mutexEventReply;
  CDrvCommandFsm* pdrvcommandfsm;
  CDrvDispatch* pdrvdispatch;
  CDatabase* pdatabase;
  CDev* pdev;
  CDrvGui* pdrvgui;
  CDrvAssistant* pdrvassistant;
  DeviceLog devicelog;
  // Set by a <resourcelock> that had the lock; never cleared: from then on
  // no task takes or releases the device lock around itself.
  bool blHostHoldsResourceLock;
  bool blFlatbedRemoved;
  CDrvGuiInterfaceLock drvguiinterfacelock;
  CDrvGuiInterfaceUnlock drvguiinterfaceunlock;
  // Set by the host's output, cleared by a scan begin that may run on a
  // continuation thread.
  std::atomic<bool> blGotImage;
  // The continuation of a job from the flatbed once the feeder ran dry:
  // the thread the device facade asks for, and the object that the output
  // creates at the end of a feeder job.
  // The scan thread creates the ADF-to-flatbed thread object, the host's
  // scan end deletes it: both under the mutex.
  std::mutex mutexAdfToFlatbed;
  COsThread* posthreadAdfToFlatbed;
  CDrvFbAfterAdf* pdrvfbafteradf;
  DriverMetadataState metadata;
  // Numbers the encrypted copies of one scan's images.
  std::atomic<int> iPdfCopyCounter;
};

#endif
