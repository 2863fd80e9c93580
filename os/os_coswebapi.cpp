// The scanner web API's JSON answers and the status file, read into one
// status record, and the status file written from one.
#include "os/os_coswebapi.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "os/os_cosjson.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitorcache_tasks.h"
#include "os/os_cosstring.h"

namespace {

// Scanner status moves between JSON text and the flat WebApiData record. GetWebApiData loads the
// text, picks one of two key tables and lets ReadKey copy each key it finds into the field the
// table gives by offset. StatusFileText goes the other way with one hand-written format, which has
// to be kept in step with the larger table. Nothing is kept between calls: merging two answers
// rests on the caller passing the same record again without the clear flag.
enum class Kind { kNumber, kHex, kText };

struct Key {
  const char* szName;
  Kind kind;
  size_t offset;
  size_t size;
};

#define WEBAPI_NUMBER(name, field) {name, Kind::kNumber, offsetof(WebApiData, field), sizeof(int)}
#define WEBAPI_HEX(name, field) {name, Kind::kHex, offsetof(WebApiData, field), sizeof(unsigned int)}
// The size comes from the field itself, so the length check in ReadKey follows a change of the
// array. The field has to be a char array; for a pointer, sizeof would give the pointer's size.
#define WEBAPI_TEXT(name, field) {name, Kind::kText, offsetof(WebApiData, field), sizeof(WebApiData::field)}

const Key s_akeySystemStatus[] = {
    WEBAPI_NUMBER("USB_HOST_CONNECTED", iUsbHostConnected),
    WEBAPI_NUMBER("ETH0_CARRIER_DETECTED", iEth0CarrierDetected),
    WEBAPI_TEXT("ETH0_IP_ADDRESS", szEth0IpAddress),
    WEBAPI_TEXT("WIFI_IP_ADDRESS", szWifiIpAddress),
    WEBAPI_TEXT("ETH0_NETMASK", szEth0Netmask),
    WEBAPI_TEXT("WIFI_NETMASK", szWifiNetmask),
    WEBAPI_TEXT("ETH0_MAC_ADDRESS", szEth0MacAddress),
    WEBAPI_TEXT("WIFI_MAC_ADDRESS", szWifiMacAddress),
    WEBAPI_NUMBER("WIFI_SIGNAL_STRENGTH", iWifiSignalStrength),
    WEBAPI_NUMBER("WIFI_LINK_QUALITY", iWifiLinkQuality),
    WEBAPI_TEXT("WIFI_BITRATE", szWifiBitrate),
    WEBAPI_TEXT("WIFI_ESSID", szWifiEssid),
    WEBAPI_NUMBER("LOW_POWER_MODE", iLowPowerMode),
    WEBAPI_NUMBER("FLATBED_CONNECTED", iFlatbedConnected),
    WEBAPI_TEXT("SW_UPDATE_STATUS", szSwUpdateStatus),
    WEBAPI_TEXT("WIFI_MODE", szWifiMode),
    WEBAPI_TEXT("ETH0_IP_MODE", szEth0IpMode),
    WEBAPI_TEXT("WIFI_STA_IP_MODE", szWifiStaIpMode),
    WEBAPI_TEXT("UserMode", szUserMode),
    WEBAPI_TEXT("HCC_ENABLE_SSL", szHccEnableSsl),
    WEBAPI_HEX("Vid", uVid),
    WEBAPI_HEX("Pid", uPid),
    WEBAPI_TEXT("Mfg", szMfg),
    WEBAPI_TEXT("Mdl", szMdl),
    WEBAPI_TEXT("DisplayName", szDisplayName),
    WEBAPI_TEXT("HostName", szHostName),
    WEBAPI_TEXT("SerialNum", szSerialNum),
    WEBAPI_TEXT("PlatformVersion", szPlatformVersion),
    WEBAPI_TEXT("OCPGraphicFormat", szOcpGraphicFormat),
    WEBAPI_TEXT("OCPGraphicWidth", szOcpGraphicWidth),
    WEBAPI_TEXT("OCPGraphicHeight", szOcpGraphicHeight),
};

// The shorter answer carries identity only. Fields outside these eight keep what the record held,
// so network values from an earlier answer survive.
const Key s_akeyStatus[] = {
    WEBAPI_HEX("Vid", uVid),           WEBAPI_HEX("Pid", uPid),
    WEBAPI_TEXT("Mfg", szMfg),         WEBAPI_TEXT("Mdl", szMdl),
    WEBAPI_TEXT("DisplayName", szDisplayName), WEBAPI_TEXT("HostName", szHostName),
    WEBAPI_TEXT("SerialNum", szSerialNum),     WEBAPI_TEXT("PlatformVersion", szPlatformVersion),
};

void ReadKey(COsJson* a_posjson, const char* a_szPrefix, const Key& a_key, WebApiData* a_pdata) {
  char path[128];
  COsString::SStrPrintf(path, sizeof path, "%s%s", a_szPrefix, a_key.szName);
  char value[512] = "";
  // A key the answer lacks leaves its field alone: a second answer adds to
  // what the first one said (a record read with the clear flag is empty).
  if (!a_posjson->Get(path, value, sizeof value, nullptr, false, nullptr)) return;
  const bool found = true;
  char* field = reinterpret_cast<char*>(a_pdata) + a_key.offset;
  switch (a_key.kind) {
    case Kind::kNumber: {
      // strtol stops at the first character that is not part of the number: "72%" stores 72, and a
      // text with no leading number stores 0.
      int number = found ? (int)strtol(value, nullptr, 10) : 0;
      memcpy(field, &number, sizeof number);
      break;
    }
    case Kind::kHex: {
      unsigned int number = found ? COsString::StrToFastHex(value) : 0;
      memcpy(field, &number, sizeof number);
      break;
    }
    case Kind::kText:
      if (!found) {
        field[0] = 0;
      } else if (strlen(value) < a_key.size) {
        // A value too long for its field leaves the field as it was.
        int length = 0;
        // The length test above counts the encoded text, which URI escapes make longer than the
        // result: a 16-byte field refuses a 16-character value even if it would decode to fewer. A
        // text that cannot be decoded empties the field, and otherwise the closing zero goes at
        // the decoded length, held inside the field.
        if (COsMem::ConvertFromUri(reinterpret_cast<unsigned char*>(field), (int)a_key.size, &length,
                                   reinterpret_cast<const unsigned char*>(value), (int)strlen(value)) != OS_STS_SUCCESS)
          field[0] = 0;
        else
          field[length < (int)a_key.size ? length : (int)a_key.size - 1] = 0;
      }
      break;
  }
}

}  // namespace

bool COsWebApi::GetWebApiData(const char* a_szText, WebApiData* a_pwebapidata, bool a_blClear) {
  if (!a_pwebapidata) return false;
  // Clearing comes before the empty-text test, so an empty text with the clear flag gives a zeroed
  // record and true. It also comes before loading, so a text that fails to load leaves the record
  // zeroed.
  if (a_blClear) memset(a_pwebapidata, 0, sizeof *a_pwebapidata);
  if (!a_szText || !a_szText[0]) return true;
  COsJson* json = new (std::nothrow) COsJson();
  if (!json) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return false;
  }
  bool loaded = json->Load(a_szText, nullptr, false);
  if (!loaded) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...<%s>", a_szText);
  } else if (strstr(a_szText, "SystemStatus")) {
    // The word is searched for in the raw text, not among the parsed keys, so it selects the full
    // table wherever it stands.
    for (const Key& key : s_akeySystemStatus) ReadKey(json, "SystemStatus.", key, a_pwebapidata);
  } else {
    for (const Key& key : s_akeyStatus) ReadKey(json, "Status.", key, a_pwebapidata);
  }
  delete json;
  return loaded;
}

// A scanner's texts are outside input: the status file escapes them as JSON
// strings, so that a quote in a host name cannot break the record.
char* COsWebApi::StatusFileText(const WebApiData* a_pwebapidata) {
  char* text = (char*)OsMemAlloc(65536);
  if (!text) return nullptr;
  // Holds the escaped texts until the format call has used their pointers. A deque leaves its
  // elements in place when it grows at the end; a vector would move them, and pointers to short
  // texts stored inside the string objects would dangle.
  std::deque<std::string> held;
  auto E = [&held](const char* a_szValue) {
    held.emplace_back();
    OsMonitorCacheJsonAppend(&held.back(), a_szValue);
    return held.back().c_str();
  };
  const WebApiData* a_p = a_pwebapidata;
  // The arguments follow the format, which puts UserMode and HCC_ENABLE_SSL last, unlike the
  // struct and the key table. A shifted argument would land under the wrong key or hand an int to
  // %s. Numbers are written as quoted strings, ids with at least four hex digits: 0x12A becomes
  // "0x012A".
  COsString::SStrPrintf(
      text, 65536,
      "{\n\t\"SystemStatus\": {\n\t\t\"USB_HOST_CONNECTED\":\"%d\",\n\t\t\"ETH0_CARRIER_DETECTED\":\"%d\",\n\t\t"
      "\"ETH0_IP_ADDRESS\":\"%s\",\n\t\t\"WIFI_IP_ADDRESS\":\"%s\",\n\t\t\"ETH0_NETMASK\":\"%s\",\n\t\t"
      "\"WIFI_NETMASK\":\"%s\",\n\t\t\"ETH0_MAC_ADDRESS\":\"%s\",\n\t\t\"WIFI_MAC_ADDRESS\":\"%s\",\n\t\t"
      "\"WIFI_SIGNAL_STRENGTH\":\"%d\",\n\t\t\"WIFI_LINK_QUALITY\":\"%d\",\n\t\t\"WIFI_BITRATE\":\"%s\",\n\t\t"
      "\"WIFI_ESSID\":\"%s\",\n\t\t\"LOW_POWER_MODE\":\"%d\",\n\t\t\"FLATBED_CONNECTED\":\"%d\",\n\t\t"
      "\"SW_UPDATE_STATUS\":\"%s\",\n\t\t\"WIFI_MODE\":\"%s\",\n\t\t\"ETH0_IP_MODE\":\"%s\",\n\t\t"
      "\"WIFI_STA_IP_MODE\":\"%s\",\n\t\t\"Vid\":\"0x%04X\",\n\t\t\"Pid\":\"0x%04X\",\n\t\t\"Mfg\":\"%s\",\n\t\t"
      "\"Mdl\":\"%s\",\n\t\t\"DisplayName\":\"%s\",\n\t\t\"HostName\":\"%s\",\n\t\t\"SerialNum\":\"%s\",\n\t\t"
      "\"PlatformVersion\":\"%s\",\n\t\t\"OCPGraphicFormat\":\"%s\",\n\t\t\"OCPGraphicWidth\":\"%s\",\n\t\t"
      "\"OCPGraphicHeight\":\"%s\",\n\t\t\"UserMode\":\"%s\",\n\t\t\"HCC_ENABLE_SSL\":\"%s\"\n\t}\n}",
      a_p->iUsbHostConnected, a_p->iEth0CarrierDetected, E(a_p->szEth0IpAddress), E(a_p->szWifiIpAddress),
      E(a_p->szEth0Netmask), E(a_p->szWifiNetmask), E(a_p->szEth0MacAddress), E(a_p->szWifiMacAddress),
      a_p->iWifiSignalStrength, a_p->iWifiLinkQuality, E(a_p->szWifiBitrate), E(a_p->szWifiEssid),
      a_p->iLowPowerMode, a_p->iFlatbedConnected, E(a_p->szSwUpdateStatus), E(a_p->szWifiMode),
      E(a_p->szEth0IpMode), E(a_p->szWifiStaIpMode), a_p->uVid, a_p->uPid, E(a_p->szMfg), E(a_p->szMdl),
      E(a_p->szDisplayName), E(a_p->szHostName), E(a_p->szSerialNum), E(a_p->szPlatformVersion),
      E(a_p->szOcpGraphicFormat), E(a_p->szOcpGraphicWidth), E(a_p->szOcpGraphicHeight), E(a_p->szUserMode),
      E(a_p->szHccEnableSsl));
  return text;
}
