// A locked, ordered list of device records, with the devicelist and pnplist
// documents it is read from and written to, and the list files that the
// device monitor service publishes for other processes.
#ifndef OS_COSDEVICELIST_H
#define OS_COSDEVICELIST_H

#include <atomic>
#include <cstddef>
#include <string>

#include "os/os_cosusb.h"
#include "os/os_cosxml.h"

class COsLnk;
class COsDnsResolver;

// Writing list files is allowed only while the device monitor service runs:
// it sets this once it has deleted the old files, and clears it at its stop.
extern std::atomic<bool> s_blOsDeviceListUpdateFileArmed;

// Declares a devicelist reader handler and its exported entry point, which
// the XML dispatcher finds by name.
#define OS_DEVICELIST_HANDLER(name)                                  \
  EOSSTS name(OsXmlCallback* a_posxmlcallback);                       \
  static OS_EXPORT EOSSTS COsDeviceList_##name(OsXmlCallback* a_posxmlcallback)

class COsDeviceList {
 public:
  COsDeviceList();
  ~COsDeviceList();
  COsDeviceList(const COsDeviceList&) = delete;
  COsDeviceList& operator=(const COsDeviceList&) = delete;

  // The list and its lock.  Every call that leaves the lock held is followed
  // by LinkUnlock; the lock is not recursive.
  OsUsbFind* LinkGetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine, bool a_blLock);
  OsUsbFind* LinkGetNext(OsUsbFind* a_posusbfind);
  void LinkUnlock();
  bool LinkCreate(OsUsbFind* a_posusbfind, OsUsbFind* a_posusbfindAfter = nullptr, bool a_blNewHead = false);
  OsUsbFind* LinkCreateAndLock(OsUsbFind* a_posusbfind);
  void LinkRemove(const OsUsbFind* a_posusbfindKey, bool a_blLock);
  void LinkRemoveAll();
  bool LinkIsEmpty();
  OsUsbFind* FindAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine, OsUsbFind* a_posusbfindKey,
                         bool a_blVidPid, bool a_blVidPidOnly);
  OsUsbFind* FindDnsAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine, unsigned int a_u32Adapter,
                            OsUsbFind* a_posusbfindKey, EOSUSBMONITORACTION* a_peosusbmonitoraction);
  void DeviceFoundClearAll();
  void DeviceFoundRemoveIfNotFound(void (*a_pfnCallback)(OsUsbFind*, void*), void* a_pvArg);

  // Records and lists.
  static COsDeviceList* GetSnapshot(COsDeviceList* a_poslist, OsUsbFind* a_posusbfindKey);
  static bool Update(OsUsbFind* a_posusbfind, EOSUSBWIRE eosusbwire, const char* szGroup, const char* szModelName,
                     const char* szSerialNumber, uint64_t sizetMaxChunkSize, void* pvOsUsbInfo,
                     EOSUSBVERSION eosusbversion, int32_t lVid, int32_t lPid, const OsScsiInquiry* osscsiinquiry,
                     EOSUSBCONNECTION eosusbconnection, const char* szNetAddress, const char* szDeviceFileName,
                     const char* szDeviceType, const char* szFlatbedIntegrated, EOSUSBFINDFLAGS eosusbfindflags,
                     EOSUSBMONITORACTION eosusbmonitoraction, bool blMonitored, const char* szDeviceFriendlyName,
                     const char* szFolder, const char* szMfg, const char* szMdl, bool blComplete, bool blFound,
                     const char* szDirectory, const char* szResourceModelName, const char* szResourceDeviceType,
                     const char* szResourceDeviceFileName, uint32_t uAdapterIndex, const char* szSuffix,
                     const char* szDescription, const char* szNicFriendlyName, const char* szNicGuid,
                     const OsUsbSsidName* ossidname, const char* szSsidAdhoc, uint32_t uMtu, const char* szIpDns,
                     const char* szIpv4, const char* szIpv6, const uint8_t* abIpv4, const uint8_t* abIpv6,
                     const char* szLockPortIn, const char* szLockPortOut, const char* szEventPortIn,
                     const char* szServiceName, uint32_t uTtl, const char* szHostName, const char* szMdnsName,
                     uint16_t usPriority, uint16_t usWeight, const char* szNetSerialNumber, const char* achText,
                     bool blStaticipPresent, EOSSOCKETTLS eossockettls, EOSMDNSNEEDED eosmdnsneeded,
                     int32_t iRevision, const char* szUsbSerialNumber, const char* szMinimumSerialNumber,
                     const char* szMaximumSerialNumber, int64_t lTimeSeen);
  static bool Update(OsUsbFind* a_posusbfindDst, OsUsbFind* a_posusbfindSrc);
  static void SetSurpriseRemoval(OsUsbFind* a_posusbfind, bool a_blSet);
  static bool GetSurpriseRemoval(OsUsbFind* a_posusbfind, bool* a_pblReported);

  // The devicelist and pnplist documents.  With a list, every record; without
  // one, the single record as one entry.  Without a buffer the text is a
  // tracked block of 131,072 bytes that the caller frees with OsMemFree.  A
  // text that does not fit is never handed on cut: the buffer is left empty.
  // One record's entry, as long as it comes.
  static std::string EntryText(OsUsbFind* a_posusbfind, bool a_blPnpList);
  static char* CreateDeviceList(COsDeviceList* a_poslist, bool a_blPnpList, OsUsbFind* a_posusbfind, char* a_szBuffer,
                                int a_iSize, OsUsbFind* a_posusbfindFilter, bool a_blSkipFirstFolder,
                                bool a_blHostnameMode, COsDnsResolver* a_posdnsresolver, bool a_blStoredAddress,
                                bool a_blProcessId);

  // List files.
  static void UpdateFile(const char* a_szName, COsDeviceList* a_poslist, OsUsbFind* a_posusbfindFilter,
                         COsDnsResolver* a_posdnsresolver, COsDeviceList* a_poslistStatic, bool a_blStoredAddress,
                         bool a_blSkipFirstFolder, const char* a_szCaller, int a_iLine);
  // Empties a list file, made when missing, armed or not.  The writer then
  // knows the file holds no list, so that its next write of any text, the
  // one written before too, writes the file.
  static EOSSTS EmptyFile(const char* a_szName, int a_iLockMs);
  static void ClearUserPnpListFiles();
  EOSSTS Load(bool a_blAll, const char* a_szText);
  bool LoadHelper(const char* a_szLibrary, const char* a_szText);
  static bool IsVsScannerServiceSupported(const char* a_szLibrary, char** a_pszConfig, bool* a_pblNetwork,
                                          bool* a_pblFamily);

  // The reader's handlers, reached by the XML dispatcher through their
  // exported entry points COsDeviceList::COsDeviceList_<handler>.
  OS_DEVICELIST_HANDLER(EnterDevicelist);
  OS_DEVICELIST_HANDLER(ExitDevicelist);
  OS_DEVICELIST_HANDLER(EnterDevicelistDevice);
  OS_DEVICELIST_HANDLER(ExitDevicelistDevice);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceMdnsname);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceDevicefilename);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceMaximumserialnumber);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceMinimumserialnumber);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceFolder);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceFlatbedintegrated);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceDevicefriendlyname);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceModel);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceDevicetype);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceGroup);
  OS_DEVICELIST_HANDLER(EnterDevicelistDevicePnp);

  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceUsb);
  OS_DEVICELIST_HANDLER(ExitDevicelistDeviceUsb);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceUsbVid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceUsbPid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceUsbMfg);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceUsbMdl);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceUsbSerialnumber);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceUsbDevicefilename);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceUsbSpeed);

  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEther);
  OS_DEVICELIST_HANDLER(ExitDevicelistDeviceEther);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherVid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherPid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherMfg);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherMdl);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherSerialnumber);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherMdnsname);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherMdnsneeded);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherIpv4);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherTls);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherLockportin);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherLockportout);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherEventportin);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherAdapterindex);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherNicguid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceEtherNicfriendlyname);

  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifi);
  OS_DEVICELIST_HANDLER(ExitDevicelistDeviceWifi);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiVid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiPid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiMfg);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiMdl);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiSerialnumber);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiMdnsname);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiMdnsneeded);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiIpv4);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiTls);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiLockportin);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiLockportout);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiEventportin);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiAdapterindex);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiNicguid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiNicfriendlyname);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiSsidname);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiSsidnamehex);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceWifiSsidadhoc);

  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticip);
  OS_DEVICELIST_HANDLER(ExitDevicelistDeviceStaticip);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipVid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipPid);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipMfg);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipMdl);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipSerialnumber);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipIpdns);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipIpv4);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipHostname);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipTls);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipLockportin);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipLockportout);
  OS_DEVICELIST_HANDLER(EnterDevicelistDeviceStaticipEventportin);

  // The reader's callback template.
  static const char s_szDeviceListTemplate[];

 private:
  COsLnk* m_poslnk;
  OsUsbFind m_osusbfind;  // the record being read
};

#endif
