// The DataEntry entry: device data without a scanning session.  While the
// driver is open, DataEntry works on the driver's device data; otherwise it
// makes device data of its own, after which DriverEntry refuses to open.
// Its calls run one at a time, each thread with its own copy of its reply.
#include <cerrno>
#include <mutex>
#include <string>

#include "dev/dev_cdevdata.h"
#include "drv/driverentry.h"
#include "drv/driverentry_shared.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"
#include "os/os_servicesturn.h"

namespace {

std::mutex s_mutexDataEntry;
thread_local std::string t_szReplyDataEntry;
CDevData* s_pdevdata = nullptr;
bool s_blUsingDriverEntryDevData = false;
// The loan the borrowed device data came with.
unsigned long s_u64Loan = 0;
char s_szReplyDataEntry[DRV_REPLY_COPY_SIZE];

// Device data of DataEntry's own that the host never closed goes when the
// library unloads or the process ends, with the services reference it
// holds; borrowed device data is the driver's to delete.
struct DevDataAtUnload {
  ~DevDataAtUnload() {
    if (!s_pdevdata || s_blUsingDriverEntryDevData) return;
    OsMemDelete(s_pdevdata);
    DrvOsServicesStop();
  }
};

// The device data of an open: the driver's when it lends some (the call
// then is inside it), else a store of its own.  False when no store could
// be had.
bool OpenDevData() {
  if (CDevData* borrowed = DrvDevDataBorrow(&s_u64Loan)) {
    s_pdevdata = borrowed;
    s_blUsingDriverEntryDevData = true;
    return true;
  }
  s_pdevdata = OsMemNew(CDevData, nullptr, nullptr);
  if (s_pdevdata && !s_pdevdata->IsConstructed()) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    OsMemDelete(s_pdevdata);
  }
  if (!s_pdevdata) {
    DrvDataEntryOwnFailed();
    return false;
  }
  static DevDataAtUnload s_atunload;
  return true;
}

}  // namespace

const char* DestroyDevData(const char* a_szReply, CDevData** a_ppdevdata) {
  if (!*a_ppdevdata) return COsXmlTask::ReportStatusSuccess();
  const char* copy = DrvCopyDestroyReply(s_szReplyDataEntry, a_szReply, "a_szReply is null");
  if (s_blUsingDriverEntryDevData) {
    // Borrowed: the driver deletes its own device data.
    *a_ppdevdata = nullptr;
    s_blUsingDriverEntryDevData = false;
  } else {
    OsMemDelete(*a_ppdevdata);
  }
  DrvOsServicesStop();
  return copy;
}

namespace {

// One call; a_pblInside is set while the call is inside the driver's
// device data, which the caller then leaves.
const char* DataEntryOneAtATime(const char* a_szTask, bool* a_pblInside) {
  if (s_blUsingDriverEntryDevData) {
    *a_pblInside = DrvDevDataEnter(s_u64Loan);
    if (!*a_pblInside) {
      OSLOG(OS_LOG_PROGRAM, "DriverEntry was closed before DataEntry");
      DestroyDevData(nullptr, &s_pdevdata);
      return COsXmlTask::ReportStatusFail();
    }
  }
  if (!s_pdevdata) {
    const char* reply = nullptr;
    if (!DrvOpenClosedEntry(a_szTask, &reply)) return reply;
    if (!OpenDevData()) return DrvRefuseOpen();
    *a_pblInside = s_blUsingDriverEntryDevData;
  }
  const char* reply = nullptr;
  if (s_pdevdata->DataEntry(a_szTask, &reply)) return DestroyDevData(reply, &s_pdevdata);
  return DrvReplyOrFail(reply, "DriverEntry returned null...");
}

}  // namespace

OS_EXTERN_C const char* DataEntry(const char* a_szTask) {
  // In progress on the services until the return: a stop meanwhile waits.
  const OsServicesCall call;
  errno = 0;
  if (!a_szTask) return DrvRefuseNullTask("a_szTask is null");
  std::lock_guard<std::mutex> turn(s_mutexDataEntry);
  bool inside = false;
  const char* reply = DrvThreadReply(&t_szReplyDataEntry, DataEntryOneAtATime(a_szTask, &inside));
  if (inside) DrvDevDataLeave();
  return reply;
}
