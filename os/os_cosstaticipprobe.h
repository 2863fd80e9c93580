// The probe of scanners configured by address or host name (static-IP
// filters): each pass takes away the static-IP scanners that another wire
// now carries, then connects to each absent or present scanner's lock-out
// port and, for a scanner that newly answers, asks its web interface for
// its identity before it is reported.
#ifndef OS_COSSTATICIPPROBE_H
#define OS_COSSTATICIPPROBE_H

#include <cstdint>

#include "os/os_cosusb.h"

class COsDeviceList;
class COsJson;
class COsSocket;

typedef void (*OsStaticipReport)(OsUsbFind* a_posusbfind, void* a_pvArgument);

class COsStaticipProbe {
 public:
  static const int kRemovalSlots = 16;

  // The filter list and the connected list belong to the monitor; reports
  // go to the callback.
  COsStaticipProbe(COsDeviceList* a_poslistFilter, COsDeviceList* a_poslistConnected, OsStaticipReport a_pfnReport,
                   void* a_pvArgument);
  ~COsStaticipProbe();
  COsStaticipProbe(const COsStaticipProbe&) = delete;
  COsStaticipProbe& operator=(const COsStaticipProbe&) = delete;

  // The web client, JSON parser and removal buffer; false when one cannot
  // be made.
  bool Prepare();
  // Milliseconds between passes (0: probing is off), attempts per probe
  // and milliseconds per attempt, read anew each time.
  static long ProbeInterval();
  static long Retries();
  static long RetryTimeout();
  // Probing off: every static-IP filter counts as present.
  void MarkAllPresent();
  // The private copy of the filter list that the passes work on.
  bool TakePrivateList();
  COsDeviceList* PrivateList() const { return m_poslistPrivate; }
  void RemovalPass();
  void ProbePass();

 private:
  void Probe(OsUsbFind* a_posusbfind);
  bool CollectIdentity(const OsUsbFind& a_record, const char* a_szAddress, int32_t* a_plVid, int32_t* a_plPid,
                       char* a_szSerial, size_t a_size);
  bool GetJson(const char* a_szScheme, const char* a_szAddress, const char* a_szPath);
  void ReportCopy(const OsUsbFind& a_record, EOSUSBMONITORACTION a_eaction, const char* a_szAddress);

  COsDeviceList* m_poslistFilter;
  COsDeviceList* m_poslistConnected;
  OsStaticipReport m_pfnReport;
  void* m_pvArgument;
  COsSocket* m_possocket = nullptr;
  COsJson* m_posjson = nullptr;
  OsUsbFind* m_aosusbfindRemoved = nullptr;
  COsDeviceList* m_poslistPrivate = nullptr;
  char m_szName[128] = "";
};

#endif
