// A cache entry's life and its two plain services: the identity it reads
// from its record, the comparison with a PnP-list entry, and the one road
// of every task to the device library.
#include "os/os_cosmonitorcache.h"

#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitorcache_body.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosxmltask.h"

namespace {

// Both placeholders hold twenty zeros, the width that %020d prints in DeviceEntry. A filled value
// is therefore exactly as long as what it replaces, and the task can be changed in place.
const char kZeroBytes[] = "bytes='00000000000000000000'";
const char kZeroId[] = "id='00000000000000000000'";

void ServiceFolder(char* a_szPath, size_t a_size, const char* a_szSub) {
  OsUsbServiceFolder(a_szPath, (unsigned long)a_size, OS_CFGTAG_ROOTCOMMONDIRECTORY, a_szSub);
}

// Every occurrence of a placeholder of the envelope replaced by the value of
// the same length.
void FillPlaceholder(char* a_szTask, const char* a_szPlaceholder, const char* a_szValue) {
  // The value must be at least as long as the placeholder, because that many bytes are copied,
  // without an end mark. The search goes on behind the replaced text, so a value equal to its
  // placeholder cannot loop forever.
  size_t length = strlen(a_szPlaceholder);
  for (char* at = strstr(a_szTask, a_szPlaceholder); at; at = strstr(at + length, a_szPlaceholder))
    memcpy(at, a_szValue, length);
}

bool IsStatus(const char* a_szReply, const char* a_szWord) {
  char status[64];
  snprintf(status, sizeof status, "<status>%s</status>", a_szWord);
  return strstr(a_szReply, status) != nullptr;
}

}  // namespace

void OsMonitorCacheFiltersPath(char* a_szPath, size_t a_size, const char* a_szFolder, const char* a_szSuffix) {
  ServiceFolder(a_szPath, a_size, "filters");
  char name[256];
  COsString::SStrPrintf(name, sizeof name, "%s%s", a_szFolder, a_szSuffix);
  COsFile::PathAppend(a_szPath, (unsigned long)a_size, name);
}

void OsMonitorCacheListsPath(char* a_szPath, size_t a_size, const char* a_szName) {
  ServiceFolder(a_szPath, a_size, "lists");
  // A null name leaves the path at the lists folder itself.
  if (a_szName) COsFile::PathAppend(a_szPath, (unsigned long)a_size, a_szName);
}

// The first element found decides, in the order tested here: a text holding both <usb> and <ether>
// counts as USB. A null text is undefined, like one without a wire.
EOSUSBWIRE OsMonitorCacheWireOf(const char* a_szText) {
  if (!a_szText) return OS_USBWIRE_UNDEFINED;
  if (strstr(a_szText, "<usb>")) return OS_USBWIRE_USB;
  if (strstr(a_szText, "<ether>")) return OS_USBWIRE_ETHER;
  if (strstr(a_szText, "<wifi>")) return OS_USBWIRE_WIFI;
  if (strstr(a_szText, "<staticip>")) return OS_USBPIPE_STATICIP;
  return OS_USBWIRE_UNDEFINED;
}

COsMonitorCache::COsMonitorCache(bool a_blSpawn, const char* a_szRecord, const char* a_szLoggedIn,
                                 const char* a_szSessionId, const char* a_szUserName,
                                 OsMonitorCacheCallback a_pfnCallback, void* a_pvArgument)
    : m_pbody(new (std::nothrow) COsMonitorCacheBody()) {
  // A failed allocation leaves the body null and the entry unregistered, which is why the methods
  // test m_pbody first. On success the empty parentheses of the new expression have zeroed the
  // plain members, so pointers, flags and the task counter not set below start at null, false and
  // 0.
  if (!m_pbody) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  COsMonitorCacheBody* b = m_pbody;
  b->blSpawn = a_blSpawn;
  const char* record = a_szRecord ? a_szRecord : "";
  // The count stops at the limit, so a length equal to the limit means the text is too long. 65535
  // characters still fit; with 65536 the record stays empty, and the wire below comes out
  // undefined.
  size_t length = strnlen(record, kOsMonitorCacheTextSize);
  if (length < kOsMonitorCacheTextSize)
    b->record.assign(record, length);
  else
    OSLOG(OS_LOG_PROGRAM, "record does not fit...<%.64s>", record);
  COsString::SStrCpy(b->szLoggedIn, sizeof b->szLoggedIn, a_szLoggedIn ? a_szLoggedIn : "");
  COsString::SStrCpy(b->szSessionId, sizeof b->szSessionId, a_szSessionId ? a_szSessionId : "");
  COsString::SStrCpy(b->szUserName, sizeof b->szUserName, a_szUserName ? a_szUserName : "");
  b->pfnCallback = a_pfnCallback;
  b->pvArgument = a_pvArgument;
  b->eosusbwire = OsMonitorCacheWireOf(b->record.c_str());
  if (b->eosusbwire == OS_USBWIRE_UNDEFINED) OSLOG(OS_LOG_ERROR, "unrecognized wire...<%s>", b->record.c_str());
  char id[16];
  OsUsbElement(b->record.c_str(), "vid", id);
  b->u32Vid = COsString::StrToFastHex(id);
  OsUsbElement(b->record.c_str(), "pid", id);
  b->u32Pid = COsString::StrToFastHex(id);
  OsUsbElement(b->record.c_str(), "serialnumber", b->szSerialNumber);
  // Registration comes last, since from here on a library callback can find the entry and use its
  // fields.
  osmonitorcache::Register(this);
}

COsMonitorCache::~COsMonitorCache() {
  if (!m_pbody) return;
  // No library callback reaches the entry from here on.
  osmonitorcache::Unregister(this);
  // The reconnection thread is stopped before the session is closed, so that it does not work on
  // the session during the cleanup. The library goes after both, because DeviceEntry calls into it
  // through pfnEntry.
  ReconnectionStop();
  CleanupButtonMonitoring(nullptr);
  if (m_pbody->posfileLibrary) {
    m_pbody->posfileLibrary->SharedLibraryFree();
    delete m_pbody->posfileLibrary;
  }
  delete m_pbody;
  m_pbody = nullptr;
}

EOSUSBWIRE COsMonitorCache::GetWire() { return m_pbody ? m_pbody->eosusbwire : OS_USBWIRE_UNDEFINED; }
uint32_t COsMonitorCache::GetVid() { return m_pbody ? m_pbody->u32Vid : 0; }
uint32_t COsMonitorCache::GetPid() { return m_pbody ? m_pbody->u32Pid : 0; }
const char* COsMonitorCache::GetSerialnumber() { return m_pbody ? m_pbody->szSerialNumber : ""; }
const char* COsMonitorCache::GetRecord() { return m_pbody ? m_pbody->record.c_str() : ""; }

bool COsMonitorCache::CheckPnpList(const char* a_szText) {
  if (!m_pbody || !a_szText) return false;
  char vid[2][16], pid[2][16], serial[2][256];
  const char* texts[2] = {a_szText, m_pbody->record.c_str()};
  for (int i = 0; i < 2; ++i) {
    OsUsbElement(texts[i], "vid", vid[i]);
    OsUsbElement(texts[i], "pid", pid[i]);
    OsUsbElement(texts[i], "serialnumber", serial[i]);
  }
  // A serial number missing on either side takes it out of the comparison by emptying both. A text
  // without one therefore matches a record with serial "A1" if wire, vid and pid agree; two
  // different serials do not match.
  if (!serial[0][0] || !serial[1][0]) serial[0][0] = serial[1][0] = 0;
  // The ids are compared as text without regard to case: "04a9" equals "04A9", but "4a9" does not.
  return OsMonitorCacheWireOf(a_szText) == OsMonitorCacheWireOf(m_pbody->record.c_str()) &&
         !strcasecmp(vid[0], vid[1]) && !strcasecmp(pid[0], pid[1]) && !strcasecmp(serial[0], serial[1]);
}

const char* COsMonitorCache::DeviceEntry(char* a_szTask, size_t a_size, int a_iTries, int a_iMs) {
  const char* fail = COsXmlTask::ReportStatusFail();
  if (!a_szTask || !m_pbody) return fail;
  COsMonitorCacheBody* b = m_pbody;
  // Both flags fall before the send, so they are cleared even when there is no entry point or the
  // library refuses the task.
  if (strstr(a_szTask, "<monitorend>")) b->blMonitoring = false;
  if (strstr(a_szTask, "<interfaceclose>")) b->blInterfaceOpen = false;
  if (!b->pfnEntry) {
    OSLOG(OS_LOG_ERROR, "scannerentry is null...");
    return fail;
  }
  char value[40];
  // The count takes in the placeholder itself and stays right after the filling, as the length
  // does not change. A task of 350 bytes gets bytes='00000000000000000350'.
  COsString::SStrPrintf(value, sizeof value, "bytes='%020d'", (int)strnlen(a_szTask, a_size));
  FillPlaceholder(a_szTask, kZeroBytes, value);
  if (a_iTries < 1) return fail;
  const char* reply = nullptr;
  for (int attempt = 0; attempt < a_iTries; ++attempt) {
    // The counter is raised before it is printed, so the entry's first task has the id 1, padded
    // to twenty digits.
    COsString::SStrPrintf(value, sizeof value, "id='%020d'", (int)++b->iTaskCounter);
    FillPlaceholder(a_szTask, kZeroId, value);
    OSLOGDBG(OS_LOG_DEVICE, "<OSVSS2DRV>%s</OSVSS2DRV>", a_szTask);
    // A C library throws nothing; the fail reply stands in for a crash of
    // a library that does.
    try {
      reply = b->pfnEntry(a_szTask);
    } catch (...) {
      OSLOG(OS_LOG_ERROR, "scannerentry crashed...");
      reply = fail;
    }
    OSLOGDBG(OS_LOG_DEVICE, "<DRV2OSVSS>%s</DRV2OSVSS>", reply ? reply : "");
    // A missing reply ends the tries at once and becomes the constant fail text, so the caller
    // never gets null.
    if (!reply) return fail;
    // Only a busy reply leads to another try; success and every other status go back immediately.
    // When all tries are busy, the caller gets the last busy reply. The text is handed on as the
    // library's own pointer, not as a copy.
    if (IsStatus(reply, "success") || !IsStatus(reply, "busy")) return reply;
    COsTime::Sleep(a_iMs, __FILE__, __LINE__);
  }
  return reply;
}
