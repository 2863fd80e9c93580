// Device access over USB and network pipes: the device record that travels
// by pointer to separately built device code (its layout is part of that
// interface), the wire vocabulary, wireless network names, reachability of
// network scanners and the process-wide choice of where connected devices
// are learnt from.
#ifndef OS_COSUSB_H
#define OS_COSUSB_H

#include <cstddef>
#include <cstdint>

#include "os/os_cossocket.h"
#include "os/os_types.h"

// Wires are single bits so that a set of them is a mask; "last" only ends
// the name tables.
enum EOSUSBWIRE : unsigned int {
  OS_USBWIRE_UNDEFINED = 0,
  OS_USBWIRE_USB = 1,
  OS_USBWIRE_ETHER = 2,
  OS_USBWIRE_WIFI = 4,
  OS_USBPIPE_1394 = 8,
  OS_USBPIPE_STATICIP = 16,
  OS_USBPIPE_LAST = 17,
};

enum EOSUSBVERSION : unsigned int {
  OS_USBVERSION_NONE = 0,
  OS_USBVERSION_11 = 0x101,
  OS_USBVERSION_20 = 0x200,
  OS_USBVERSION_30 = 0x300,
};

enum EOSUSBCONNECTION : unsigned int {
  OS_USBCONNECTION_UNDEFINED = 0,
  OS_USBCONNECTION_CONNECTED = 1,
  OS_USBCONNECTION_DISCONNECTED = 2,
};

// Stored and copied whole; nothing sets a bit in it.
enum EOSUSBFINDFLAGS : unsigned int {
  OS_USBFINDFLAGS_NONE = 0,
};

enum EOSUSBMONITORACTION : unsigned int {
  OS_USBMONITORACTION_NONE = 0,
  OS_USBMONITORACTION_ADDED = 1,
  OS_USBMONITORACTION_REMOVED = 2,
};

enum EOSMDNSNEEDED : unsigned int {
  OS_MDNSNEEDED_UNDEFINED = 0,
  OS_MDNSNEEDED_FALSE = 1,
  OS_MDNSNEEDED_TRUE = 2,
};

// SCSI INQUIRY data of a 1394 device.
struct OsScsiInquiry {
  unsigned char au8Data[256];
};

// A wireless network name in three forms at once, so that a name read as
// text, as hexadecimal digits or as raw octets compares the same way.
struct OsUsbSsidName {
  char szName[33];
  unsigned char au8Octets[32];
  uint8_t u8Length;
  char szHex[65];
};
static_assert(sizeof(OsUsbSsidName) == 131, "OsUsbSsidName is a fixed 131-byte record");

// One scanner as seen on one wire.  Device code built separately receives it
// by pointer, so its layout is fixed: natural alignment, 6,200 bytes.
struct OsUsbFind {
  EOSUSBWIRE eosusbwire;
  char szGroup[16];
  char szModelName[32];
  char szSerialNumber[256];
  uint64_t sizetMaxChunkSize;
  void* pvOsUsbInfo;
  EOSUSBVERSION eosusbversion;
  int32_t lVid;
  int32_t lPid;
  OsScsiInquiry osscsiinquiry;
  EOSUSBCONNECTION eosusbconnection;
  char szNetAddress[256];
  char szDeviceFileName[32];
  char szDeviceType[32];
  char szFlatbedIntegrated[32];
  EOSUSBFINDFLAGS eosusbfindflags;
  EOSUSBMONITORACTION eosusbmonitoraction;
  bool blMonitored;
  char szDeviceFriendlyName[64];
  char szFolder[32];
  char szMfg[256];
  char szMdl[256];
  bool blComplete;
  bool blFound;
  char szDirectory[512];
  char szResourceModelName[32];
  char szResourceDeviceType[32];
  char szResourceDeviceFileName[32];
  uint32_t uAdapterIndex;
  char szSuffix[256];
  char szDescription[128];
  char szNicFriendlyName[128];
  char szNicGuid[64];
  OsUsbSsidName ossidname;
  char szSsidAdhoc[16];
  uint32_t uMtu;
  char szIpDns[256];
  char szIpv4[32];
  char szIpv6[64];
  uint8_t abIpv4[4];
  uint8_t abIpv6[16];
  char szLockPortIn[16];
  char szLockPortOut[16];
  char szEventPortIn[16];
  char szServiceName[256];
  uint32_t uTtl;
  char szHostName[256];
  char szMdnsName[256];
  uint16_t usPriority;
  uint16_t usWeight;
  char szNetSerialNumber[256];
  char achText[1024];
  bool blStaticipPresent;
  EOSSOCKETTLS eossockettls;
  EOSMDNSNEEDED eosmdnsneeded;
  int32_t iRevision;
  char szUsbSerialNumber[256];
  char szMinimumSerialNumber[256];
  char szMaximumSerialNumber[256];
  uint8_t u8ConfigOnly;  // a supported device that no filter names
  bool blSurpriseRemoval;
  int32_t iSurpriseCountdown;
  int64_t lTimeSeen;
  int64_t timeCacheChange;
};

static_assert(offsetof(OsUsbFind, szGroup) == 4, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, sizetMaxChunkSize) == 312, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, osscsiinquiry) == 340, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, szNetAddress) == 600, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, blMonitored) == 960, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, szDeviceFriendlyName) == 961, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, blComplete) == 1569, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, szDirectory) == 1571, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, uAdapterIndex) == 2180, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, ossidname) == 2760, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, uMtu) == 2908, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, abIpv4) == 3264, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, uTtl) == 3588, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, usPriority) == 4104, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, achText) == 4364, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, blStaticipPresent) == 5388, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, eossockettls) == 5392, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, szUsbSerialNumber) == 5404, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, szMaximumSerialNumber) == 5916, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, u8ConfigOnly) == 6172, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, blSurpriseRemoval) == 6173, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, iSurpriseCountdown) == 6176, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, lTimeSeen) == 6184, "OsUsbFind layout");
static_assert(offsetof(OsUsbFind, timeCacheChange) == 6192, "OsUsbFind layout");
static_assert(sizeof(OsUsbFind) == 6200, "OsUsbFind is a fixed 6,200-byte record");

// One row of a wire name table.
struct OsUsbLookup {
  const char* szName;
  unsigned int u32Value;
};

// Indexed by wire value, 0 to 17, then an empty row.
extern const OsUsbLookup s_aosusblookupwire[19];
extern const OsUsbLookup s_aosusblookupwireFriendly[19];

class COsUsbImpl;
class COsDeviceList;
class COsFile;
class COsThread;
class COsResource;
struct OsUsbInfo;
struct OsUsbOpen;
enum EOSUSBIOCTL : unsigned int;
enum EOSUSBPIPE : unsigned int;

// What a facade is built for.
enum EOSUSBMONITORMODE : unsigned int {
  OS_USBMONITORMODE_NONE = 0,      // device session
  OS_USBMONITORMODE_FILTER = 1,    // registers its device list as a filter
  OS_USBMONITORMODE_SERVICE = 2,   // the device monitor service itself
  OS_USBMONITORMODE_CALLBACK = 3,  // told of device-list changes
  OS_USBMONITORMODE_ONLINE = 4,    // only asks whether the scanner service runs
};

// Kinds of callback: 1, 4 and 5 are kept per pipe, the others once for the
// device.
enum EOSUSBCALLBACK : unsigned int {
  OS_USBCALLBACK_UNDEFINED = 0,
  OS_USBCALLBACK_INTERRUPT = 1,
  OS_USBCALLBACK_CONNECTIONCHANGED = 2,
  OS_USBCALLBACK_3 = 3,
  OS_USBCALLBACK_4 = 4,
  OS_USBCALLBACK_SIMULATION = 5,
  OS_USBCALLBACK_6 = 6,
  OS_USBCALLBACK_7 = 7,
  OS_USBCALLBACK_8 = 8,
};

enum EOSUSBREMOTECONTROL : unsigned int {
  OS_USBREMOTECONTROL_UNDEFINED = 0,
  OS_USBREMOTECONTROL_PAUSE = 1,
  OS_USBREMOTECONTROL_RESUME = 2,
};

typedef int (*OsUsbMonitorCallback)(const char* a_szText, void* a_pvArgument);

// The device-access facade: a handle on its body.  The static services need
// no facade object.  Device code loaded at run time calls it, so the class
// is exported.
class OS_EXPORT COsUsb {
 public:
  COsUsb(COsResource* a_posresource, const char* a_szDeviceFileName, const char* a_szDeviceFriendlyName,
         const char* a_szSerialNumber, bool a_blSkipClose, EOSUSBMONITORMODE a_eosusbmonitormode,
         const char* a_szDeviceList, const char* a_szMonitorName, OsUsbMonitorCallback a_pfnMonitorCallback,
         const void* a_pvMonitorArgument, bool a_blMonitorButtons, char* a_szStatus, size_t a_sizeStatus,
         bool a_blSkipStaleFilters);
  ~COsUsb();
  COsUsb(const COsUsb&) = delete;
  COsUsb& operator=(const COsUsb&) = delete;

  // Binds the facade to a device library and the wires it may use.
  EOSSTS Init(int a_iWires, const char* a_szDeviceList, const char* a_szConfig, COsFile* a_posfile);

  // Finding: 0 found, 6 nothing (more) of the group, 1 refused.
  EOSSTS FindFirstConnected(OsUsbFind* a_posusbfind, const char* a_szGroup);
  EOSSTS FindNextConnected(OsUsbFind* a_posusbfind, const char* a_szGroup);
  EOSSTS FindFirstDeviceSelection(OsUsbFind* a_posusbfind);
  EOSSTS FindNextDeviceSelection(OsUsbFind* a_posusbfind);
  EOSSTS FindFirstConstraint(OsUsbFind* a_posusbfind);
  EOSSTS FindNextConstraint(OsUsbFind* a_posusbfind);
  // The record's wire and version as a short text; a null record names the
  // current device.  The text belongs to the calling thread and holds until
  // its next call; the second form writes into the caller's buffer.
  const char* GetWire(OsUsbFind* a_posusbfind);
  const char* GetWire(OsUsbFind* a_posusbfind, char* a_szWire, size_t a_size);

  // Time-outs, session flags and callbacks.
  int SetTimeout(EOSUSBPIPE a_eosusbpipe, int a_iTimeout);
  void SetSessionEndFlag();
  void SetDisconnectWontUnlock(bool a_blWontUnlock);
  EOSSTS DeviceIsReady();
  EOSSTS SetDeviceConnection(EOSUSBCONNECTION a_eosusbconnection);
  unsigned int IsLocked();
  EOSSTS RegisterCallback(EOSUSBPIPE a_eosusbpipe, EOSUSBCALLBACK a_eosusbcallback, EOSSTS (*a_pfn)(void*),
                          void* a_pvArgument);
  EOSSTS RemoteControl(int a_iVid, int a_iPid, char* a_szSerialNumber, EOSUSBPIPE a_eosusbpipe,
                       EOSUSBREMOTECONTROL a_eosusbremotecontrol, unsigned long a_u32Size, unsigned char* a_pbData);
  const char* PnpGetChange();

  // The plug-and-play list through the facade's own list object.
  EOSSTS PnpAdd(const char* a_szEntry);
  void PnpRemove();
  EOSSTS PnpGetSerialNumbers(char* a_szBuffer, size_t a_size);
  EOSSTS IsResourceAvailable(const char* a_szDeviceFileName);
  EOSSTS GnuGetInfo(unsigned long a_handle, unsigned long a_devid, OsUsbInfo* a_info);

  // Called by device code loaded at run time: the device lock, transfers
  // and the close (retried for about a second while another close runs).
  OS_EXPORT EOSSTS Lock(int a_iTimeout);
  OS_EXPORT EOSSTS Unlock();
  OS_EXPORT EOSSTS Ioctl(EOSUSBIOCTL a_eosusbioctl, unsigned char* a_pbCommand, size_t a_sizeCommand,
                         unsigned char* a_pbData, size_t a_sizeData, size_t* a_psizeTransferred,
                         unsigned int a_u32TimeoutMs);
  OS_EXPORT EOSSTS Close(bool a_blDisconnect, const char* a_szFile, long a_lLine);
  // The open description: an "osusbopen" text read into an open record; the
  // first text a facade receives is kept for a reopen.
  EOSSTS LoadOsUsbOpen(const char* a_szXml, OsUsbOpen* a_posusbopen);
  // Opens the device the record's pvHandle names and takes its lock;
  // without a record the description kept by the last open is used.
  EOSSTS OpenAndLock(OsUsbOpen* a_posusbopen, bool a_blLock);
  // Asks a scanner at a fixed address who it is and writes the device-list
  // text of the installed model's static-IP entry with the same ids into
  // the buffer (empty when none matches).
  void DiscoverStaticipModel(const char* a_szAddress, const char* a_szLockPortOut, const char* a_szLockPortIn,
                             const char* a_szEventPortIn, char* a_szBuffer, size_t a_sizeBuffer);
  COsUsbImpl* Body() { return m_posusbimpl; }

  // The device monitor of a facade built in a monitor mode.  MonitorStart
  // always answers 0: the monitor's own messages tell of a failure.
  EOSSTS MonitorStart(bool a_blUnused);
  void MonitorStop();
  COsDeviceList* MonitorGetSnapshot(bool a_blUsb, bool a_blNet, EOSUSBWIRE a_eosusbwire);
  void MonitorFreeSnapshot(COsDeviceList** a_pposlist);
  OsUsbFind* MonitorLinkGetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine,
                                        COsDeviceList* a_poslist);
  OsUsbFind* MonitorLinkGetNext(COsDeviceList* a_poslist, OsUsbFind* a_posusbfind);
  void MonitorLinkUnlock(COsDeviceList* a_poslist);
  EOSSTS MonitorConfigureSet(const char* a_szFilter, const char* a_szName, const char* a_szPassword,
                             char** a_pszReply, const char* a_szArg5, const char* a_szArg6);
  const char* MonitorConfigureGet();
  char* MonitorConfigureNicsGet();
  bool MonitorConfigureNicsSet(const char* a_szArg1, const char* a_szArg2);
  bool MonitorConfigureNicsRevert(const char* a_szArg1, const char* a_szArg2);
  bool MonitorConfigureNicsScanSsid(const char* a_szArg1, const char* a_szArg2, COsThread* a_posthread);
  void MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId, const char* a_szUser);

  // Wireless network names; true on success.
  static bool SsidNameClear(OsUsbSsidName* a_possidname);
  static bool SsidNameCopy(OsUsbSsidName* a_to, OsUsbSsidName* a_from);
  static bool SsidNameSetFromOctet(OsUsbSsidName* a_possidname, const unsigned char* a_au8, unsigned int a_length);
  static bool SsidNameSetFromName(OsUsbSsidName* a_possidname, const char* a_szName);
  static bool SsidNameSetFromHex(OsUsbSsidName* a_possidname, const char* a_szHex);

  // Reachability of a network scanner.
  static EOSSTS DnsLookup(const char* a_szName, char* a_szAddress, size_t a_size);
  static bool Ping(const char* a_szHost, int a_iLockPortOut, int a_iLockPortIn, int a_iTries, int a_iTimeout,
                   EOSSOCKETTLS* a_peTls, char* a_szAddress, size_t a_size, bool a_blLogNotFound,
                   EOSSOCKETTLS a_eTls);
  // No reverse look-up on this platform: always 1 with the output cleared.
  static EOSSTS GetDnsName(const char* a_szName, EOSUSBWIRE a_eWire, const char* a_szIp, char* a_szOut,
                           size_t a_size, EOSSOCKETTLS a_eTls);

  // Where connected devices are learnt from: 0 the legacy probe, 1 the
  // plug-and-play lists, 2 the scanner service runs.  Decided once.
  static unsigned int IsVsScannerServiceAvailable(bool a_blWia, bool* a_pblFamily);
  static bool IsInstallerRunning(int a_iMask, unsigned long* a_pu32Pid);
  // A tracked copy of a device library's configuration resource; the caller
  // frees it with OsMemFree.
  static char* DeviceConfig(const char* a_szLibrary);
  // Returns at once: there is no WIA side on this platform.
  static void WaitForWia(COsUsb* a_posusb);

 private:
  COsUsbImpl* m_posusbimpl;
};

// The probe mode of a model: from VSQ_FORCEPROBE, else the model's const.ini
// (an INI path or a model folder name), else 3.
int GetForceProbe(const char* a_szIniOrFolder);
// Whether the maker's test program stands in for the scanner service.
bool IsQuortstAsVsScannerService();
// Whether a model's devices come from the scanner service's per-model list.
bool UseNewPnpList(const char* a_szDeviceConfig);

// Lets go of what device access keeps for the process (the scanner-service
// decision, the echo switch); the services' stop calls it.
void OsUsbCleanupStatic();

#endif
