// The driver object's state block.
#ifndef DRV_CDRIVERSTATE_H
#define DRV_CDRIVERSTATE_H

#include "dev/dev_types.h"
#include "drv/drv_cdrvgui.h"

class CDatabase;
class CDev;
class CDrvAssistant;
class CDrvCommandFsm;
class CDrvDispatch;
class COsXmlTask;

// Room of the driver's reply task and of its event-list reply.
const unsigned int DRV_REPLY_TASK_SIZE = 0x60000;
const unsigned int DRV_EVENT_REPLY_TASK_SIZE = 0x10000;

struct DriverState {
  COsXmlTask* posxmltaskReply;
  // Named: every polling thread writes its own block.
  COsXmlTask* posxmltaskEventReply;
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
  bool blGotImage;
};

#endif
