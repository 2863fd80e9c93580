// Finding scanners through the list the scanner service keeps for this
// model: a device counts when the list names it in the group "models" and
// the device code registered a matching entry.  The first such device's
// serial number and serial range then decide, at every online check, which
// records of the list still stand for it.
#ifndef OS_COSUSBPROBENEWPNPLIST_H
#define OS_COSUSBPROBENEWPNPLIST_H

#include <mutex>

#include "os/os_cosusbprobetable.h"

class COsDeviceList;
class COsFile;
struct COpenUsb;

class COsUsbProbeNewPnpList {
 public:
  explicit COsUsbProbeNewPnpList(const char* a_szListFile);
  ~COsUsbProbeNewPnpList();
  COsUsbProbeNewPnpList(const COsUsbProbeNewPnpList&) = delete;
  COsUsbProbeNewPnpList& operator=(const COsUsbProbeNewPnpList&) = delete;

  EOSSTS RegisterDevicesForProbe(const char* a_szDeviceList, const char* a_szConfig);
  void SetOpenUsb(COpenUsb* a_popenusb) { m_popenusb = a_popenusb; }
  // 0 a device was selected, 6 none was found in ten attempts a second
  // apart.
  EOSSTS Probe();
  bool IsSimulation();
  OsUsbInfo* GetFirst();
  OsUsbInfo* GetNext();
  OsUsbInfo* GetFirstOnline();
  OsUsbInfo* GetNextOnline();
  OsUsbInfo* GetFirstFilter();
  OsUsbInfo* GetNextFilter();
  // Whether the list still names the device; the file object is not used.
  bool Online(OsUsbFind* a_posusbfind, COsFile* a_posfile);

 private:
  EOSSTS Simulate();
  bool Attempt();
  bool ReadList(int a_iTries, int a_iLockWaitMs, int a_iRetryMs);
  bool Accepted(const OsUsbFind* a_prec) const;

  std::mutex m_mutex;  // Online runs on the facade's monitor thread
  COsDeviceList* m_poslistRegistrations = nullptr;
  char m_szSerialFilter[256] = "";
  char m_szMinimumSerial[256] = "";
  char m_szMaximumSerial[256] = "";
  COsDeviceList* m_poslistRead = nullptr;
  char m_szPath[512] = "";
  COsUsbProbeTable m_table;
  OsUsbInfo* m_paPreviousOnline = nullptr;
  COpenUsb* m_popenusb = nullptr;
};

#endif
