/*
 * Turns the text output of two command-line tools into "ssid" elements of an XML list. A first
 * child gives the name of the connected network; a second one prints the scan, and each of its
 * lines that holds a name goes through OsIwlistEssid into a scratch builder and from there into
 * the caller's. The connected name has to be read before the scan loop, since each element is
 * marked by comparing with it. The loop ends at the first read that does not succeed or the first
 * element that does not fit.
 */
#include "os/os_coslinuxiwlist.h"

#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_costhread.h"
#include "os/os_cosxmltask.h"

namespace {

const unsigned long kLineSize = 524;
const size_t kNameSize = 256;
const int kConnectedMs = 100;
const int kScanLineMs = 1000;
const unsigned int kElementSize = 0x10000;

// Starts a tool under stdbuf with line-buffered output on a pipe.
bool SpawnTool(COsThread* a_posthread, const char* a_szTool, const char* a_szInterface, bool a_blScan) {
  EOSSTS sts = a_blScan ? a_posthread->Spawn(OS_SPAWNFLAGS_PIPES, "/usr/bin/stdbuf", "/usr/bin/stdbuf", "-oL",
                                             "-eL", a_szTool, a_szInterface, "scanning", "last", nullptr)
                        : a_posthread->Spawn(OS_SPAWNFLAGS_PIPES, "/usr/bin/stdbuf", "/usr/bin/stdbuf", "-oL",
                                             "-eL", a_szTool, a_szInterface, nullptr);
  if (sts == OS_STS_SUCCESS) return true;
  OSLOG(OS_LOG_ERROR, "Spawn failed...");
  return false;
}

// Only the first line of output is looked at. The name stays empty when the tool does not start,
// gives no line in time or prints no ESSID, and then no network with a non-empty name is marked
// connected.
void ConnectedName(const char* a_szIwgetid, const char* a_szInterface, int a_iMs, char* a_szName, size_t a_size) {
  a_szName[0] = 0;
  COsThread child;
  if (!SpawnTool(&child, a_szIwgetid, a_szInterface, false)) return;
  char line[kLineSize];
  unsigned long read = 0;
  if (child.SpawnReadLine(line, sizeof line, &read, a_iMs) == OS_STS_SUCCESS)
    OsIwlistEssid(line, a_szName, a_size);
  child.SpawnStop(0);
}

// One network's element, written apart first so that the list takes it
// whole; false when the list has no room left for it.
bool AppendSsid(COsXmlTask* a_posxmltask, COsXmlTask* a_pelement, const char* a_szName, const char* a_szConnected,
                unsigned long a_u64Reserve) {
  // A name has at most 255 bytes, so its digits and the closing null take at most 511 of these
  // 512.
  char hex[2 * kNameSize];
  OsSsidHex(a_szName, hex, sizeof hex);
  a_pelement->StartNonTask("ssid", 2);
  a_pelement->AddArgumentSafe("ssidname", a_szName);
  a_pelement->AddArgumentSafe("ssidnamehex", hex);
  a_pelement->AddArgumentSafe("ssidprofile", a_szName);
  a_pelement->AddArgument("connected", strcmp(a_szName, a_szConnected) ? "false" : "true");
  a_pelement->FinalizeNonTask("ssid");
  const char* text = a_pelement->IsError(true) ? nullptr : a_pelement->GetTaskBuffer();
  const unsigned long length = text ? strlen(text) : 0;
  // With a capacity of 1000, a size of 800 and a reserve of 64, an element of 135 characters goes
  // in (999) and one of 136 does not.
  if (!text || a_posxmltask->Size() + length + a_u64Reserve >= a_posxmltask->Capacity()) return false;
  a_posxmltask->AddPassThrough(text, length, 0);
  return true;
}

}  // namespace

bool OsIwlistEssid(const char* a_szLine, char* a_szName, size_t a_size) {
  if (!a_szName || !a_size) return false;
  a_szName[0] = 0;
  const char* marker = a_szLine ? strstr(a_szLine, "ESSID:\"") : nullptr;
  if (!marker) return false;
  const char* start = marker + 7;
  // The search starts at the opening quote, so it finds a quote even when the closing one is
  // missing; last then lies before start and the length is 0. A quote inside the name is kept:
  // ESSID:"a"b" gives a"b.
  const char* last = strrchr(start - 1, '"');
  size_t length = last > start ? (size_t)(last - start) : 0;
  if (length > kNameSize - 1) length = kNameSize - 1;
  if (length > a_size - 1) length = a_size - 1;
  memcpy(a_szName, start, length);
  a_szName[length] = 0;
  return true;
}

bool OsSsidHex(const char* a_szName, char* a_szHex, size_t a_size) {
  if (!a_szHex || !a_size) return false;
  a_szHex[0] = 0;
  size_t length = a_szName ? strlen(a_szName) : 0;
  if (2 * length + 1 > a_size) return false;
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    // Without the unsigned type a byte above 127 could turn negative and index outside the digits;
    // 0xC3 becomes c3.
    unsigned char byte = (unsigned char)a_szName[i];
    a_szHex[2 * i] = kDigits[byte >> 4];
    a_szHex[2 * i + 1] = kDigits[byte & 15];
  }
  a_szHex[2 * length] = 0;
  return true;
}

void LinuxIwlistSsidScan(const char* a_szInterface, COsXmlTask* a_posxmltask, unsigned long a_u64Reserve) {
  // A silent iwgetid must not hold up the list: it has a tenth of a second.
  LinuxIwlistSsidScanWith("/sbin/iwgetid", "/sbin/iwlist", a_szInterface, a_posxmltask, kConnectedMs, kScanLineMs,
                          a_u64Reserve);
}

void LinuxIwlistSsidScanWith(const char* a_szIwgetid, const char* a_szIwlist, const char* a_szInterface,
                             COsXmlTask* a_posxmltask, int a_iConnectedMs, int a_iScanLineMs,
                             unsigned long a_u64Reserve) {
  if (!a_szInterface || !a_posxmltask) return;
  // One element of the longest name, each character split in CDATA.
  COsXmlTask element(nullptr, kElementSize);
  char connected[kNameSize];
  ConnectedName(a_szIwgetid, a_szInterface, a_iConnectedMs, connected, sizeof connected);
  COsThread child;
  if (!SpawnTool(&child, a_szIwlist, a_szInterface, true)) return;
  char line[kLineSize];
  char name[kNameSize];
  unsigned long read = 0;
  bool room = true;
  while (room && child.SpawnReadLine(line, sizeof line, &read, a_iScanLineMs) == OS_STS_SUCCESS) {
    if (OsIwlistEssid(line, name, sizeof name)) room = AppendSsid(a_posxmltask, &element, name, connected, a_u64Reserve);
  }
  if (!room) OSLOG(OS_LOG_ERROR, "usbpnp>>> no room for more networks of %s...", a_szInterface);
  child.SpawnStop(0);
}
