// The channel record of COsUsbHttp and the helpers its sources share.
#ifndef OS_COSUSBHTTP_IMPL_H
#define OS_COSUSBHTTP_IMPL_H

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "os/os_cosusb.h"
#include "os/os_coswebapi.h"

class COsSocket;
class COsXml;
class COsFile;
class COsThread;

// One operator-panel button of the button file.
struct OsOcpButton {
  unsigned int uButtonNumber;
  char szText[256];
  char szPaperSource[32];
  char szGraphicLocation[32];
  char* szImage;  // Base64 of the icon, or null
  char szProgram[512];
};

// One queued event: the HTTP status it came with and its text.
struct OsUsbHttpEvent {
  long lHttpStatus;
  std::string text;
};

struct COsUsbHttpRecord {
  OsUsbFind osusbfind{};
  std::atomic<COsSocket*> possocket{nullptr};
  COsXml* posxmlOcp = nullptr;
  COsFile* posfileButtons = nullptr;
  char szButtonsFolder[512] = "";
  char szButtonsName[64] = "";
  char szButtonsPath[512] = "";
  unsigned short uButtonsChecksum = 0;
  char szPiPath[512] = "";
  char szPiStatusPath[512] = "";
  char szPiFilterSetPath[512] = "";
  char szInquiryPath[512] = "";
  char szFilterPath[512] = "";
  char szEventsPath[512] = "";
  char szLogoutPath[512] = "";
  char szTestFolder[512] = "";
  EOSSTS (*pfnDump)(void*) = nullptr;
  char* szOcpJson = nullptr;
  char szDisplayImagePath[512] = "";
  char* szDisplayImage = nullptr;
  char szDisplayString[256] = "";
  char szSecurityPin[16] = "";
  OsOcpButton ocpbuttonCurrent{};
  OsOcpButton aocpbutton[32]{};
  std::atomic<bool> blRegister{false};
  unsigned int uMaxButtons = 9;
  char szLoggedIn[16] = "";
  char szSessionId[16] = "";
  char szUserName[256] = "";
  bool blMonitoringSent = false;
  char szPcId[64] = "";
  std::atomic<unsigned int> uEventSeqNum{0};
  char szBaseUrl[256] = "";  // guarded by mutexBaseUrl
  std::mutex mutexBaseUrl;
  COsThread* posthreadMonitor = nullptr;
  std::atomic<int> eMonitorStatus{0};
  bool blStarted = false;
  COsThread* posthreadEvent = nullptr;
  std::atomic<int> eEventStatus{0};
  char szPnpListPath[512] = "";
  std::mutex mutexUsb;
  std::mutex mutexSettings;
  WebApiData webapidata{};
  std::atomic<bool> blStop{false};
  // A network channel (the scanner's web API) rather than USB pipes.
  std::atomic<bool> blNetwork{false};
  // The thread objects are deleted by a stop while a user change may wake
  // the monitor thread.
  std::mutex mutexThreads;
  std::atomic<unsigned long long> u64MonitorThreadId{0};
  bool blPrepared = false;
  bool blLogoutSeen = false;
  // The event queue between the monitor thread (and registration) and the
  // event thread.
  std::mutex mutexEvents;
  std::deque<OsUsbHttpEvent> events;
  // The user fields are written by a caller's thread and read by the
  // channel's threads.
  std::mutex mutexUser;
};

// Results of the channel beside the platform's: the scanner belongs to
// another computer; the filter file was rewritten.
constexpr EOSSTS OS_STS_USBHTTP_NOTOWNER = (EOSSTS)16;
constexpr EOSSTS OS_STS_USBHTTP_UPDATE = (EOSSTS)17;

// A configuration number of platform section 1, or the coded default when
// the value is not set.
long OsUsbHttpCfg(unsigned int a_u32Tag, long a_lDefault);

// The scanner-service folder "vsscannerservice/<leaf>" under the directory
// of a configuration tag, created when missing.
std::string OsUsbHttpServiceFolder(unsigned int a_u32Tag, const char* a_szLeaf);

// The USB request frame: the total length (32-bit little-endian), the kind
// '8' for DELETE or '9', three zero bytes, then the HTTP text.  False for a
// method other than GET, POST and DELETE.
bool OsUsbHttpFrame(const char* a_szMethod, const char* a_szUrl, const char* a_szBody, unsigned long long a_u64Body,
                    std::string* a_pframe);

// A file's bytes as URL-safe Base64 in a new block (OsMemFree), or null
// when it cannot be read.
char* OsUsbHttpFileBase64(const char* a_szPath);

// A text percent-encoded (letters and digits kept, every other byte as
// "%XX") within 256 bytes; empty when the encoding does not fit.
std::string OsUsbHttpUriEncode(const char* a_szText);

// The ".events" record of one event text (empty when it is no JSON object)
// and, when the event is a configured button's press, that button's element.
std::string OsUsbHttpEventRecord(const char* a_szEvent, const char* a_szButtons, const char* a_szUserName,
                                 unsigned long long a_u64Now, std::string* a_pbutton);

// The sequence number a long-poll answer gives the channel.
unsigned int OsUsbHttpSequenceNumber(const char* a_szReply, unsigned int a_u32Current);

// The status merged from a new answer and the previous status file.
void OsUsbHttpMergeStatus(const WebApiData* a_pprevious, const WebApiData* a_pcurrent, WebApiData* a_pmerged);

// A request body as logs and traces may show it: the security PIN's value
// replaced by "<set>".
std::string OsUsbHttpSecretsHidden(const char* a_szText);

// This computer's PC id from the file "pcid.txt" at a_szPath, in its two
// steps.  The first reads the id the file holds; a text that is not a GUID
// is deleted and gives "" as a missing file does.  The second keeps an id
// the first step found, else makes a new one and links it into place,
// unless another process linked its own first: then that one is read back,
// so every process of the computer ends with the one id.
std::string OsUsbHttpPcIdRead(const char* a_szPath);
std::string OsUsbHttpPcIdSettle(const char* a_szPath, const char* a_szFolder, const std::string& a_read);

#endif
