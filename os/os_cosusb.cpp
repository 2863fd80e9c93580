#include "os/os_cosusb.h"

#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbpipe.h"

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

const char* OsUsbCfgText(unsigned int a_u32Section, unsigned int a_u32Tag) {
  return g_poscfg ? g_poscfg->Get(a_u32Section, a_u32Tag) : "";
}

long OsUsbCfgLong(unsigned int a_u32Section, unsigned int a_u32Tag) {
  return g_poscfg ? strtol(g_poscfg->Get(a_u32Section, a_u32Tag), nullptr, 0) : 0;
}

bool OsUsbIsSafeComponent(const char* a_szName) {
  return a_szName && a_szName[0] && !strchr(a_szName, '/') && strcmp(a_szName, ".") && strcmp(a_szName, "..");
}

bool OsUsbIsNetworkWire(EOSUSBWIRE a_eosusbwire) {
  return a_eosusbwire == OS_USBWIRE_ETHER || a_eosusbwire == OS_USBWIRE_WIFI || a_eosusbwire == OS_USBPIPE_STATICIP;
}

bool OsUsbIsOutPipe(unsigned int a_u32Pipe) {
  return a_u32Pipe == OS_USBPIPE_BULKOUT || a_u32Pipe == OS_USBPIPE_LOCKOUT || a_u32Pipe == OS_USBPIPE_MGROUT ||
         a_u32Pipe == OS_USBPIPE_BULKOUTINTERRUPT;
}
