// A scanner's status as its web API reports it, the reader of the API's
// JSON answers and of the status file, and the filter text built from a
// status.
#ifndef OS_COSWEBAPI_H
#define OS_COSWEBAPI_H

#include "os/os_types.h"

struct OsUsbFind;
class COsDeviceList;

// One scanner status; zero-filled when empty.  Fields in the order of the
// status file's keys.
struct WebApiData {
  int iUsbHostConnected;
  int iEth0CarrierDetected;
  char szEth0IpAddress[64];
  char szWifiIpAddress[64];
  char szEth0Netmask[64];
  char szWifiNetmask[64];
  char szEth0MacAddress[64];
  char szWifiMacAddress[64];
  int iWifiSignalStrength;
  int iWifiLinkQuality;
  char szWifiBitrate[16];
  char szWifiEssid[64];
  int iLowPowerMode;
  int iFlatbedConnected;
  char szSwUpdateStatus[64];
  char szWifiMode[16];
  char szEth0IpMode[16];
  char szWifiStaIpMode[16];
  char szUserMode[16];
  char szHccEnableSsl[16];
  unsigned int uVid;
  unsigned int uPid;
  char szMfg[64];
  char szMdl[64];
  char szDisplayName[256];
  char szHostName[256];
  char szSerialNum[64];
  char szPlatformVersion[32];
  char szOcpGraphicFormat[64];
  char szOcpGraphicWidth[16];
  char szOcpGraphicHeight[16];
};

// The array of BuildOsUsbFindArray: one record per wire value, 0 to 16.
enum { OS_WEBAPI_ARRAY_SIZE = 17 };

class COsWebApi {
 public:
  COsWebApi() {}
  ~COsWebApi() {}

  // True when read; a null or empty text leaves the record as it is.
  static bool GetWebApiData(const char* a_szText, WebApiData* a_pwebapidata, bool a_blClear);
  // The status file's text (a new block the caller frees with OsMemFree),
  // or null when it cannot be allocated.
  static char* StatusFileText(const WebApiData* a_pwebapidata);
  // One record per wire (1 USB, 2 ether, 4 Wi-Fi, 16 static), completed
  // from the model's device list; the caller frees it with OsMemFree.
  static OsUsbFind* BuildOsUsbFindArray(const WebApiData* a_pwebapidata, COsDeviceList* a_poslist,
                                        const char* a_szStaticAddress);
  // The filter text of the records; the caller frees it with OsMemFree.
  static char* CreateDeviceList(const WebApiData* a_pwebapidata, OsUsbFind* a_aosusbfind, COsDeviceList* a_poslist);
};

#endif
