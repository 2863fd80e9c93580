// The link to the device-event library: loaded at the DeviceEvent entry's
// interface open, it receives every task of that entry through its own
// export "DeviceEvent" and its reply is the entry's reply.
#ifndef DRV_CDRVDEVICEVENT_H
#define DRV_CDRVDEVICEVENT_H

#include "os/os_types.h"

class COsFile;

class CDrvDeviceEvent {
 public:
  CDrvDeviceEvent();
  ~CDrvDeviceEvent();
  CDrvDeviceEvent(const CDrvDeviceEvent&) = delete;
  CDrvDeviceEvent& operator=(const CDrvDeviceEvent&) = delete;

  // Loads the library from the folder of this library's own file; 1 on
  // failure, after clean-up.
  EOSSTS Init(const char* a_szTask);
  // Forwards one task; true asks the entry point to destroy the link.
  bool DeviceEvent(const char* a_szTask, const char** a_pszReply);
  void Cleanup();

 private:
  typedef const char* (*DeviceEventFunction)(const char*);

  const char* Forward(const char* a_szTask, bool* a_pblOpen, bool* a_pblClose);

  COsFile* m_posfile;
  DeviceEventFunction m_pfnDeviceEvent;
  bool m_blCleaned;
};

#endif
