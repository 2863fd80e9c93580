// The wireless networks of one interface as the system's wireless tools
// report them: the network it is connected to (iwgetid) and the networks
// of its latest scan (iwlist), appended to the adapter list text.
#ifndef OS_COSLINUXIWLIST_H
#define OS_COSLINUXIWLIST_H

#include <cstddef>

class COsXmlTask;

// The room the lines closing the adapter and the list take.
const unsigned long OS_SSID_LIST_END = 64;

// Appends one "ssid" element (at depth 2) per network that the latest scan
// of the interface lists, to a builder that has the interface's "nic"
// element open.  Every failure only shortens the list: an element goes in
// whole or not at all, and none goes in once the builder would keep less
// than a_u64Reserve characters free for what the list still needs.
void LinuxIwlistSsidScan(const char* a_szInterface, COsXmlTask* a_posxmltask,
                         unsigned long a_u64Reserve = OS_SSID_LIST_END);
// The same with the two tools at other paths, and other bounds for the
// connected network's line and for each line of the scan.
void LinuxIwlistSsidScanWith(const char* a_szIwgetid, const char* a_szIwlist, const char* a_szInterface,
                             COsXmlTask* a_posxmltask, int a_iConnectedMs, int a_iScanLineMs,
                             unsigned long a_u64Reserve = OS_SSID_LIST_END);

// The network name of a tool's line that holds ESSID:"...": what follows
// the opening double quote up to the line's last double quote, bounded to
// 255 characters.  False, and an empty name, for any other line.
bool OsIwlistEssid(const char* a_szLine, char* a_szName, size_t a_size);
// A network name in hexadecimal, two lowercase digits per byte, as device
// lists write it; false when it does not fit.
bool OsSsidHex(const char* a_szName, char* a_szHex, size_t a_size);

#endif
