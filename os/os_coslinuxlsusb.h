// The USB devices attached when the scanner service starts, read from the
// verbose listing of lsusb: one open record per supported scanner, with its
// endpoint addresses and the USB version its packet sizes imply.
#ifndef OS_COSLINUXLSUSB_H
#define OS_COSLINUXLSUSB_H

#include "os/os_cosusbpipe.h"
#include "os/os_types.h"

class COsDeviceList;
class COsLnk;
class COsThread;

class COsLinuxLsUsb {
 public:
  explicit COsLinuxLsUsb(COsDeviceList* a_poslistSupported);
  virtual ~COsLinuxLsUsb();
  COsLinuxLsUsb(const COsLinuxLsUsb&) = delete;
  COsLinuxLsUsb& operator=(const COsLinuxLsUsb&) = delete;

  // Runs lsusb and returns the first device with the item list locked, or
  // null; every call is followed by Unlock.
  OsUsbOpen* GetFirstAndLock();
  OsUsbOpen* GetNext(OsUsbOpen* a_posusbopen);
  // Removes every item and releases the lock.
  void Unlock();
  // One line of lsusb -v; true when it completed a device.
  bool ParseLine(OsUsbOpen* a_posusbopen, const char* a_szLine);

 protected:
  // Starts lsusb -v with its output on a pipe of the child object.
  virtual EOSSTS SpawnLsUsb(COsThread* a_posthreadChild);

 private:
  void ReadHeader(OsUsbOpen* a_posusbopen, const char* a_szLine);
  void ReadDescriptorLine(OsUsbOpen* a_posusbopen, const char* a_szLine);

  COsDeviceList* m_poslistSupported;
  COsLnk* m_poslnk = nullptr;
  bool m_blInDevice = false;
  int m_iInterface = -1;
  int m_iEndpoint = -1;
};

#endif
