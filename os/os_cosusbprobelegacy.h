// Finding scanners without the scanner service: every USB device OpenUSB
// lists is matched against the device library's device list (vendor and
// product ids, then an optional serial-number range).
#ifndef OS_COSUSBPROBELEGACY_H
#define OS_COSUSBPROBELEGACY_H

#include "os/os_cosusbprobetable.h"
#include "os/os_cosxml.h"

class COsUsb;
class COsUsbPnpList;
struct COpenUsb;
struct usb_device_desc;

#define OS_PROBELEGACY_HANDLER(name)            \
  EOSSTS name(OsXmlCallback* a_posxmlcallback); \
  static OS_EXPORT EOSSTS COsUsbProbeLegacy_##name(OsXmlCallback* a_posxmlcallback)

class COsUsbProbeLegacy {
 public:
  // The plug-and-play list object is not used: this probe has no list.
  COsUsbProbeLegacy(COsUsb* a_posusb, COsUsbPnpList* a_posusbpnplist);
  ~COsUsbProbeLegacy();
  COsUsbProbeLegacy(const COsUsbProbeLegacy&) = delete;
  COsUsbProbeLegacy& operator=(const COsUsbProbeLegacy&) = delete;

  EOSSTS RegisterDevicesForProbe(const char* a_szDeviceList, const char* a_szConfig);
  void SetOpenUsb(COpenUsb* a_popenusb) { m_popenusb = a_popenusb; }
  // 0 found (or simulated), 6 nothing of group "models", 1 OpenUSB could not
  // list its devices.
  EOSSTS Probe();
  bool IsSimulation() const { return m_table.IsSimulation(); }
  OsUsbInfo* GetFirst() { return m_table.GetFirst(); }
  OsUsbInfo* GetNext() { return m_table.GetNext(); }
  OsUsbInfo* GetFirstOnline() { return m_table.GetFirstOnline(); }
  OsUsbInfo* GetNextOnline() { return m_table.GetNextOnline(); }
  OsUsbInfo* GetFirstFilter() { return m_table.GetFirstFilter(); }
  OsUsbInfo* GetNextFilter() { return m_table.GetNextFilter(); }
  // Nothing to watch: never online.
  bool Online() const { return false; }

  // The device-list reader's handlers, found by name by the XML dispatcher.
  OS_PROBELEGACY_HANDLER(EnterDevicelist);
  OS_PROBELEGACY_HANDLER(ExitDevicelist);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDevice);
  OS_PROBELEGACY_HANDLER(ExitDevicelistDevice);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceGroup);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceDevicetype);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceModel);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceDevicefilename);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceMdnsname);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceDevicefriendlyname);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceFlatbedintegrated);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceFolder);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceMinimumserialnumber);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceMaximumserialnumber);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceUsb);
  OS_PROBELEGACY_HANDLER(ExitDevicelistDeviceUsb);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceUsbVid);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceUsbPid);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceUsbMfg);
  OS_PROBELEGACY_HANDLER(EnterDevicelistDeviceUsbMdl);

  static const char s_szTemplate[];

 private:
  EOSSTS Simulate();
  void MatchDevice(unsigned long a_devid, const usb_device_desc& a_desc, bool* a_pblRejected, char* a_szSerial,
                   size_t a_sizeSerial);
  bool InSerialRange(const OsUsbFind& a_entry, unsigned long a_devid, char* a_szSerial, size_t a_sizeSerial);
  void Accept(const OsUsbInfo* a_pfilter, unsigned long a_devid, const usb_device_desc& a_desc);

  COsUsbProbeTable m_table;
  COsUsb* m_posusb;
  COpenUsb* m_popenusb = nullptr;
  OsUsbInfo* m_pentry = nullptr;  // the filter entry being read, null when the table is full
};

#endif
