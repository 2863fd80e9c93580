/*
 * Watches scanners configured by a static IP address and reports them as added or removed through
 * one callback. Prepare must succeed first, as the passes use its buffers and clients unchecked.
 * TakePrivateList then builds a private list from the filter list, and ProbePass pings the due
 * records of it, confirms the identity of newly answering ones over HTTP and keeps their presence
 * there. RemovalPass instead goes through the connected list and withdraws a static-IP record
 * whose scanner is also there by another wire.
 */
#include "os/os_cosstaticipprobe.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosjson.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"

namespace {

const int64_t kRecentSeconds = 60;
const unsigned long kWebTimeoutMs = 1000;
const char kTwoRequestFolder[] = "vsq_ovikwn";

bool IsStaticip(const OsUsbFind* a_p) { return a_p->eosusbwire == OS_USBPIPE_STATICIP; }

// The name the user configured the scanner by, else its address.
const char* ConnectName(const OsUsbFind& a_record) {
  return a_record.szIpDns[0] ? a_record.szIpDns : a_record.szIpv4;
}

// Present scanners are checked on every pass; absent ones once they have
// not been seen for a minute, or never.
bool IsDue(const OsUsbFind& a_record, int64_t a_i64Now) {
  // Last seen at 1000, an absent scanner is passed over at 1059 and checked at 1060; a time of 0
  // makes it due at once.
  return a_record.blStaticipPresent || !a_record.lTimeSeen || a_i64Now - a_record.lTimeSeen >= kRecentSeconds;
}

}  // namespace

COsStaticipProbe::COsStaticipProbe(COsDeviceList* a_poslistFilter, COsDeviceList* a_poslistConnected,
                                   OsStaticipReport a_pfnReport, void* a_pvArgument)
    : m_poslistFilter(a_poslistFilter),
      m_poslistConnected(a_poslistConnected),
      m_pfnReport(a_pfnReport),
      m_pvArgument(a_pvArgument) {}

COsStaticipProbe::~COsStaticipProbe() {
  OsMemDelete(m_poslistPrivate);
  delete[] m_aosusbfindRemoved;
  delete m_posjson;
  delete m_possocket;
}

// Call it once, since it overwrites the pointers without freeing them. After a partial failure the
// destructor frees what was made.
bool COsStaticipProbe::Prepare() {
  m_possocket = new (std::nothrow) COsSocket();
  m_posjson = new (std::nothrow) COsJson();
  m_aosusbfindRemoved = new (std::nothrow) OsUsbFind[kRemovalSlots];
  if (m_possocket && m_posjson && m_aosusbfindRemoved) return true;
  OSLOG(OS_LOG_ERROR, "staticip>>> OsMemNew failed...");
  return false;
}

long COsStaticipProbe::ProbeInterval() {
  return OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETSTATICIPPROBE);
}

long COsStaticipProbe::Retries() { return OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETSTATICIPRETRIES); }

long COsStaticipProbe::RetryTimeout() {
  return OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETSTATICIPRETRYTIMEOUT);
}

// Works on the filter list, so the marks must be set before TakePrivateList to matter for the
// private records built from it.
void COsStaticipProbe::MarkAllPresent() {
  OsUsbFind* record = m_poslistFilter->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record; record = m_poslistFilter->LinkGetNext(record))
    if (IsStaticip(record)) record->blStaticipPresent = true;
  m_poslistFilter->LinkUnlock();
}

bool COsStaticipProbe::TakePrivateList() {
  // The old list goes first, and with it the presence that earlier probes recorded. If the new one
  // can't be made the pointer is null, which ProbePass and RemovalPass both check.
  OsMemDelete(m_poslistPrivate);
  m_poslistPrivate = OsMemNew(COsDeviceList);
  if (!m_poslistPrivate) return false;
  OsUsbFind* record = m_poslistFilter->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record; record = m_poslistFilter->LinkGetNext(record)) m_poslistPrivate->LinkCreate(record);
  m_poslistFilter->LinkUnlock();
  return true;
}

// A static-IP scanner that is also connected by another wire (a record of
// its model folder that follows a record of that folder) is taken away.
void COsStaticipProbe::RemovalPass() {
  // The walk relies on records of one folder standing next to each other, with m_szName holding
  // the folder last handled. For another-wire A, static A, another-wire B, the first A opens the
  // inner loop, static A is marked absent and kept for the report, and the walk goes on at B.
  int count = 0;
  m_szName[0] = 0;
  auto keep = [&](const OsUsbFind& a_record) {
    if (count < kRemovalSlots) m_aosusbfindRemoved[count++] = a_record;
  };
  OsUsbFind* record = m_poslistConnected->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  while (record) {
    if (IsStaticip(record)) {
      COsString::SStrPrintf(m_szName, sizeof m_szName, "%s", record->szFolder);
      record = m_poslistConnected->LinkGetNext(record);
      continue;
    }
    if (!strcmp(record->szFolder, m_szName)) {
      record = m_poslistConnected->LinkGetNext(record);
      continue;
    }
    COsString::SStrPrintf(m_szName, sizeof m_szName, "%s", record->szFolder);
    OsUsbFind* next = m_poslistConnected->LinkGetNext(record);
    for (; next && !strcmp(next->szFolder, m_szName); next = m_poslistConnected->LinkGetNext(next)) {
      if (!IsStaticip(next) || !next->blStaticipPresent) continue;
      next->blStaticipPresent = false;
      OSLOGDBG(OS_LOG_INFO, "staticip>>> remove static device...<%s>", ConnectName(*next));
      OsUsbFind copy = *next;
      copy.eosusbmonitoraction = OS_USBMONITORACTION_REMOVED;
      keep(copy);
      // Steps past the removed record before leaving the loop, so the outer walk resumes behind
      // it.
      next = m_poslistConnected->LinkGetNext(next);
      break;
    }
    if (!next) keep(OsUsbFind());
    record = next;
  }
  // The reports run from the kept copies after the unlock, so the callback does not run under the
  // connected list's lock.
  m_poslistConnected->LinkUnlock();
  for (int i = 0; i < count; ++i) {
    OsUsbFind* removed = &m_aosusbfindRemoved[i];
    // Kept slots without the removed action are placeholders and are not reported.
    if (removed->eosusbmonitoraction != OS_USBMONITORACTION_REMOVED) continue;
    m_pfnReport(removed, m_pvArgument);
    if (!m_poslistPrivate) continue;
    OsUsbFind* own = m_poslistPrivate->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
    // The private record must lose its mark too; while it is marked present, Probe takes an answer
    // as no change and reports nothing.
    for (; own; own = m_poslistPrivate->LinkGetNext(own))
      if (IsStaticip(own) && !strcmp(own->szFolder, removed->szFolder)) own->blStaticipPresent = false;
    m_poslistPrivate->LinkUnlock();
  }
}

void COsStaticipProbe::ProbePass() {
  if (!m_poslistPrivate) return;
  int64_t now = (int64_t)COsTime::GetTimeStamp();
  // The private list stays locked through the pings, web requests and reports of the whole pass,
  // so a slow scanner holds that lock for as long as it takes.
  OsUsbFind* record = m_poslistPrivate->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record; record = m_poslistPrivate->LinkGetNext(record))
    if (IsStaticip(record) && IsDue(*record, now)) Probe(record);
  m_poslistPrivate->LinkUnlock();
}

// Changes a copy so that the private record keeps its configured name and address for later pings.
// The copy is deleted on return, so the callback must not hold on to the pointer. A null
// a_szAddress leaves both fields alone.
void COsStaticipProbe::ReportCopy(const OsUsbFind& a_record, EOSUSBMONITORACTION a_eaction, const char* a_szAddress) {
  OsUsbFind* copy = new (std::nothrow) OsUsbFind(a_record);
  if (!copy) return;
  copy->eosusbmonitoraction = a_eaction;
  if (a_szAddress) {
    COsString::SStrPrintf(copy->szIpv4, sizeof copy->szIpv4, "%s", a_szAddress);
    // Without TLS the scanner is reached by its address; a TLS peer keeps
    // the name its certificate carries.
    if (!COsCfg::TlsSecurityLevel()) COsString::SStrCpy(copy->szIpDns, sizeof copy->szIpDns, a_szAddress);
  }
  m_pfnReport(copy, m_pvArgument);
  delete copy;
}

// Acts on changes: silent and marked present means removed, answering and marked absent means
// added once the identity fits. The two other cases return without a report.
void COsStaticipProbe::Probe(OsUsbFind* a_posusbfind) {
  char address[256] = "";
  bool answered = COsUsb::Ping(ConnectName(*a_posusbfind), atoi(a_posusbfind->szLockPortOut),
                               atoi(a_posusbfind->szLockPortIn), (int)Retries(), (int)RetryTimeout(), nullptr, address,
                               sizeof address, true, a_posusbfind->eossockettls);
  if (!answered) {
    if (!a_posusbfind->blStaticipPresent) return;
    OSLOGDBG(OS_LOG_INFO, "staticip>>> remove device...<%s>", ConnectName(*a_posusbfind));
    a_posusbfind->blStaticipPresent = false;
    ReportCopy(*a_posusbfind, OS_USBMONITORACTION_REMOVED, nullptr);
    return;
  }
  if (a_posusbfind->blStaticipPresent) return;
  int32_t vid = 0, pid = 0;
  char serial[256] = "";
  CollectIdentity(*a_posusbfind, address, &vid, &pid, serial, sizeof serial);
  // The return value of CollectIdentity is not needed, because whatever it could not read is still
  // zero or empty here. The record stays absent, so a later pass can try again when it is due.
  if (!vid || !pid || !serial[0]) {
    OSLOG(OS_LOG_ERROR, "staticip>>> failed to collect data for...<%s> <%s>", a_posusbfind->szFolder,
          a_posusbfind->szSerialNumber);
    return;
  }
  // The address may now belong to another scanner, so vendor, product and serial number must all
  // equal the configured ones before it is reported.
  if (vid != a_posusbfind->lVid || pid != a_posusbfind->lPid || strcmp(serial, a_posusbfind->szSerialNumber)) {
    OSLOG(OS_LOG_ERROR, "staticip>>> rerun the connection tool for...<%s> <%s>", a_posusbfind->szFolder,
          a_posusbfind->szSerialNumber);
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "staticip>>> add device...<%s> <%s>", ConnectName(*a_posusbfind), address);
  ReportCopy(*a_posusbfind, OS_USBMONITORACTION_ADDED, address);
  a_posusbfind->blStaticipPresent = true;
}

// One web reply loaded as JSON; only an answer of status 200 counts.
bool COsStaticipProbe::GetJson(const char* a_szScheme, const char* a_szAddress, const char* a_szPath) {
  char url[512];
  COsString::SStrPrintf(url, sizeof url, "%s://%s/%s", a_szScheme, a_szAddress, a_szPath);
  char* reply = nullptr;
  unsigned long long length = 0;
  long status = 0;
  EOSSTS sts = m_possocket->HttpRequest(url, "GET", nullptr, 0, &reply, &length, kWebTimeoutMs, nullptr, nullptr,
                                        &status);
  // The order matters: Load is reached with a non-null reply of status 200 and nothing else.
  bool loaded = sts == OS_STS_SUCCESS && status == 200 && reply && m_posjson->Load(reply, nullptr, false);
  OsMemFree(reply);
  return loaded;
}

// Fills in what it finds and leaves the other outputs untouched, so the caller must preset them to
// zero and empty. True means that the requests were answered, not that every field was there.
bool COsStaticipProbe::CollectIdentity(const OsUsbFind& a_record, const char* a_szAddress, int32_t* a_plVid,
                                       int32_t* a_plPid, char* a_szSerial, size_t a_size) {
  const char* scheme = COsCfg::TlsSecurityLevel() ? "https" : "http";
  char value[64] = "";
  if (!GetJson(scheme, a_szAddress, "api/config/settings")) return false;
  if (m_posjson->Get("SystemStatus.Vid", value, sizeof value, nullptr, false, nullptr))
    *a_plVid = (int32_t)COsString::StrToFastHex(value);
  if (m_posjson->Get("SystemStatus.Pid", value, sizeof value, nullptr, false, nullptr))
    *a_plPid = (int32_t)COsString::StrToFastHex(value);
  // A non-zero strcmp means any other folder, whose serial number is in the settings reply already
  // loaded.
  if (strcmp(a_record.szFolder, kTwoRequestFolder)) {
    m_posjson->Get("SystemStatus.SerialNum", a_szSerial, (unsigned int)a_size, nullptr, false, nullptr);
    return true;
  }
  // This folder takes its serial number from a second reply, loaded into the same m_posjson, which
  // is why Vid and Pid are read out before.
  if (!GetJson(scheme, a_szAddress, "api/scanner/status")) return false;
  m_posjson->Get("Status.SerialNum", a_szSerial, (unsigned int)a_size, nullptr, false, nullptr);
  return true;
}
