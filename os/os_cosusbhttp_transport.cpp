// The event channel's transport: one request over the platform HTTP client
// or, for a USB scanner, as HTTP text behind an eight-byte frame header for
// its interrupt pipes; the request test hook and the dump of USB traffic.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "os/os_coscfg.h"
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

// Builds the text in a buffer sized for the request, then puts the header in front. The header
// holds the total length, its own 8 bytes included, low byte first, then a type byte: '8' for
// DELETE, '9' for GET and POST. GET of "/x" makes 30 characters, so the total is 38 and the header
// starts 26 00 00 00 in hex. Any other method returns false and leaves the caller's frame
// untouched.
bool OsUsbHttpFrame(const char* a_szMethod, const char* a_szUrl, const char* a_szBody, unsigned long long a_u64Body,
                    std::string* a_pframe) {
  // Only POST carries its body in the text, so only a method starting with 'P' gets extra room;
  // the 512 covers the request line and headers.
  size_t size = 512 + (a_szMethod[0] == 'P' ? (size_t)a_u64Body : 0);
  std::string text(size, '\0');
  int length;
  if (!strcmp(a_szMethod, "GET")) {
    length = snprintf(&text[0], size - 8, "GET %s HTTP/1.1\r\nHost: USB\r\n\r\n", a_szUrl);
  } else if (!strcmp(a_szMethod, "DELETE")) {
    length = snprintf(&text[0], size - 8, "DELETE %s HTTP/1.1\r\nHost: USB\r\nAccept: text/html, */*; q=0.01\r\n\r\n",
                      a_szUrl);
  } else if (!strcmp(a_szMethod, "POST")) {
    length = snprintf(&text[0], size - 8,
                      "POST %s HTTP/1.1\r\nHost: USB\r\nContent-Length: %d\r\nContent-Type: application/json; "
                      "charset=UTF-8\r\n\r\n%.*s",
                      a_szUrl, (int)a_u64Body, (int)a_u64Body, a_szBody ? a_szBody : "");
  } else {
    return false;
  }
  // A negative result is a formatting error. A result above the limit is the length snprintf would
  // have needed, not what it wrote, so it has to be cut back before the resize.
  if (length < 0) return false;
  // The text is bounded by the buffer less its header.
  if ((size_t)length > size - 9) length = (int)(size - 9);
  text.resize(length);
  uint32_t total = (uint32_t)length + 8;
  unsigned char header[8] = {(unsigned char)(total & 0xFF), (unsigned char)((total >> 8) & 0xFF),
                             (unsigned char)((total >> 16) & 0xFF), (unsigned char)(total >> 24),
                             (unsigned char)(a_szMethod[0] == 'D' ? '8' : '9'), 0, 0, 0};
  a_pframe->assign(reinterpret_cast<char*>(header), 8);
  a_pframe->append(text);
  return true;
}

namespace {

void Dump(EOSSTS (*a_pfnDump)(void*), const char* a_szText) {
  // The callback takes a plain void pointer, hence the cast. Callers pass temporaries here, so the
  // text is valid only during the call.
  if (a_pfnDump) a_pfnDump(const_cast<char*>(a_szText));
}

void LogRequest(const char* a_szMethod, const char* a_szUrl, int a_iTimeoutMs, const char* a_szBody) {
  // A request without a body is logged with three fields, so a null pointer never reaches the
  // masking or the format.
  if (a_szBody)
    OSLOGDBG(OS_LOG_INFO, "event>>> req <%s> <%s> <%d> <%s>", a_szMethod, a_szUrl, a_iTimeoutMs,
             OsUsbHttpSecretsHidden(a_szBody).c_str());
  else
    OSLOGDBG(OS_LOG_INFO, "event>>> req <%s> <%s> <%d>", a_szMethod, a_szUrl, a_iTimeoutMs);
}

}  // namespace

// The security PIN of a registration body is a secret: logs and traces show
// "<set>" in its place.
std::string OsUsbHttpSecretsHidden(const char* a_szText) {
  std::string text = a_szText ? a_szText : "";
  // The key includes the colon and the opening quote, so the position right after a match is the
  // first character of the value. {"SecurityPin":"1234"} becomes {"SecurityPin":"<set>"}.
  const std::string key = "\"SecurityPin\":\"";
  size_t at = text.find(key);
  while (at != std::string::npos) {
    size_t start = at + key.size();
    size_t end = text.find('"', start);
    // A value with no closing quote, as in cut-off text, is masked to the end. An empty value
    // stays empty.
    if (end == std::string::npos) end = text.size();
    if (end > start) text.replace(start, end - start, "<set>");
    // The search goes on behind the key just handled; starting at the same key again would never
    // end.
    at = text.find(key, start);
  }
  return text;
}

// Joins base address and path, then hands the request to the network or the USB path. The delete
// flag matters only to USB, where it bounds the wait for the pipes.
EOSSTS COsUsbHttp::WriteRead(const char* a_szMethod, const char* a_szPath, const char* a_szBody,
                             unsigned long long a_u64BodyLength, char** a_pszReply,
                             unsigned long long* a_pu64ReplyLength, int a_iTimeoutMs, bool a_blDelete,
                             long* a_plHttpStatus) {
  // The outputs are cleared before anything can fail, so a caller may free the reply on every
  // return.
  if (a_pszReply) *a_pszReply = nullptr;
  if (a_pu64ReplyLength) *a_pu64ReplyLength = 0;
  char url[256];
  COsString::SStrPrintf(url, sizeof url, "%s/%s", BaseUrl().c_str(), a_szPath);
  // A null text or a zero length both count as no body; the paths below test only the pointer.
  const char* body = a_szBody && a_u64BodyLength ? a_szBody : nullptr;
  if (m_p->blNetwork) return WriteReadNetwork(a_szMethod, url, body, a_u64BodyLength, a_pszReply,
                                              a_pu64ReplyLength, a_iTimeoutMs, a_plHttpStatus);
  return WriteReadUsb(a_szMethod, url, body, a_u64BodyLength, a_pszReply, a_pu64ReplyLength, a_iTimeoutMs,
                      a_blDelete, a_plHttpStatus);
}

EOSSTS COsUsbHttp::WriteReadNetwork(const char* a_szMethod, const char* a_szUrl, const char* a_szBody,
                                    unsigned long long a_u64BodyLength, char** a_pszReply,
                                    unsigned long long* a_pu64ReplyLength, int a_iTimeoutMs, long* a_plHttpStatus) {
  if (m_p->pfnDump) {
    Dump(m_p->pfnDump, "\n>>> REQUEST BEGIN");
    Dump(m_p->pfnDump, a_szMethod);
    Dump(m_p->pfnDump, a_szUrl);
    if (a_szBody) Dump(m_p->pfnDump, OsUsbHttpSecretsHidden(a_szBody).c_str());
    Dump(m_p->pfnDump, ">>> REQUEST END");
  }
  LogRequest(a_szMethod, a_szUrl, a_iTimeoutMs, a_szBody);
  // Only the monitor thread uses the channel's client; a request from any
  // other thread (a stop, a user change) has a client of its own, so it
  // never waits behind the long poll.
  COsSocket own;
  COsSocket* channel = m_p->possocket;
  // The condition groups as (monitor thread and channel) ? channel : own, so a monitor thread
  // without a channel client also falls back to the local one.
  COsSocket* client = OnMonitorThread() && channel ? channel : &own;
  char* reply = nullptr;
  unsigned long long length = 0;
  long status = 0;
  // A negative time-out becomes 0 before the cast, which would otherwise turn it into a huge
  // unsigned wait.
  EOSSTS sts = client->HttpRequest(a_szUrl, a_szMethod, a_szBody, (unsigned long)a_u64BodyLength, &reply, &length,
                                   (unsigned long)(a_iTimeoutMs < 0 ? 0 : a_iTimeoutMs), nullptr, nullptr, &status);
  // The HTTP status is passed on even when the request failed, so it is set before the error
  // return.
  if (a_plHttpStatus) *a_plHttpStatus = status;
  if (sts != OS_STS_SUCCESS) {
    OsMemFree(reply);
    return sts;
  }
  if (m_p->pfnDump && reply) {
    Dump(m_p->pfnDump, "\n>>> RESPONSE BEGIN");
    Dump(m_p->pfnDump, reply);
    Dump(m_p->pfnDump, ">>> RESPONSE END");
  }
  OSLOGDBG(OS_LOG_INFO, "event>>> rsp <%d> <%s>", 0, reply ? reply : "");
  // Ownership of the reply moves to the caller, who releases it with OsMemFree. A caller that gave
  // no pointer has it freed here.
  if (a_pszReply)
    *a_pszReply = reply;
  else
    OsMemFree(reply);
  if (a_pu64ReplyLength) *a_pu64ReplyLength = length;
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbHttp::WriteReadUsb(const char* a_szMethod, const char* a_szUrl, const char* a_szBody,
                                unsigned long long a_u64BodyLength, char** a_pszReply,
                                unsigned long long* a_pu64ReplyLength, int a_iTimeoutMs, bool a_blDelete,
                                long* a_plHttpStatus) {
  // USB requests need the monitor: without its thread they fail, and a monitor status other than
  // success is returned as the result of the request.
  if (!m_p->posthreadMonitor) return OS_STS_FAIL;
  if (m_p->eMonitorStatus != OS_STS_SUCCESS) return (EOSSTS)(int)m_p->eMonitorStatus;
  // One request at a time uses the pipes; a DELETE does not wait long and
  // goes on without the lock.
  std::unique_lock<std::mutex> pipes(m_p->mutexUsb, std::defer_lock);
  // The loop retries a lock that was deferred above. The counter grows by 100 a pass, so a DELETE
  // leaves on its 51st failed try, at 5000; other requests keep trying. The unique_lock releases
  // the mutex on return only if it owns it, so leaving without it is allowed.
  for (int tries = 0; !pipes.try_lock(); tries += 100) {
    if (a_blDelete && tries > 4999) {
      OSLOG(OS_LOG_ERROR, "OsSyncSpinLockNoWait timeout on delete (keep going)...");
      break;
    }
    COsTime::Sleep(0, __FILE__, __LINE__);
  }
  std::string frame;
  if (!OsUsbHttpFrame(a_szMethod, a_szUrl, a_szBody, a_u64BodyLength, &frame)) {
    OSLOG(OS_LOG_ERROR, "unrecognized method...<%s>", a_szMethod);
    return OS_STS_SUCCESS;
  }
  // Reads the length back from the header for the log. Each byte goes through unsigned char first,
  // since a plain char of 0x80 or more could sign-extend and spoil the sum.
  unsigned int length = (unsigned char)frame[0] | (unsigned char)frame[1] << 8 | (unsigned char)frame[2] << 16 |
                        (unsigned int)(unsigned char)frame[3] << 24;
  OSLOGDBG(OS_LOG_INFO, "event>>> req usb header=(%u,%u)", length, (unsigned)(unsigned char)frame[4]);
  // The header holds zero bytes that would end a C string, so the printable text starts 8 bytes
  // in.
  std::string text = OsUsbHttpSecretsHidden(frame.c_str() + 8);
  if (m_p->pfnDump) {
    Dump(m_p->pfnDump, "\n>>> REQUEST BEGIN");
    Dump(m_p->pfnDump, text.c_str());
    Dump(m_p->pfnDump, ">>> REQUEST END");
  }
  LogRequest(a_szMethod, a_szUrl, a_iTimeoutMs, a_szBody);
  OSLOGDBG(OS_LOG_INFO, "event>>> usb <%s>", text.c_str());
  // A caller that wants neither reply nor length does not wait for an answer; its HTTP status is
  // left as it was.
  if (!a_pszReply && !a_pu64ReplyLength) return OS_STS_SUCCESS;
  char* reply = nullptr;
  unsigned long long replyLength = 0;
  EOSSTS sts = ReadUsb(nullptr, &reply, &replyLength, a_iTimeoutMs, true, a_blDelete, (unsigned char)frame[4]);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "event>>> rsp <%d> <%s>", (int)sts, reply ? reply : "error");
  } else {
    if (m_p->pfnDump && reply) {
      Dump(m_p->pfnDump, "\n>>> RESPONSE BEGIN");
      Dump(m_p->pfnDump, reply);
      Dump(m_p->pfnDump, ">>> RESPONSE END");
    }
    OSLOGDBG(OS_LOG_INFO, "event>>> rsp <%d> <%s>", 0, reply ? reply : "");
  }
  // The USB path takes no HTTP status from the reply and reports 0. Unlike the network path, it
  // hands over whatever reply there is even when the read failed.
  if (a_plHttpStatus) *a_plHttpStatus = 0;
  if (a_pszReply)
    *a_pszReply = reply;
  else
    OsMemFree(reply);
  if (a_pu64ReplyLength) *a_pu64ReplyLength = replyLength;
  return sts;
}

// Checks that the device's configuration names both interrupt pipes with an endpoint other than 0.
// The numbers are only tested, not kept.
EOSSTS COsUsbHttp::UsbOpen() {
  char library[512];
  OsUsbModelLibrary(library, sizeof library, m_p->osusbfind.szFolder);
  char* config = COsUsb::DeviceConfig(library);
  if (!config) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  auto endpoint = [config](const char* a_szPipe) -> unsigned long {
    // The element is looked up from the pipe's name onwards, so the number found follows that
    // name. A pipe the text does not name gives 0.
    const char* at = strstr(config, a_szPipe);
    return at ? OsUsbElementNumber(at, "endpoint", 10) : 0;
  };
  // "OS_USBPIPE_BULKINTERRUPT" is not part of "OS_USBPIPE_BULKOUTINTERRUPT".
  unsigned long in = endpoint("OS_USBPIPE_BULKINTERRUPT");
  unsigned long out = endpoint("OS_USBPIPE_BULKOUTINTERRUPT");
  EOSSTS sts = OS_STS_SUCCESS;
  // A configured test folder waives the endpoint check. The error prints the configuration, so the
  // text is freed only after it.
  if (!m_p->szTestFolder[0] && (!in || !out)) {
    OSLOG(OS_LOG_ERROR, "missing interrupt info...<%s>", config);
    sts = OS_STS_FAIL;
  }
  OsMemFree(config);
  return sts;
}

// The pipe transfer itself is not provided on this platform: nothing is
// read, nothing is pending.
EOSSTS COsUsbHttp::ReadUsb(COsThread*, char** a_pszText, unsigned long long* a_pu64Length, int, bool, bool,
                           unsigned char) {
  // Null and zero let callers log, pass on or free the result as usual.
  if (a_pszText) *a_pszText = nullptr;
  if (a_pu64Length) *a_pu64Length = 0;
  return OS_STS_SUCCESS;
}

void COsUsbHttp::DrainUsb() {}

void COsUsbHttp::UsbClose() {}

// Sends one request described by a JSON file, whose path is in the environment variable, through
// the normal WriteRead path. An unset variable or a missing file returns OS_STS_FAIL without
// sending anything.
EOSSTS COsUsbHttp::UsbHttpTest() {
  char path[512] = "";
  if (COsCfg::GetEnv("VSQ_USBHTTPTEST", "", sizeof path, path) != OS_STS_SUCCESS || !path[0] ||
      !COsFile::Exists(path))
    return OS_STS_FAIL;
  char* text = nullptr;
  unsigned long length = 0;
  EOSSTS sts = COsFile::ReadFile(path, &text, true, 0, &length, -1);
  if (sts != OS_STS_SUCCESS) return sts;
  COsJson json;
  if (!text || !json.Load(text, nullptr, false)) {
    OsMemFree(text);
    return OS_STS_FAIL;
  }
  OsMemFree(text);
  char method[16] = "", uri[1024] = "", timeout[32] = "";
  json.Get("method", method, sizeof method, nullptr, false, nullptr);
  json.Get("uri", uri, sizeof uri, nullptr, false, nullptr);
  json.Get("timeout", timeout, sizeof timeout, nullptr, false, nullptr);
  std::string body(65536, '\0');
  json.Get("body", &body[0], (unsigned int)body.size(), nullptr, false, nullptr);
  // The buffer is filled as a C string, so it is cut to its text; otherwise all 65536 bytes would
  // count as the body length. An absent body gives length 0, which WriteRead treats as none.
  body.resize(strlen(body.c_str()));
  int ms = atoi(timeout);
  // An absent or non-numeric time-out reads as 0 and becomes 5000.
  if (ms == 0) ms = 5000;
  char* reply = nullptr;
  long status = 0;
  sts = WriteRead(method, uri, body.c_str(), body.size(), &reply, nullptr, ms, false, &status);
  OSLOGDBG(OS_LOG_INFO, "httptest>>> req <%s> <%s> <%s>", method, uri, body.c_str());
  OSLOGDBG(OS_LOG_INFO, "httptest>>> rsp <%d> <%d> <%s>", (int)sts, (int)status, reply ? reply : "");
  OsMemFree(reply);
  return sts;
}

void COsUsbHttp::UsbEventDump(bool a_blSend, const char* a_szTag, const void* a_pvData, unsigned long long a_u64Size) {
  if (OsUsbHttpCfg(OS_CFGTAG_FORCE_USBEVENTDUMP, 0) == 0) return;
  char folder[512];
  COsFile::PathSet(folder, sizeof folder, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
  COsFile::PathAppend(folder, sizeof folder, "usb");
  if (!COsFile::Exists(folder)) COsFile::Create(folder);
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char name[256];
  // 2 March 2031, 04:05:06, tag "evt", sending gives "20310302040506000000_evt_send". The last six
  // digits are fixed at 0, so packets of one second share a name and need the suffixes below.
  COsString::SStrPrintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d%06d_%s_%s", local.tm_year + 1900,
                        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0,
                        a_szTag ? a_szTag : "", a_blSend ? "send" : "recv");
  char path[768] = "";
  // Takes the first suffix not yet in use. When all four exist, the path stays at the last one.
  for (const char* suffix : {".txt", "a.txt", "b.txt", "c.txt"}) {
    COsString::SStrPrintf(path, sizeof path, "%s/%s%s", folder, name, suffix);
    if (!COsFile::Exists(path)) break;
  }
  std::string data;
  if (a_pvData && a_u64Size) {
    // The size is given explicitly because packets may contain zero bytes.
    data.assign(static_cast<const char*>(a_pvData), (size_t)a_u64Size);
  } else {
    // A null pointer or zero size still leaves a file, which records both values in place of the
    // data.
    char bad[64];
    COsString::SStrPrintf(bad, sizeof bad, "bad value: %p %u", a_pvData, (unsigned)a_u64Size);
    data = bad;
  }
  if (COsFile::WriteFile(path, data.c_str(), true, false, -1, data.size()) != OS_STS_SUCCESS)
    OSLOGDBG(OS_LOG_INFO, "OsFileWriteFile failed...<%s>", path);
}
