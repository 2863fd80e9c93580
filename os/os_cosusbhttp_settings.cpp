// The scanner's status exchange: its web API's settings (and status) read,
// merged with the previous status file and written back as the model's
// ".inquiry", and, for a scanner with a USB host connection, its filter
// file rebuilt from it.
#include <strings.h>

#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp.h"
#include "os/os_cosusbhttp_impl.h"
#include "os/os_coswebapi.h"

// The current answer wins, and the previous status only fills what it left empty. If vendor or
// product id differ, the previous record is emptied first, so one model's addresses are not
// carried over to another.
void OsUsbHttpMergeStatus(const WebApiData* a_pprevious, const WebApiData* a_pcurrent, WebApiData* a_pmerged) {
  WebApiData previous = *a_pprevious;
  if (a_pcurrent->uVid != previous.uVid || a_pcurrent->uPid != previous.uPid) previous = WebApiData{};
  WebApiData& m = *a_pmerged;
  m = *a_pcurrent;
  // Once seen, the USB host connection stays set in the merged record for as long as the ids
  // match. Code that needs the present state must look at the current record, as ExchangeSettings
  // does.
  if (!m.iUsbHostConnected) m.iUsbHostConnected = previous.iUsbHostConnected;
  m.iEth0CarrierDetected = 1;
  // The address decides for its whole group. When it is missing, mode, MAC and netmask are taken
  // from the previous status as well, even if the scanner sent some of them, so one set never
  // mixes two readings. The Wi-Fi group below works the same way.
  if (!m.szEth0IpAddress[0]) {
    memcpy(m.szEth0IpAddress, previous.szEth0IpAddress, sizeof m.szEth0IpAddress);
    memcpy(m.szEth0IpMode, previous.szEth0IpMode, sizeof m.szEth0IpMode);
    memcpy(m.szEth0MacAddress, previous.szEth0MacAddress, sizeof m.szEth0MacAddress);
    memcpy(m.szEth0Netmask, previous.szEth0Netmask, sizeof m.szEth0Netmask);
  }
  if (!m.szWifiIpAddress[0]) {
    memcpy(m.szWifiBitrate, previous.szWifiBitrate, sizeof m.szWifiBitrate);
    m.iWifiSignalStrength = previous.iWifiSignalStrength;
    m.iWifiLinkQuality = previous.iWifiLinkQuality;
    memcpy(m.szWifiEssid, previous.szWifiEssid, sizeof m.szWifiEssid);
    memcpy(m.szWifiIpAddress, previous.szWifiIpAddress, sizeof m.szWifiIpAddress);
    memcpy(m.szWifiMacAddress, previous.szWifiMacAddress, sizeof m.szWifiMacAddress);
    memcpy(m.szWifiMode, previous.szWifiMode, sizeof m.szWifiMode);
    memcpy(m.szWifiNetmask, previous.szWifiNetmask, sizeof m.szWifiNetmask);
    memcpy(m.szWifiStaIpMode, previous.szWifiStaIpMode, sizeof m.szWifiStaIpMode);
  }
  if (!m.szHostName[0]) memcpy(m.szHostName, previous.szHostName, sizeof m.szHostName);
  if (!m.szHccEnableSsl[0]) memcpy(m.szHccEnableSsl, previous.szHccEnableSsl, sizeof m.szHccEnableSsl);
}

namespace {

// ExchangeSettings passes the unmerged current record, so an address that is only in the status
// file counts as a difference.
bool SameIdentity(const WebApiData& a_a, const WebApiData& a_b) {
  return a_a.uVid == a_b.uVid && a_a.uPid == a_b.uPid && !strcmp(a_a.szHostName, a_b.szHostName) &&
         !strcmp(a_a.szSerialNum, a_b.szSerialNum) && !strcmp(a_a.szEth0IpAddress, a_b.szEth0IpAddress) &&
         !strcmp(a_a.szWifiIpAddress, a_b.szWifiIpAddress) && !strcmp(a_a.szHccEnableSsl, a_b.szHccEnableSsl);
}

}  // namespace

// The settings answer (and, without a serial number, the status answer)
// read into *a_pcurrent; 0, or 1 on failure.
EOSSTS COsUsbHttp::ReadSettings(bool a_blUnregisterFirst, WebApiData* a_pcurrent) {
  char* reply = nullptr;
  unsigned long long length = 0;
  // Answers 429 and 408 are retried every 100 ms until something else comes or blStop is set, and
  // they count as attempts too. Other failures are retried at once on attempts 0 and 1 and end the
  // read on attempt 2, the third try.
  for (int attempt = 0;; ++attempt) {
    // The lock argument is false because the caller, GetApiConfigSettings, already holds
    // mutexSettings.
    if (a_blUnregisterFirst) DeleteApiScannerEvent(true, true, false);
    long status = 0;
    EOSSTS sts = WriteRead("GET", "api/config/settings", nullptr, 0, &reply, &length, 5000, false, &status);
    // A status of 0 is accepted as well as 200, provided that the transfer succeeded and the reply
    // has text.
    if (sts == OS_STS_SUCCESS && (status == 200 || status == 0) && reply && reply[0]) break;
    OSLOG(OS_LOG_ERROR, "event>>> WriteRead failed...GET %s/api/config/settings - %d %d <%s> %d", BaseUrl().c_str(),
          (int)sts, (int)status, reply ? reply : "", (int)length);
    OsMemFree(reply);
    reply = nullptr;
    if (m_p->blStop) {
      OSLOG(OS_LOG_INFO, "event>>> exit requested...");
      return OS_STS_FAIL;
    }
    bool busy = status == 429 || status == 408;
    if (busy || attempt >= 2)
      OSLOG(OS_LOG_ERROR, "event>>> WriteRead failed...GET %s/api/config/settings, retrying", BaseUrl().c_str());
    if (busy) {
      COsTime::Sleep(100, __FILE__, __LINE__);
      continue;
    }
    if (attempt >= 2) return OS_STS_FAIL;
  }
  OSLOG(OS_LOG_INFO, "event>>> inquiry=<%s>", reply);
  OSLOGDBG(OS_LOG_INFO, "event>>> USB <%s>", reply);
  bool read = COsWebApi::GetWebApiData(reply, a_pcurrent, true);
  if (!read) OSLOG(OS_LOG_ERROR, "event>>> Load failed...<%s>", reply);
  OsMemFree(reply);
  reply = nullptr;
  if (!read) return OS_STS_FAIL;
  // The settings answer is enough when it names the serial number. Otherwise the status answer is
  // read into the same record.
  if (a_pcurrent->szSerialNum[0]) return OS_STS_SUCCESS;
  long status = 0;
  EOSSTS sts = WriteRead("GET", "api/scanner/status", nullptr, 0, &reply, &length, 5000, false, &status);
  if (sts != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "event>>> WriteRead failed...GET %s/api/config/settings - %d %d <%s> %d", BaseUrl().c_str(),
          (int)sts, (int)status, reply ? reply : "", (int)length);
  if (m_p->blStop) {
    OSLOG(OS_LOG_INFO, "event>>> exit requested...");
    OsMemFree(reply);
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_INFO, "event>>> USB <%s>", reply ? reply : "");
  read = COsWebApi::GetWebApiData(reply, a_pcurrent, false);
  if (!read) OSLOG(OS_LOG_ERROR, "event>>> Load failed...<%s>", reply ? reply : "");
  OsMemFree(reply);
  return read ? OS_STS_SUCCESS : OS_STS_FAIL;
}

// Holds mutexSettings over the whole exchange, requests and file access included, so callers must
// not hold it already, and others who need the settings wait that long. webapidata receives the
// scanner's own answer, not the merged record, and does so after a failed exchange too.
EOSSTS COsUsbHttp::GetApiConfigSettings(bool a_blUnregisterFirst) {
  OSLOGDBG(OS_LOG_INFO, "event>>> GetApiConfigSettings enter...");
  std::lock_guard<std::mutex> settings(m_p->mutexSettings);
  WebApiData previous{}, current{}, merged{};
  EOSSTS result = ExchangeSettings(a_blUnregisterFirst, &previous, &current, &merged);
  m_p->webapidata = current;
  OSLOG(OS_LOG_INFO, result == OS_STS_USBHTTP_UPDATE ? "event>>> GetApiConfigSettings exit...OS_STS_UPDATE"
                                                     : "event>>> GetApiConfigSettings exit...OS_STS_SUCCESS");
  return result;
}

EOSSTS COsUsbHttp::ExchangeSettings(bool a_blUnregisterFirst, WebApiData* a_pprevious, WebApiData* a_pcurrent,
                                    WebApiData* a_pmerged) {
  // A test folder, when set, redirects both the reading and the writing, so the real status file
  // is not touched.
  std::string inquiry = m_p->szTestFolder[0] ? std::string(m_p->szTestFolder) + "/test.inquiry" : m_p->szInquiryPath;
  char* text = nullptr;
  unsigned long length = 0;
  if (COsFile::ReadFile(inquiry.c_str(), &text, true, 0, &length, 2000) == OS_STS_SUCCESS && text) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> USB <%s>", text);
    bool read = COsWebApi::GetWebApiData(text, a_pprevious, true);
    if (!read) OSLOG(OS_LOG_ERROR, "event>>> Load failed...<%s>", text);
    OsMemFree(text);
    if (!read) return OS_STS_FAIL;
  } else {
    // A missing status file is no error. The previous record stays zeroed, and its uVid of 0 marks
    // this as a first exchange further down.
    OsMemFree(text);
  }
  if (ReadSettings(a_blUnregisterFirst, a_pcurrent) != OS_STS_SUCCESS) return OS_STS_FAIL;
  OsUsbHttpMergeStatus(a_pprevious, a_pcurrent, a_pmerged);
  char* status = COsWebApi::StatusFileText(a_pmerged);
  if (!status) {
    OSLOG(OS_LOG_ERROR, "event>>> OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  // The channel is its only writer and it outlives the service's restarts:
  // replaced whole, so that a death mid-write never leaves a text that
  // does not parse, which would end every later exchange here.
  EOSSTS sts = OsFileReplaceLocked(inquiry.c_str(), status, strlen(status), 10000);
  OsMemFree(status);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "event>>> OsFileWriteFile failed...<%s>", inquiry.c_str());
    return sts;
  }
  // During an installation only the status file is brought up to date; the filter file is left as
  // it is.
  if (COsUsb::IsInstallerRunning(1, nullptr)) {
    OSLOG(OS_LOG_INFO, "event>>> installer detected, we wrote .inquiry, we're done...");
    return OS_STS_SUCCESS;
  }
  // With an earlier status the work can end early: no USB host connection now, or the same
  // identity and a filter file that already has the serial number. A first exchange skips these
  // tests and meets the general ones below.
  if (a_pprevious->uVid) {
    if (!a_pcurrent->iUsbHostConnected) return OS_STS_SUCCESS;
    if (SameIdentity(*a_pcurrent, *a_pprevious) && FilterNamesSerial(a_pcurrent->szSerialNum)) return OS_STS_SUCCESS;
  }
  if (OsUsbHttpCfg(OS_CFGTAG_FORCE_USBUPDATESFILTERFILE, 1) == 0) {
    OSLOGDBG(OS_LOG_INFO, "event>>> skip updating the filter file (const.ini)...");
    return OS_STS_SUCCESS;
  }
  if (!OsUsbIsServiceProcess()) return OS_STS_SUCCESS;
  if (!a_pcurrent->iUsbHostConnected) {
    OSLOGDBG(OS_LOG_INFO, "event>>> USB not detected (this is okay)...<%s>", m_p->szFilterPath);
    return OS_STS_SUCCESS;
  }
  if (!a_pcurrent->szSerialNum[0]) {
    OSLOGDBG(OS_LOG_INFO, "event>>> Missing inquiry's serial number...<%s>", m_p->szFilterPath);
    return OS_STS_SUCCESS;
  }
  // The merged record is used, so details missing from this answer come from the previous status.
  // The result goes back through GetApiConfigSettings to MonitorUsb, which ends its pass on
  // OS_STS_USBHTTP_UPDATE.
  return FilterUpdate(a_pmerged);
}

// True when the filter file cannot be read or already names the serial
// number: nothing to rebuild.
bool COsUsbHttp::FilterNamesSerial(const char* a_szSerial) {
  char* filter = nullptr;
  unsigned long length = 0;
  // Returning true for an unreadable file makes ExchangeSettings stop before FilterUpdate when the
  // identity is unchanged.
  if (COsFile::ReadFile(m_p->szFilterPath, &filter, true, 0, &length, 5000) != OS_STS_SUCCESS || !filter) {
    OsMemFree(filter);
    return true;
  }
  char serial[256];
  OsUsbElement(filter, "serialnumber", serial);
  OsMemFree(filter);
  // Case is ignored, so a serial number that differs only in upper and lower case does not cause a
  // rebuild.
  return strcasecmp(serial, a_szSerial) == 0;
}
