// The devicelist reader: each handler stores one element's text in the
// record being read; a complete device is appended to the list at its end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_cosdevicelist.h"
#include "os/os_cosdevicelist_impl.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

// Turns device list XML back into records. The template pairs elements with handlers by name, and
// the handlers share one record, m_osusbfind, as their working state. Entering a device zeroes it,
// the elements inside fill its fields, and leaving the device checks it, settles its SSID and
// hands it to LinkCreate. Entering usb, ether, wifi or staticip is what sets eosusbwire, so a
// device without one of them is not linked. Every handler returns OS_STS_SUCCESS, so an unusable
// value costs a field or a device and is not reported through the status.
const char COsDeviceList::s_szDeviceListTemplate[] =
    "<devicelist enter='this.EnterDevicelist' exit='this.ExitDevicelist'>"
    "<device enter='this.EnterDevicelistDevice' exit='this.ExitDevicelistDevice'>"
    "<pnp enter='this.EnterDevicelistDevicePnp'/>"
    "<group enter='this.EnterDevicelistDeviceGroup'/>"
    "<devicetype enter='this.EnterDevicelistDeviceDevicetype'/>"
    "<model enter='this.EnterDevicelistDeviceModel'/>"
    "<devicefriendlyname enter='this.EnterDevicelistDeviceDevicefriendlyname'/>"
    "<flatbedintegrated enter='this.EnterDevicelistDeviceFlatbedintegrated'/>"
    "<folder enter='this.EnterDevicelistDeviceFolder'/>"
    "<minimumserialnumber enter='this.EnterDevicelistDeviceMinimumserialnumber'/>"
    "<maximumserialnumber enter='this.EnterDevicelistDeviceMaximumserialnumber'/>"
    "<devicefilename enter='this.EnterDevicelistDeviceDevicefilename'/>"
    "<mdnsname enter='this.EnterDevicelistDeviceMdnsname'/>"
    "<usb enter='this.EnterDevicelistDeviceUsb' exit='this.ExitDevicelistDeviceUsb'>"
    "<vid enter='this.EnterDevicelistDeviceUsbVid'/>"
    "<pid enter='this.EnterDevicelistDeviceUsbPid'/>"
    "<mfg enter='this.EnterDevicelistDeviceUsbMfg'/>"
    "<mdl enter='this.EnterDevicelistDeviceUsbMdl'/>"
    "<serialnumber enter='this.EnterDevicelistDeviceUsbSerialnumber'/>"
    "<devicefilename enter='this.EnterDevicelistDeviceUsbDevicefilename'/>"
    "<speed enter='this.EnterDevicelistDeviceUsbSpeed'/>"
    "</usb>"
    "<ether enter='this.EnterDevicelistDeviceEther' exit='this.ExitDevicelistDeviceEther'>"
    "<vid enter='this.EnterDevicelistDeviceEtherVid'/>"
    "<pid enter='this.EnterDevicelistDeviceEtherPid'/>"
    "<mfg enter='this.EnterDevicelistDeviceEtherMfg'/>"
    "<mdl enter='this.EnterDevicelistDeviceEtherMdl'/>"
    "<serialnumber enter='this.EnterDevicelistDeviceEtherSerialnumber'/>"
    "<nicfriendlyname enter='this.EnterDevicelistDeviceEtherNicfriendlyname'/>"
    "<nicguid enter='this.EnterDevicelistDeviceEtherNicguid'/>"
    "<ipv4 enter='this.EnterDevicelistDeviceEtherIpv4'/>"
    "<mdnsname enter='this.EnterDevicelistDeviceEtherMdnsname'/>"
    "<adapterindex enter='this.EnterDevicelistDeviceEtherAdapterindex'/>"
    "<lockportout enter='this.EnterDevicelistDeviceEtherLockportout'/>"
    "<lockportin enter='this.EnterDevicelistDeviceEtherLockportin'/>"
    "<eventportin enter='this.EnterDevicelistDeviceEtherEventportin'/>"
    "<tls enter='this.EnterDevicelistDeviceEtherTls'/>"
    "<mdnsneeded enter='this.EnterDevicelistDeviceEtherMdnsneeded'/>"
    "</ether>"
    "<wifi enter='this.EnterDevicelistDeviceWifi' exit='this.ExitDevicelistDeviceWifi'>"
    "<vid enter='this.EnterDevicelistDeviceWifiVid'/>"
    "<pid enter='this.EnterDevicelistDeviceWifiPid'/>"
    "<mfg enter='this.EnterDevicelistDeviceWifiMfg'/>"
    "<mdl enter='this.EnterDevicelistDeviceWifiMdl'/>"
    "<serialnumber enter='this.EnterDevicelistDeviceWifiSerialnumber'/>"
    "<nicfriendlyname enter='this.EnterDevicelistDeviceWifiNicfriendlyname'/>"
    "<nicguid enter='this.EnterDevicelistDeviceWifiNicguid'/>"
    "<ssidname enter='this.EnterDevicelistDeviceWifiSsidname'/>"
    "<ssidnamehex enter='this.EnterDevicelistDeviceWifiSsidnamehex'/>"
    "<ssidadhoc enter='this.EnterDevicelistDeviceWifiSsidadhoc'/>"
    "<ipv4 enter='this.EnterDevicelistDeviceWifiIpv4'/>"
    "<mdnsname enter='this.EnterDevicelistDeviceWifiMdnsname'/>"
    "<adapterindex enter='this.EnterDevicelistDeviceWifiAdapterindex'/>"
    "<lockportout enter='this.EnterDevicelistDeviceWifiLockportout'/>"
    "<lockportin enter='this.EnterDevicelistDeviceWifiLockportin'/>"
    "<eventportin enter='this.EnterDevicelistDeviceWifiEventportin'/>"
    "<tls enter='this.EnterDevicelistDeviceWifiTls'/>"
    "<mdnsneeded enter='this.EnterDevicelistDeviceWifiMdnsneeded'/>"
    "</wifi>"
    "<staticip enter='this.EnterDevicelistDeviceStaticip' exit='this.ExitDevicelistDeviceStaticip'>"
    "<vid enter='this.EnterDevicelistDeviceStaticipVid'/>"
    "<pid enter='this.EnterDevicelistDeviceStaticipPid'/>"
    "<mfg enter='this.EnterDevicelistDeviceStaticipMfg'/>"
    "<mdl enter='this.EnterDevicelistDeviceStaticipMdl'/>"
    "<serialnumber enter='this.EnterDevicelistDeviceStaticipSerialnumber'/>"
    "<hostname enter='this.EnterDevicelistDeviceStaticipHostname'/>"
    "<ipdns enter='this.EnterDevicelistDeviceStaticipIpdns'/>"
    "<ipv4 enter='this.EnterDevicelistDeviceStaticipIpv4'/>"
    "<lockportout enter='this.EnterDevicelistDeviceStaticipLockportout'/>"
    "<lockportin enter='this.EnterDevicelistDeviceStaticipLockportin'/>"
    "<eventportin enter='this.EnterDevicelistDeviceStaticipEventportin'/>"
    "<tls enter='this.EnterDevicelistDeviceStaticipTls'/>"
    "</staticip>"
    "</device>"
    "</devicelist>";

namespace {

using osdevicelist::Content;
using osdevicelist::Copy;
using osdevicelist::ReadId;

// Fields whose reading keeps at most the first characters that fit.
template <size_t N>
void CutCopy(char (&a_szField)[N], const char* a_szText, size_t a_maxLength) {
  // The precision stops the copy after a_maxLength bytes and N bounds it again with room for the
  // terminator, so the smaller limit wins. With a length of 15, a text of 20 letters keeps its
  // first 15, where Copy would leave a field too small for it unchanged.
  snprintf(a_szField, N, "%.*s", (int)a_maxLength, a_szText);
}

// The match is exact and case-sensitive, so "ON" or an empty element gives OS_SOCKETTLS_UNDEFINED.
// The writer's TlsText puts that value out as "off", so undefined does not survive being written
// and read again.
EOSSOCKETTLS ReadTls(const char* a_szText) {
  if (!strcmp(a_szText, "off")) return OS_SOCKETTLS_OFF;
  if (!strcmp(a_szText, "on")) return OS_SOCKETTLS_ON;
  if (!strcmp(a_szText, "try")) return OS_SOCKETTLS_TRY;
  return OS_SOCKETTLS_UNDEFINED;
}

// The writer's "undefined" needs no test of its own: it falls through to the last line like any
// other text, so all three states survive being written and read again.
EOSMDNSNEEDED ReadMdnsNeeded(const char* a_szText) {
  if (!strcmp(a_szText, "false")) return OS_MDNSNEEDED_FALSE;
  if (!strcmp(a_szText, "true")) return OS_MDNSNEEDED_TRUE;
  return OS_MDNSNEEDED_UNDEFINED;
}

}  // namespace

// Macros below that use a_posxmlcallback in a value rely on this parameter name, so the two must
// change together.
#define DL_HANDLER(name) EOSSTS COsDeviceList::name(OsXmlCallback* a_posxmlcallback)
#define DL_NOTHING(name) \
  DL_HANDLER(name) {     \
    (void)a_posxmlcallback; \
    return OS_STS_SUCCESS; \
  }
// Copy leaves the field alone when the text does not fit, so an overlong value reads as empty
// after the zeroing in EnterDevicelistDevice, unless the same device stored a shorter one earlier.
#define DL_TEXT(name, field)              \
  DL_HANDLER(name) {                      \
    Copy(m_osusbfind.field, a_posxmlcallback); \
    return OS_STS_SUCCESS;                \
  }
#define DL_CUT(name, field, length)                                 \
  DL_HANDLER(name) {                                                \
    CutCopy(m_osusbfind.field, Content(a_posxmlcallback), length);  \
    return OS_STS_SUCCESS;                                          \
  }
// The value is an expression expanded inside the handler, so it is evaluated at each call and may
// read a_posxmlcallback.
#define DL_ASSIGN(name, field, value) \
  DL_HANDLER(name) {                  \
    m_osusbfind.field = value;        \
    return OS_STS_SUCCESS;            \
  }

DL_NOTHING(EnterDevicelist)
DL_NOTHING(ExitDevicelist)

DL_HANDLER(EnterDevicelistDevice) {
  (void)a_posxmlcallback;
  // Without this, fields missing from one device would keep the values of the device before it.
  // The zeroes also stand for "not given": the exit handler tests eosusbwire, szGroup and
  // szDeviceType for them, and the staticip ipv4 handler tests szIpDns.
  memset(&m_osusbfind, 0, sizeof m_osusbfind);
  return OS_STS_SUCCESS;
}

DL_HANDLER(ExitDevicelistDevice) {
  (void)a_posxmlcallback;
  // A device lacking its wire, group or type is dropped here without a log line. A group such as
  // "printers" ends this way: EnterDevicelistDeviceGroup stores nothing, szGroup[0] stays 0, and
  // the device is passed over with success returned.
  if (!m_osusbfind.eosusbwire || !m_osusbfind.szGroup[0] || !m_osusbfind.szDeviceType[0]) return OS_STS_SUCCESS;
  // Set before LinkCreate, since the writer's Skipped leaves out records without this flag.
  m_osusbfind.blComplete = true;
  // The setters clear the record first, so the given form is taken out.
  if (m_osusbfind.ossidname.szHex[0]) {
    // The hex form wins when both were given; it can express byte values that XML text cannot.
    char hex[sizeof m_osusbfind.ossidname.szHex];
    memcpy(hex, m_osusbfind.ossidname.szHex, sizeof hex);
    COsUsb::SsidNameSetFromHex(&m_osusbfind.ossidname, hex);
  } else {
    // This branch also runs for devices that have no SSID at all, and the setter then gets an
    // empty name.
    char name[sizeof m_osusbfind.ossidname.szName];
    memcpy(name, m_osusbfind.ossidname.szName, sizeof name);
    COsUsb::SsidNameSetFromName(&m_osusbfind.ossidname, name);
  }
  // A failed link loses this device only: success is still returned, so it does not stop the
  // devices after it.
  if (!LinkCreate(&m_osusbfind)) OSLOG(OS_LOG_ERROR, "LinkCreate failed...");
  return OS_STS_SUCCESS;
}

DL_HANDLER(EnterDevicelistDevicePnp) {
  const char* text = Content(a_posxmlcallback);
  // Any other text leaves eosusbmonitoraction as it was, which is zero after the clearing at the
  // start of the device.
  if (!strcmp(text, "added")) m_osusbfind.eosusbmonitoraction = OS_USBMONITORACTION_ADDED;
  if (!strcmp(text, "removed")) m_osusbfind.eosusbmonitoraction = OS_USBMONITORACTION_REMOVED;
  return OS_STS_SUCCESS;
}

DL_HANDLER(EnterDevicelistDeviceGroup) {
  const char* text = Content(a_posxmlcallback);
  // A new group has to be added to IsKnownGroup as well, or its devices are dropped at their end
  // tag.
  if (osdevicelist::IsKnownGroup(text))
    COsString::SStrCpy(m_osusbfind.szGroup, sizeof m_osusbfind.szGroup, text);
  else
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> error unrecognized group...<%s>", text);
  return OS_STS_SUCCESS;
}

DL_HANDLER(EnterDevicelistDeviceDevicetype) {
  const char* text = Content(a_posxmlcallback);
  // An unknown type is not stored, so the exit handler drops the device just as for an unknown
  // group. The comparison is case-sensitive: "adf" is kept and "ADF" is refused.
  if (osdevicelist::IsKnownDeviceType(text))
    COsString::SStrCpy(m_osusbfind.szDeviceType, sizeof m_osusbfind.szDeviceType, text);
  else
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> error unrecognized devicetype...<%s>", text);
  return OS_STS_SUCCESS;
}

// These elements sit directly under device. Here devicefilename shares its field with the one
// inside usb, and mdnsname with those inside ether and wifi, so of two texts that fit, the later
// one in the document wins.
DL_TEXT(EnterDevicelistDeviceModel, szModelName)
DL_TEXT(EnterDevicelistDeviceDevicefriendlyname, szDeviceFriendlyName)
DL_TEXT(EnterDevicelistDeviceFlatbedintegrated, szFlatbedIntegrated)
DL_TEXT(EnterDevicelistDeviceFolder, szFolder)
DL_TEXT(EnterDevicelistDeviceMinimumserialnumber, szMinimumSerialNumber)
DL_TEXT(EnterDevicelistDeviceMaximumserialnumber, szMaximumSerialNumber)
DL_TEXT(EnterDevicelistDeviceDevicefilename, szDeviceFileName)
DL_TEXT(EnterDevicelistDeviceMdnsname, szMdnsName)

// usb
DL_ASSIGN(EnterDevicelistDeviceUsb, eosusbwire, OS_USBWIRE_USB)
DL_NOTHING(ExitDevicelistDeviceUsb)
DL_ASSIGN(EnterDevicelistDeviceUsbVid, lVid, ReadId(a_posxmlcallback))
DL_ASSIGN(EnterDevicelistDeviceUsbPid, lPid, ReadId(a_posxmlcallback))
DL_TEXT(EnterDevicelistDeviceUsbMfg, szMfg)
DL_TEXT(EnterDevicelistDeviceUsbMdl, szMdl)
DL_TEXT(EnterDevicelistDeviceUsbSerialnumber, szSerialNumber)
DL_TEXT(EnterDevicelistDeviceUsbDevicefilename, szDeviceFileName)
DL_ASSIGN(EnterDevicelistDeviceUsbSpeed, eosusbversion,
          (EOSUSBVERSION)COsString::StrToFastHex(Content(a_posxmlcallback)))

// The network wires share their readings.
#define DL_NETWORK(Wire)                                                                             \
  DL_NOTHING(ExitDevicelistDevice##Wire)                                                             \
  DL_ASSIGN(EnterDevicelistDevice##Wire##Vid, lVid, ReadId(a_posxmlcallback))                        \
  DL_ASSIGN(EnterDevicelistDevice##Wire##Pid, lPid, ReadId(a_posxmlcallback))                        \
  DL_TEXT(EnterDevicelistDevice##Wire##Mfg, szMfg)                                                   \
  DL_TEXT(EnterDevicelistDevice##Wire##Mdl, szMdl)                                                   \
  DL_TEXT(EnterDevicelistDevice##Wire##Serialnumber, szSerialNumber)                                 \
  DL_CUT(EnterDevicelistDevice##Wire##Lockportin, szLockPortIn, 15)                                  \
  DL_CUT(EnterDevicelistDevice##Wire##Lockportout, szLockPortOut, 15)                                \
  DL_CUT(EnterDevicelistDevice##Wire##Eventportin, szEventPortIn, 15)                                \
  DL_ASSIGN(EnterDevicelistDevice##Wire##Tls, eossockettls, ReadTls(Content(a_posxmlcallback)))

#define DL_DISCOVERED(Wire)                                                                          \
  DL_TEXT(EnterDevicelistDevice##Wire##Mdnsname, szMdnsName)                                         \
  DL_ASSIGN(EnterDevicelistDevice##Wire##Mdnsneeded, eosmdnsneeded,                                  \
            ReadMdnsNeeded(Content(a_posxmlcallback)))                                               \
  DL_ASSIGN(EnterDevicelistDevice##Wire##Adapterindex, uAdapterIndex,                                \
            (uint32_t)atoi(Content(a_posxmlcallback)))                                               \
  DL_TEXT(EnterDevicelistDevice##Wire##Nicguid, szNicGuid)                                           \
  DL_TEXT(EnterDevicelistDevice##Wire##Nicfriendlyname, szNicFriendlyName)                           \
  DL_HANDLER(EnterDevicelistDevice##Wire##Ipv4) {                                                    \
    Copy(m_osusbfind.szIpv4, a_posxmlcallback);                                                      \
    Copy(m_osusbfind.szNetAddress, a_posxmlcallback);                                                \
    return OS_STS_SUCCESS;                                                                           \
  }

DL_ASSIGN(EnterDevicelistDeviceEther, eosusbwire, OS_USBWIRE_ETHER)
DL_NETWORK(Ether)
DL_DISCOVERED(Ether)

DL_ASSIGN(EnterDevicelistDeviceWifi, eosusbwire, OS_USBWIRE_WIFI)
DL_NETWORK(Wifi)
DL_DISCOVERED(Wifi)
DL_CUT(EnterDevicelistDeviceWifiSsidname, ossidname.szName, 32)
DL_CUT(EnterDevicelistDeviceWifiSsidnamehex, ossidname.szHex, 64)
DL_CUT(EnterDevicelistDeviceWifiSsidadhoc, szSsidAdhoc, 15)

DL_ASSIGN(EnterDevicelistDeviceStaticip, eosusbwire, OS_USBPIPE_STATICIP)
DL_NETWORK(Staticip)
DL_TEXT(EnterDevicelistDeviceStaticipHostname, szHostName)
DL_TEXT(EnterDevicelistDeviceStaticipIpdns, szIpDns)

// The writer puts ipdns before ipv4: a DNS name given first is resolved now,
// and the written address is kept only as the address to reach.
DL_HANDLER(EnterDevicelistDeviceStaticipIpv4) {
  // This depends on element order: ipdns must have been read already. When it is empty or comes
  // later, no lookup is made and the written address serves as both szIpv4 and szNetAddress, as
  // for ether and wifi.
  if (!m_osusbfind.szIpDns[0]) {
    Copy(m_osusbfind.szIpv4, a_posxmlcallback);
    Copy(m_osusbfind.szNetAddress, a_posxmlcallback);
    return OS_STS_SUCCESS;
  }
  COsDnsResolver* resolver = new (std::nothrow) COsDnsResolver();
  if (!resolver) {
    // Both address fields stay as they were, yet the device can still be linked, because the exit
    // handler does not test them.
    OSLOG(OS_LOG_ERROR, "COsDsnResolver failed...<%s>", m_osusbfind.szIpDns);
    return OS_STS_SUCCESS;
  }
  // The 32 is the room offered for szIpv4 and must not exceed that field. A failed lookup is only
  // logged, and the written address is not put into szIpv4 in its place.
  if (resolver->QueryA(m_osusbfind.szIpDns, m_osusbfind.szIpv4, 32) != OS_STS_SUCCESS)
    OSLOGDBG(OS_LOG_INFO, "QueryA failed...<%s>", m_osusbfind.szIpDns);
  delete resolver;
  // This happens whatever the lookup gave, so szNetAddress and szIpv4 can differ once the name
  // points to another address.
  Copy(m_osusbfind.szNetAddress, a_posxmlcallback);
  return OS_STS_SUCCESS;
}
