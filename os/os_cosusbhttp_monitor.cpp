// The event channel's monitor thread: the scanner record from its PnP list,
// then the network exchange (status, registration, long poll) or the USB
// one (status over the pipes, then events read from them).
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_cosfile.h"
#include "os/os_cosjson.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp.h"
#include "os/os_cosusbhttp_impl.h"

// True when the caller runs on the thread whose id Monitor stored on entry. Until Monitor has run,
// the comparison is against whatever the field was set up with.
bool COsUsbHttp::OnMonitorThread() const {
  return m_p->u64MonitorThreadId == COsThread::GetThreadId();
}

// Returns a copy made under mutexBaseUrl, so the caller's text stays as it was even if SetBaseUrl
// rewrites the buffer straight afterwards.
std::string COsUsbHttp::BaseUrl() {
  std::lock_guard<std::mutex> guard(m_p->mutexBaseUrl);
  return m_p->szBaseUrl;
}

void COsUsbHttp::SetBaseUrl(const char* a_szScheme, const char* a_szAddress) {
  std::lock_guard<std::mutex> guard(m_p->mutexBaseUrl);
  COsString::SStrPrintf(m_p->szBaseUrl, sizeof m_p->szBaseUrl, "%s%s", a_szScheme, a_szAddress);
}

std::string COsUsbHttp::UserName() {
  std::lock_guard<std::mutex> guard(m_p->mutexUser);
  return m_p->szUserName;
}

// One pass's scanner record; false when the pass is to wait and begin
// again (*a_psts 0) or the thread is to end (*a_psts 1).
bool COsUsbHttp::ReadPnpList(COsDeviceList* a_poslist, COsThread* a_posthread, EOSSTS* a_psts) {
  *a_psts = OS_STS_SUCCESS;
  char* text = nullptr;
  unsigned long length = 0;
  bool read = COsFile::ReadFile(m_p->szPnpListPath, &text, true, 0, &length, 5000) == OS_STS_SUCCESS && text;
  // A list too short to hold a device is no list yet.  The start of the
  // channel does not wait for one.
  if (!read || strlen(text) <= 31) {
    OsMemFree(text);
    m_p->eMonitorStatus = OS_STS_SUCCESS;
    WaitOn(a_posthread, 5000);
    return false;
  }
  EOSSTS loaded = a_poslist->Load(false, text);
  OsMemFree(text);
  if (loaded != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    m_p->eMonitorStatus = OS_STS_FAIL;
    *a_psts = OS_STS_FAIL;
    return false;
  }
  // The record is copied into m_p while the list is still locked. After the unlock the pointer is
  // only compared with null and must not be followed. The unlock is also needed when the list
  // turned out to be empty.
  OsUsbFind* first = a_poslist->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  if (first) m_p->osusbfind = *first;
  a_poslist->LinkUnlock();
  if (!first) {
    m_p->eMonitorStatus = OS_STS_SUCCESS;
    WaitOn(a_posthread, 5000);
  }
  return first != nullptr;
}

// Runs passes until a stop or until an exchange ends for good. Each pass reads the PnP list again,
// so the scanner record is fresh before the USB or the network path is chosen. The list object is
// reused between passes and deleted once at the end, so paths inside the loop leave it with break,
// not return.
void COsUsbHttp::Monitor(COsThread* a_posthread) {
  // Stored before any other work, because OnMonitorThread compares against it.
  m_p->u64MonitorThreadId = COsThread::GetThreadId();
  COsDeviceList* list = new (std::nothrow) COsDeviceList();
  if (!list) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    m_p->eMonitorStatus = OS_STS_FAIL;
    return;
  }
  while (!Stopping(a_posthread)) {
    EOSSTS sts;
    if (!ReadPnpList(list, a_posthread, &sts)) {
      if (sts != OS_STS_SUCCESS) break;
      continue;
    }
    if (m_p->osusbfind.eosusbwire == OS_USBWIRE_USB) {
      sts = MonitorUsb(a_posthread);
      if (sts == OS_STS_SUCCESS) {
        // The pipes brought nothing: wait before the next pass instead of
        // spinning over the PnP list.
        WaitOn(a_posthread, (int)OsUsbHttpCfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTWAITING, 5000));
        continue;
      }
      if (m_p->blStop)
        OSLOGDBG(OS_LOG_INFO, "event>>> exit...");
      else if (sts == OS_STS_USBHTTP_UPDATE)
        OSLOGDBG(OS_LOG_INFO, "event>>> .filter has been updated...");
      else if (sts == OS_STS_CONNECTION)
        OSLOGDBG(OS_LOG_INFO, "event>>> offline...");
      break;
    }
    // MonitorNetwork has its own loop inside and comes back with OS_STS_FAIL or OS_STS_CONNECTION,
    // so one network exchange ends this loop as well. Only the USB path comes round for another
    // pass.
    if (MonitorNetwork(a_posthread) != OS_STS_SUCCESS) break;
  }
  delete list;
  m_p->eMonitorStatus = OS_STS_SUCCESS;
}

namespace {

// Waits in milliseconds, read once per MonitorNetwork call, so a changed setting takes effect with
// the next call and not during the poll loop.
struct NetworkTimes {
  long lGetEvent;
  long lSettling;
  long lWaiting;
  long lCoolDown;
  bool blLogoutCounts;
};

// A network scanner listed before its IPv4 address was announced (a
// dual-stack scanner heard over IPv6 first) has no address in its record:
// its mDNS name is looked up, which the service's net.list answers once the
// address is known.  Tried at each connect until an address is found.
void ResolveMissingAddress(OsUsbFind* a_posusbfind) {
  // An address already in the record is kept, and without an mDNS name there is nothing to look
  // up.
  if (a_posusbfind->szNetAddress[0] || a_posusbfind->szIpv4[0] || !a_posusbfind->szMdnsName[0]) return;
  char name[256];
  COsString::SStrCpy(name, sizeof name, a_posusbfind->szMdnsName);
  const char kType[] = "._scanner._tcp.local";
  size_t length = strlen(name), type = sizeof kType - 1;
  // Cuts the service type off, ignoring case: "Office._scanner._tcp.local" has 26 characters and
  // the type 20, so the name ends at index 6 and "Office" is looked up. A name no longer than the
  // type is left whole, so the cut can't produce an empty name.
  if (length > type && !strcasecmp(name + length - type, kType)) name[length - type] = 0;
  char address[sizeof a_posusbfind->szIpv4] = "";
  if (COsDnsResolver::DnsLookup(name, address, sizeof address) == OS_STS_SUCCESS)
    COsString::SStrCpy(a_posusbfind->szIpv4, sizeof a_posusbfind->szIpv4, address);
}

// The values are matched to the fields of NetworkTimes by position, so both must keep the same
// order.
NetworkTimes ReadNetworkTimes() {
  return {OsUsbHttpCfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTGETEVENT, 35000),
          OsUsbHttpCfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTSETTLING, 2000),
          OsUsbHttpCfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTWAITING, 5000),
          OsUsbHttpCfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTPOSTCOOLDOWN, 30000),
          OsUsbHttpCfg(OS_CFGTAG_FORCE_HTTPEVENTLOGOUTSUPPORTED, 0) != 0};
}

}  // namespace

// The sequence number of a long-poll answer: "Registered.EventSeqNum" when
// the answer holds "Registered", else "EventSeqNum"; "skip" keeps the
// current one.
unsigned int OsUsbHttpSequenceNumber(const char* a_szReply, unsigned int a_u32Current) {
  COsJson json;
  if (!json.Load(a_szReply, nullptr, false)) {
    OSLOG(OS_LOG_ERROR, "Load failed...<%s>", a_szReply);
    return a_u32Current;
  }
  char value[64] = "";
  json.Get(strstr(a_szReply, "Registered") ? "Registered.EventSeqNum" : "EventSeqNum", value, sizeof value, nullptr,
           false, nullptr);
  if (!strcmp(value, "skip")) return a_u32Current;
  // "17" gives 17. Text that does not start with a number gives 0, which is logged and still
  // returned, so the next poll asks with sequence number 0.
  unsigned long number = strtoul(value, nullptr, 10);
  if (number == 0) OSLOG(OS_LOG_ERROR, "bad EventSeqNum...<%s> (but we'll keep going)", value);
  return (unsigned int)number;
}

// With TLS on, the host comes from szIpDns and no address is looked up. Without TLS, szNetAddress
// is preferred and szIpv4 is the fallback, which ResolveMissingAddress may just have filled.
void COsUsbHttp::SetNetworkBaseUrl() {
  if (COsCfg::TlsSecurityLevel() != 0) {
    SetBaseUrl("https://", m_p->osusbfind.szIpDns);
    return;
  }
  ResolveMissingAddress(&m_p->osusbfind);
  SetBaseUrl("http://", m_p->osusbfind.szNetAddress[0] ? m_p->osusbfind.szNetAddress : m_p->osusbfind.szIpv4);
}

EOSSTS COsUsbHttp::MonitorNetwork(COsThread* a_posthread) {
  SetNetworkBaseUrl();
  m_p->blNetwork = true;
  NetworkTimes times = ReadNetworkTimes();
  // The socket belongs to m_p and is created only once; later calls use the same one, so it must
  // not be deleted here.
  if (!m_p->possocket) m_p->possocket = new (std::nothrow) COsSocket();
  COsSocket* client = m_p->possocket;
  if (!client) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    m_p->eMonitorStatus = OS_STS_SUCCESS;
    return OS_STS_FAIL;
  }
  UsbHttpTest();
  if (Stopping(a_posthread)) {
    m_p->eMonitorStatus = OS_STS_SUCCESS;
  } else {
    GetApiConfigSettings(false);
    m_p->eMonitorStatus = OS_STS_SUCCESS;
    if (!StartButtonWatch()) OSLOG(OS_LOG_ERROR, "MonitorStart failed...<%s>", m_p->szButtonsPath);
    WaitOn(a_posthread, (int)times.lSettling);
    m_p->blRegister = true;
    // The loop's work is all in LongPollPass, whose result decides whether to go on. Whichever way
    // it ends, the registration is released afterwards by DeleteApiScannerEvent.
    while (!Stopping(a_posthread) && LongPollPass(a_posthread, times.lGetEvent, times.lWaiting, times.lCoolDown,
                                                  times.blLogoutCounts)) {
    }
  }
  DeleteApiScannerEvent(false, true, true);
  return OS_STS_CONNECTION;
}

// One pass of the registration and long-poll loop; false when the loop
// ends (a stop, or a 403 answer to the long poll).
bool COsUsbHttp::LongPollPass(COsThread* a_posthread, long a_lGetEvent, long a_lWaiting, long a_lCoolDown,
                              bool a_blLogoutCounts) {
  // The lookup at the start found no address, so it is tried again on each pass until one is
  // known.
  if (!m_p->osusbfind.szNetAddress[0] && !m_p->osusbfind.szIpv4[0]) SetNetworkBaseUrl();
  bool installer = COsUsb::IsInstallerRunning(1, nullptr);
  // While the installer runs, each pass registers again, which makes PostApiScannerEvent look at
  // the wizard's pairing files each time.
  if (installer) m_p->blRegister = true;
  if (a_blLogoutCounts && COsFile::Exists(m_p->szLogoutPath)) {
    // The registration is released only when the logout file is first seen, not on each pass while
    // it stays. blRegister brings the registration back once the file is gone.
    if (!m_p->blLogoutSeen) DeleteApiScannerEvent(false, true, true);
    m_p->blLogoutSeen = true;
    m_p->blRegister = true;
    return WaitOn(a_posthread, (int)a_lCoolDown);
  }
  m_p->blLogoutSeen = false;
  if (UserName().empty()) {
    m_p->blRegister = true;
    return WaitOn(a_posthread, (int)a_lCoolDown);
  }
  if (m_p->blRegister) {
    long coolDown = installer ? 5000 : a_lCoolDown;
    // Cleared before the attempt, so each path that fails below has to set it again, or the next
    // pass would poll without a registration.
    m_p->blRegister = false;
    // Only a "not owner" answer stops here. Other failures of the release still go on to the POST.
    if (DeleteApiScannerEvent(false, true, true) == OS_STS_USBHTTP_NOTOWNER) {
      m_p->blRegister = true;
      return WaitOn(a_posthread, (int)coolDown);
    }
    // OS_STS_FILE_NOT_FOUND counts as a failure too, so without a buttons file the long poll does
    // not start and registration is tried again after the wait.
    if (PostApiScannerEvent(true, true) != OS_STS_SUCCESS) {
      m_p->blRegister = true;
      return WaitOn(a_posthread, installer || COsUsb::IsInstallerRunning(1, nullptr) ? 5000 : (int)coolDown);
    }
  }
  // The scanner is asked to hold the poll five seconds less than the client waits, so its answer
  // comes before the local timeout. With 35000 this is (35000 - 5000) / 1000 = 30 seconds; 5000 or
  // less gives 0.
  unsigned int hold = a_lGetEvent > 5000 ? (unsigned int)((a_lGetEvent - 5000) / 1000) : 0;
  char url[512];
  COsString::SStrPrintf(url, sizeof url, "%s/api/scanner/event?PCID=%s&EventSeqNum=%u&Timeout=%u&LP",
                        BaseUrl().c_str(), m_p->szPcId, (unsigned int)m_p->uEventSeqNum, hold);
  OSLOGDBG(OS_LOG_INFO, "event>>> req <GET> <%s> <%d>", url, (int)hold * 1000);
  char* reply = nullptr;
  unsigned long long length = 0;
  long status = 0;
  EOSSTS sts = m_p->possocket.load()->HttpRequest(url, "GET", nullptr, 0, &reply, &length, (unsigned long)a_lGetEvent,
                                           nullptr, nullptr, &status);
  if (sts == OS_STS_CONNECTION || sts == OS_STS_CANCELLED || Stopping(a_posthread)) {
    OSLOGDBG(OS_LOG_INFO, "event>>> rsp <cancel>");
    OsMemFree(reply);
    return false;
  }
  if (sts != OS_STS_SUCCESS || !reply || !length) {
    OSLOGDBG(OS_LOG_INFO, "event>>> rsp <nodata> <%d> <%d>", (int)sts, (int)length);
    OsMemFree(reply);
    return WaitOn(a_posthread, (int)a_lWaiting);
  }
  OSLOGDBG(OS_LOG_INFO, "event>>> rsp <%s>", reply);
  bool goOn = true;
  // A 200 moves the sequence number on before the event is queued. A 408 changes nothing, so the
  // next pass polls again at once with the same registration. Statuses other than 200, 403 and 408
  // force a new registration.
  if (status == 200) {
    m_p->uEventSeqNum = OsUsbHttpSequenceNumber(reply, m_p->uEventSeqNum);
    QueueEvent(status, reply);
  } else if (status == 403) {
    goOn = false;
  } else if (status != 408) {
    m_p->blRegister = true;
  }
  OsMemFree(reply);
  return goOn;
}

EOSSTS COsUsbHttp::MonitorUsb(COsThread* a_posthread) {
  SetBaseUrl("http://", "usb");
  m_p->blNetwork = false;
  if (UsbOpen() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "event>>> COsUsbHttp::MonitorUsb: UsbOpen failed...");
    m_p->eMonitorStatus = OS_STS_FAIL;
    return OS_STS_CONNECTION;
  }
  m_p->eMonitorStatus = OS_STS_SUCCESS;
  UsbHttpTest();
  // The argument true has the old registration deleted and the pipes drained before the settings
  // are read. An updated filter file ends the USB exchange, and Monitor leaves its loop on this
  // status.
  if (GetApiConfigSettings(true) == OS_STS_USBHTTP_UPDATE) {
    OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::MonitorUsb: .filter file updated, wait to be killed...");
    WaitOn(a_posthread, 5000);
    OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::MonitorUsb: done waiting...");
    return OS_STS_USBHTTP_UPDATE;
  }
  if (!StartButtonWatch())
    OSLOG(OS_LOG_ERROR, "event>>> COsUsbHttp::MonitorUsb: MonitorStart failed...<%s>", m_p->szButtonsPath);
  m_p->blRegister = true;
  return ReadUsb(a_posthread, nullptr, nullptr, -1, false, false, 0);
}

// Any earlier watch is stopped first, because MonitorUsb comes here again on each pass. The
// callback is given this object, so the object must outlive the watch.
bool COsUsbHttp::StartButtonWatch() {
  if (!m_p->posfileButtons) return false;
  m_p->posfileButtons->MonitorStop();
  return m_p->posfileButtons->MonitorStart("buttons", m_p->szButtonsFolder, m_p->szButtonsName,
                                           &COsUsbHttp::UpdateOcpLaunchpad, this) == OS_STS_SUCCESS;
}
