// The debug dump of a device record, in the log and, for the maker's test
// program, on standard output too.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbmonitor.h"

namespace {

// The cast turns a negative value into a large one, so a single comparison rejects both ends of
// the range. A value outside the table, or a row without a name, gives an empty string, which
// keeps the result fit for %s.
const char* WireName(EOSUSBWIRE a_eosusbwire) {
  if ((unsigned)a_eosusbwire < sizeof s_aosusblookupwire / sizeof s_aosusblookupwire[0] &&
      s_aosusblookupwire[a_eosusbwire].szName)
    return s_aosusblookupwire[a_eosusbwire].szName;
  return "";
}

// Matches the text anywhere in the configured application name, so a longer name containing it
// also turns the console on.
bool PrintsToConsole() {
  std::string application = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION);
  return application.find("quortxt") != std::string::npos;
}

// One line of the dump: the log always, the console when asked.
class Dump {
 public:
  explicit Dump(bool a_blConsole) : m_blConsole(a_blConsole) {}
  // The format attribute counts the implicit this as argument 1, hence 2 and 3. A line longer than
  // 4095 characters is cut by vsnprintf and still terminated.
  void Line(const char* a_szFormat, ...) __attribute__((format(printf, 2, 3))) {
    char line[4096];
    va_list args;
    va_start(args, a_szFormat);
    vsnprintf(line, sizeof line, a_szFormat, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in a device's name is not read as
    // another format directive.
    OSLOG(OS_LOG_INFO, "%s", line);
    if (m_blConsole) printf("%s\r\n", line);
  }

 private:
  bool m_blConsole;
};

}  // namespace

// Returns before reading the configuration when there is no log, the debug level is 0 or the
// record is null. The console choice is then made once and holds for the whole dump.
void PrintEvent(const char* a_szTitle, OsUsbFind* a_posusbfind) {
  if (!g_poslog || !g_poslog->GetDebugLevel() || !a_posusbfind) return;
  const OsUsbFind& f = *a_posusbfind;
  bool console = PrintsToConsole();
  OSLOG(OS_LOG_INFO, "*** %s ***", a_szTitle ? a_szTitle : "");
  if (console) printf("\r\n*** %s ***\r\n", a_szTitle ? a_szTitle : "");
  Dump dump(console);
  dump.Line("eosusbwire.................................%s %d", WireName(f.eosusbwire), (int)f.u8ConfigOnly);
  dump.Line("Mdns/Service/Host..........................<%s> <%s> <%s>", f.szMdnsName, f.szServiceName,
            f.szHostName);
  dump.Line("DeviceFriendly/Friendly....................<%s>", f.szDeviceFriendlyName);
  dump.Line("Group/Type/Integrated......................<%s> <%s> <%s>", f.szGroup, f.szDeviceType,
            f.szFlatbedIntegrated);
  dump.Line("Mfg/Mdl....................................<%s> <%s>", f.szMfg, f.szMdl);
  dump.Line("Model/Folder/Directory.....................<%s> <%s> <%s>", f.szModelName, f.szFolder, f.szDirectory);
  dump.Line("Serial/USB Serial/Net Serial/Minimum.......<%s> <%s> <%s> <%s> <%s>", f.szSerialNumber,
            f.szUsbSerialNumber, f.szNetSerialNumber, f.szMinimumSerialNumber, f.szMaximumSerialNumber);
  dump.Line("Version/VID/PID/Rev........................0x%x 0x%04x 0x%04x 0x%04x", (unsigned)f.eosusbversion,
            (unsigned)f.lVid, (unsigned)f.lPid, (unsigned)f.iRevision);
  dump.Line("Adapter/IPv4/IPv6/LockIn/LockOut/EventIn...%d <%s>/<%s> <%s>/<%s>/<%s>", (int)f.uAdapterIndex,
            f.szIpv4, f.szIpv6, f.szLockPortIn, f.szLockPortOut, f.szEventPortIn);
  dump.Line("Suffix/Description/Friendly/MTU............<%s> <%s> <%s> %d", f.szSuffix, f.szDescription,
            f.szNicFriendlyName, (int)f.uMtu);
  dump.Line("SSID/SSIDHEX...............................<%s> <%s>", f.ossidname.szName, f.ossidname.szHex);
  dump.Line("Priority/Weight/TTL........................%d %d %d", (int)f.usPriority, (int)f.usWeight, (int)f.uTtl);
  dump.Line("Resource (flatbed).........................<%s> <%s> <%s>", f.szResourceModelName,
            f.szResourceDeviceType, f.szResourceDeviceFileName);
  // The TXT strings end with a NUL each, the list with an empty one.
  for (size_t at = 0; at < sizeof f.achText && f.achText[at];) {
    // The length is bounded by what is left of the array, so a last string without a NUL ends at
    // the array's edge; %.*s then prints no further than that.
    size_t length = strnlen(f.achText + at, sizeof f.achText - at);
    OSLOG(OS_LOG_INFO, "Text.......................................%.*s", (int)length, f.achText + at);
    if (console) printf("Text....................................%.*s\r\n", (int)length, f.achText + at);
    // Steps over the string and its NUL: for "a=1", "bc" and the empty string, at goes 0, 4, 7 and
    // the loop stops on the NUL at 7.
    at += length + 1;
  }
  // Standard output is usually block buffered when it is a pipe, so the flush lets a reading
  // program see the event at once.
  if (console) fflush(stdout);
}
