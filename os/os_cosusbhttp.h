// The event channel between one scanner and this computer: it registers
// this computer and the scanner's operator-panel buttons with the scanner,
// keeps a long poll open for the scanner's events, writes each event to the
// model's ".events" record and starts the program of a pressed button.  It
// also keeps the scanner's status file and, for a USB-connected scanner,
// its filter file.  Device access makes one without channel files only to
// read this computer's PC id.
#ifndef OS_COSUSBHTTP_H
#define OS_COSUSBHTTP_H

#include <cstddef>
#include <string>

#include "os/os_cosxml.h"
#include "os/os_types.h"

struct COsUsbHttpRecord;
struct WebApiData;
class COsDeviceList;
class COsThread;

#define OS_USBHTTP_HANDLER(name)                \
  EOSSTS name(OsXmlCallback* a_posxmlcallback); \
  static OS_EXPORT EOSSTS COsUsbHttp_##name(OsXmlCallback* a_posxmlcallback)

class COsUsbHttp {
 public:
  // a_uMaxButtons 0xFFFFFFFF means 9.  Without a_blPrepare the object only
  // provides the PC id (copied into a_szPcId when given).
  // The public operations are exported for the scanner service and for
  // device code loaded at run time.
  OS_EXPORT COsUsbHttp(unsigned int a_uMaxButtons, const char* a_szTestFolder, EOSSTS (*a_pfnDump)(void*),
                       bool a_blPrepare, char* a_szPcId, size_t a_sizePcId);
  OS_EXPORT ~COsUsbHttp();
  COsUsbHttp(const COsUsbHttp&) = delete;
  COsUsbHttp& operator=(const COsUsbHttp&) = delete;

  OS_EXPORT bool MonitorStart(const char* a_szDeviceList);
  OS_EXPORT void MonitorStop(bool a_blUnregister);
  OS_EXPORT void MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId, const char* a_szUserName);
  bool UpdateOcp(bool a_blCancel);

  // Transport (network or framed USB).
  EOSSTS WriteRead(const char* a_szMethod, const char* a_szPath, const char* a_szBody,
                   unsigned long long a_u64BodyLength, char** a_pszReply, unsigned long long* a_pu64ReplyLength,
                   int a_iTimeoutMs, bool a_blDelete, long* a_plHttpStatus);
  EOSSTS UsbOpen();
  EOSSTS ReadUsb(COsThread* a_posthread, char** a_pszText, unsigned long long* a_pu64Length, int a_iTimeoutMs,
                 bool a_blReply, bool a_blDelete, unsigned char a_u8Kind);
  void DrainUsb();
  void UsbClose();
  EOSSTS UsbHttpTest();
  static void UsbEventDump(bool a_blSend, const char* a_szTag, const void* a_pvData, unsigned long long a_u64Size);

  // Registration and the scanner's status.
  EOSSTS PostApiScannerEvent(bool a_blPanel, bool a_blForce);
  EOSSTS DeleteApiScannerEvent(bool a_blDrain, bool a_blWait, bool a_blLock);
  EOSSTS GetApiConfigSettings(bool a_blUnregisterFirst);
  static bool PrimeFilterFile();

  // Thread entries and the button-file watcher's callback.
  static void* MonitorLaunchpad(void* a_pvThread);
  static void* EventLaunchpad(void* a_pvThread);
  static EOSSTS UpdateOcpLaunchpad(void* a_pvOsFile);

  // The button template's handlers, found by the dispatcher by name.
  OS_USBHTTP_HANDLER(EnterOcpbuttons);
  OS_USBHTTP_HANDLER(ExitOcpbuttons);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsDisplayimage);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsDisplaystring);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsSecuritypin);
  OS_USBHTTP_HANDLER(EnterOcpbuttonsButton);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsButton);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsButtonButtonnumber);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsButtonText);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsButtonPapersource);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsButtonFilename);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsButtonOcpgraphiclocation);
  OS_USBHTTP_HANDLER(ExitOcpbuttonsButtonProgram);

  // What the registration and the event record are made of, for the
  // channel's tests: the "EventButtons" fragment, the display image and
  // the display string last parsed.
  const char* OcpJson() const;
  const char* DisplayImage() const;
  const char* DisplayString() const;
  // Parses a button text through the template, as registration does.
  EOSSTS ParseButtons(const char* a_szText);

 private:
  void Monitor(COsThread* a_posthread);
  EOSSTS MonitorNetwork(COsThread* a_posthread);
  EOSSTS MonitorUsb(COsThread* a_posthread);
  void Event(COsThread* a_posthread);
  void HandleEvent(const char* a_szText);
  bool Stopping(COsThread* a_posthread) const;
  bool WaitOn(COsThread* a_posthread, int a_iMs);
  void QueueEvent(long a_lHttpStatus, const char* a_szText);
  void SetPaths();
  void ReadPcIdFrom(const std::string& a_folder);
  void PrepareButtonParser();
  void AppendHostName();
  void ChooseDisplayImage();
  void BuildButtonJson();
  bool StartButtonWatch();
  EOSSTS SendDelete(int a_iTimeoutMs, long* a_plHttpStatus);
  void WritePiStatus(const char* a_szWord);
  void NotOwner();
  EOSSTS FilterUpdate(const WebApiData* a_pmerged);
  bool OnMonitorThread() const;
  bool ReadPairingId(char* a_szPairingId, size_t a_size, EOSSTS* a_pstsStop);
  EOSSTS RegisterOnce(bool a_blPanel, bool a_blForce, const char* a_szPairingId, bool* a_pblAttempted);
  EOSSTS RegisterWith(const char* a_szButtons, bool a_blHaveButtons, bool a_blPanel, bool a_blForce,
                      const char* a_szPairingId, bool* a_pblAttempted);
  std::string RegistrationBody(bool a_blPanel, const char* a_szPairingId);
  EOSSTS ReadSettings(bool a_blUnregisterFirst, WebApiData* a_pcurrent);
  EOSSTS ExchangeSettings(bool a_blUnregisterFirst, WebApiData* a_pprevious, WebApiData* a_pcurrent,
                          WebApiData* a_pmerged);
  bool FilterNamesSerial(const char* a_szSerial);
  bool LongPollPass(COsThread* a_posthread, long a_lGetEvent, long a_lWaiting, long a_lCoolDown,
                    bool a_blLogoutCounts);
  EOSSTS WriteReadNetwork(const char* a_szMethod, const char* a_szUrl, const char* a_szBody,
                          unsigned long long a_u64BodyLength, char** a_pszReply,
                          unsigned long long* a_pu64ReplyLength, int a_iTimeoutMs, long* a_plHttpStatus);
  EOSSTS WriteReadUsb(const char* a_szMethod, const char* a_szUrl, const char* a_szBody,
                      unsigned long long a_u64BodyLength, char** a_pszReply, unsigned long long* a_pu64ReplyLength,
                      int a_iTimeoutMs, bool a_blDelete, long* a_plHttpStatus);
  bool ReadPnpList(COsDeviceList* a_poslist, COsThread* a_posthread, EOSSTS* a_psts);
  std::string UserName();
  std::string BaseUrl();
  void SetBaseUrl(const char* a_szScheme, const char* a_szAddress);
  // The network base URL from the scanner's record, its address looked up
  // by its mDNS name when the record has none.
  void SetNetworkBaseUrl();

  COsUsbHttpRecord* m_p;
};

#endif
