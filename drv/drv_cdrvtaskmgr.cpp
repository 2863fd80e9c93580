// A channel thread's record: made empty, its parts made by the GUI object.
#include "drv/drv_cdrvtaskmgr.h"

#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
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

namespace {

// The reader's buffer grows once less than this is left, by at least the
// step and at least its own size, so that reading a long message copies
// what it holds a number of times that follows the logarithm of its length.
const unsigned long long kGrowAt = 32768;
const unsigned long long kGrowBy = 0x80000;

bool Halted(COsThread* a_posthread) { return a_posthread->GetCommand() != OS_THREADCMD_NONE; }

}  // namespace

bool CDrvTaskMgr::WaitSlotFree(unsigned a_uSlot, COsThread* a_posthread, int a_iStepMs) {
  while (aiSlot[a_uSlot].load() != DRV_RINGSLOT_FREE) {
    if (Halted(a_posthread)) return false;
    a_posthread->WaitForEvent(a_iStepMs, __FILE__, __LINE__);
  }
  return !Halted(a_posthread);
}

bool CDrvTaskMgr::MakeRoom(size_t a_u64Held, const char* a_szTag) {
  if (u64BufferSize - a_u64Held > kGrowAt) return true;
  const unsigned long long size = u64BufferSize + (u64BufferSize > kGrowBy ? u64BufferSize : kGrowBy);
  char* grown = static_cast<char*>(OsMemAlloc(size));
  if (!grown) {
    OSLOG(OS_LOG_ERROR, "%s>>> OsMemAlloc failed...", a_szTag);
    return false;
  }
  memcpy(grown, szBuffer, a_u64Held);
  grown[a_u64Held] = 0;
  OsMemFree(szBuffer);
  szBuffer = grown;
  u64BufferSize = size;
  return true;
}

bool DrvTaskMgrPublishChannels(CDrvTaskMgr* a_pwriter, CDrvTaskMgr* a_preader, char* a_szText,
                               unsigned long a_u32Size) {
  char address[2][64] = {}, port[2][2048] = {};
  a_pwriter->possocket->GetAddress(address[0], sizeof address[0], port[0], sizeof port[0]);
  a_preader->possocket->GetAddress(address[1], sizeof address[1], port[1], sizeof port[1]);
  // The element names are the GUI's for every program.
  if (COsString::SStrPrintf(
          a_szText, a_u32Size,
          "<uisockets>\n"
          "\t<drv2gui>\n\t\t<address><![CDATA[%s]]></address>\n\t\t<port><![CDATA[%s]]></port>\n\t</drv2gui>\n"
          "\t<gui2drv>\n\t\t<address><![CDATA[%s]]></address>\n\t\t<port><![CDATA[%s]]></port>\n\t</gui2drv>\n"
          "</uisockets>",
          address[0], port[0], address[1], port[1]) < 0)
    return false;
  COsCfg::SetEnv("VSQ_UISOCKETS", a_szText);
  COsCfg::SetEnvUtf8ToUnicode("VSQ_UISOCKETSUNICODE", a_szText);
  return true;
}
