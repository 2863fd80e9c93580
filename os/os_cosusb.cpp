#include "os/os_cosusb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbpipe.h"
#include "os/os_cosxml.h"

// The name tables are indexed by the wire value; values that are not single
// bits still get a row so that any value below "last" indexes safely.
const OsUsbLookup s_aosusblookupwire[19] = {
    {"OS_USBWIRE_UNDEFINED", 0}, {"OS_USBWIRE_USB", 1},   {"OS_USBWIRE_ETHER", 2},   {"OS_USBWIRE_3", 3},
    {"OS_USBWIRE_WIFI", 4},      {"OS_USBWIRE_5", 5},     {"OS_USBWIRE_6", 6},       {"OS_USBWIRE_7", 7},
    {"OS_USBPIPE_1394", 8},      {"OS_USBPIPE_9", 9},     {"OS_USBPIPE_10", 10},     {"OS_USBPIPE_11", 11},
    {"OS_USBPIPE_12", 12},       {"OS_USBPIPE_13", 13},   {"OS_USBPIPE_14", 14},     {"OS_USBPIPE_15", 15},
    {"OS_USBPIPE_STATICIP", 16}, {"OS_USBPIPE_LAST", 17}, {nullptr, 0},
};

const OsUsbLookup s_aosusblookupwireFriendly[19] = {
    {"undefined", 0}, {"usb", 1},   {"ether", 2}, {"3", 3},         {"wifi", 4},  {"5", 5},   {"6", 6},
    {"7", 7},         {"1394", 8},  {"9", 9},     {"10", 10},       {"11", 11},   {"12", 12}, {"13", 13},
    {"14", 14},       {"15", 15},   {"staticip", 16}, {"last", 17}, {nullptr, 0},
};

void COsUsb::WaitForWia(COsUsb*) {}

// What device access keeps for the process is made again after the services
// stop: the scanner-service decision and the echo switch.  Resolvers are
// made per query and released by their users.
void OsUsbCleanupStatic() {
  OsUsbForgetServiceDecision();
  OsUsbForgetEchoSwitch();
}

bool OsUsbElement(const char* a_szText, const char* a_szName, char* a_szValue, size_t a_size, bool a_blStripCdata) {
  if (!a_size) return false;
  a_szValue[0] = 0;
  char open[64], close[64];
  if ((size_t)snprintf(open, sizeof(open), "<%s>", a_szName) >= sizeof(open) ||
      (size_t)snprintf(close, sizeof(close), "</%s>", a_szName) >= sizeof(close))
    return false;
  return COsXml::GetContent(a_szText, open, close, a_szValue, (unsigned long)a_size, a_blStripCdata);
}

unsigned long OsUsbElementNumber(const char* a_szText, const char* a_szName, int a_iBase, size_t a_size) {
  char value[1024];
  if (a_size > sizeof(value)) a_size = sizeof(value);
  OsUsbElement(a_szText, a_szName, value, a_size);
  return strtoul(value, nullptr, a_iBase);
}

unsigned int OsUsbElementHex(const char* a_szText, const char* a_szName) {
  char value[64];
  OsUsbElement(a_szText, a_szName, value);
  return COsString::StrToFastHex(value);
}

const char* OsUsbNextDevice(const char* a_szFrom, char* a_szContent, size_t a_size) {
  static const char kOpen[] = "<device>", kClose[] = "</device>";
  const char* start = strstr(a_szFrom, kOpen);
  if (!start) return nullptr;
  start += sizeof(kOpen) - 1;
  const char* end = strstr(start, kClose);
  if (!end) return nullptr;
  size_t length = (size_t)(end - start);
  if (length >= a_size) {
    OSLOG(OS_LOG_ERROR, "device element of %d bytes is too long, ignored...", (int)length);
    a_szContent[0] = 0;
  } else {
    memcpy(a_szContent, start, length);
    a_szContent[length] = 0;
  }
  return end + sizeof(kClose) - 1;
}

// The words are volatile pointers; the platform's spin lock is declared on
// pointers to volatile, which only moves the qualifier.
void OsUsbSpinLock(void* volatile* a_pword) { COsSync::SpinLock(const_cast<void volatile**>(a_pword)); }

void OsUsbSpinUnlock(void* volatile* a_pword) { COsSync::SpinUnlock(const_cast<void volatile**>(a_pword)); }

bool OsUsbIsNetworkWire(EOSUSBWIRE a_eosusbwire) {
  return a_eosusbwire == OS_USBWIRE_ETHER || a_eosusbwire == OS_USBWIRE_WIFI || a_eosusbwire == OS_USBPIPE_STATICIP;
}

bool OsUsbIsOutPipe(unsigned int a_u32Pipe) {
  return a_u32Pipe == OS_USBPIPE_BULKOUT || a_u32Pipe == OS_USBPIPE_LOCKOUT || a_u32Pipe == OS_USBPIPE_MGROUT ||
         a_u32Pipe == OS_USBPIPE_BULKOUTINTERRUPT;
}
