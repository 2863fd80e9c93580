// A channel thread's record: made empty, its parts made by the GUI object.
#include "drv/drv_cdrvtaskmgr.h"

#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_costhread.h"
#include "os/os_cosxml.h"

CDrvTaskMgr::CDrvTaskMgr() {
  for (std::atomic<int>& slot : aiSlot) slot.store(DRV_RINGSLOT_FREE);
}

CDrvTaskMgr::~CDrvTaskMgr() {
  DeleteThreadAndEndpoint();
  for (COsXml*& document : aposxml) OsMemDelete(document);
  OsMemFree(szBuffer);
  szBuffer = nullptr;
}

bool CDrvTaskMgr::MakeDocuments() {
  for (COsXml*& document : aposxml) {
    document = OsMemNew(COsXml);
    if (!document) return false;
  }
  return true;
}

bool CDrvTaskMgr::MakeThreadAndEndpoint() {
  posthread = OsMemNew(COsThread);
  possocket = OsMemNew(COsSocket);
  return posthread && possocket;
}

void CDrvTaskMgr::DeleteThreadAndEndpoint() {
  OsMemDelete(posthread);
  OsMemDelete(possocket);
}
