// Finding scanners through the shared plug-and-play list: every process that
// serves a device registers it there, and the scanner service writes its
// per-model lists beside it.  The probe reads what changed since its last
// poll, matches it against the device code's device list, and decides on
// each change whether the selected device is still there.
#ifndef OS_COSUSBPROBEPNPLIST_H
#define OS_COSUSBPROBEPNPLIST_H

#include <mutex>

#include "os/os_cosusbprobetable.h"

class COsDeviceList;
class COsFile;
class COsUsb;
class COsUsbPnpList;
struct COpenUsb;

class COsUsbProbePnpList {
 public:
  // The list object given is not used: the probe polls one of its own.
  COsUsbProbePnpList(COsUsb* a_posusb, COsUsbPnpList* a_posusbpnplist);
  ~COsUsbProbePnpList();
  COsUsbProbePnpList(const COsUsbProbePnpList&) = delete;
  COsUsbProbePnpList& operator=(const COsUsbProbePnpList&) = delete;

  EOSSTS RegisterDevicesForProbe(const char* a_szDeviceList, const char* a_szConfig);
  void SetOpenUsb(COpenUsb* a_popenusb) { m_popenusb = a_popenusb; }
  // 0 a device was selected, 6 none was, 1 no sort scratch, else the failed
  // poll's code.
  EOSSTS Probe();
  // The probe over a change text as a poll of the list gives one: each
  // <device> element of it is read, matched and entered.
  EOSSTS ProbeText(const char* a_szText);
  bool IsSimulation();
  OsUsbInfo* GetFirst();
  OsUsbInfo* GetNext();
  OsUsbInfo* GetFirstOnline();
  OsUsbInfo* GetNextOnline();
  OsUsbInfo* GetFirstFilter();
  OsUsbInfo* GetNextFilter();
  // Whether the selected device is still there after a change of the file
  // the monitor names; fills the record when it is.
  bool Online(OsUsbFind* a_posusbfind, COsFile* a_posfile);

 private:
  struct Found;
  EOSSTS ProbeDevices();
  EOSSTS ReadPollText();
  EOSSTS Simulate();
  bool ReadDevice(const char* a_szContent, OsUsbFind* a_prec);
  void MergeFilter(OsUsbFind* a_prec);
  bool Matches(const OsUsbFind* a_prec) const;
  void Take(OsUsbFind* a_prec, OsUsbFind* a_pwork, Found* a_pfound, unsigned int a_u32Current);
  bool Present(OsUsbFind* a_posusbfind, OsUsbFind* a_pwork);
  bool OnlineListFile(OsUsbFind* a_posusbfind, const char* a_szFile);
  bool OnlinePnpList(OsUsbFind* a_posusbfind);
  COsDeviceList* LoadList(const char* a_szText, const char* a_szFile);

  std::mutex m_mutex;  // the monitor threads probe while device code walks
  OsUsbFind m_osusbfindCurrent;
  COsUsbProbeTable m_table;
  COsUsbPnpList* m_posusbpnplist = nullptr;
  char m_szPoll[65536];
  COpenUsb* m_popenusb = nullptr;
};

#endif
