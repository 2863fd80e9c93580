// Reads an "osusbopen" open description (configuration, interface,
// alternate setting and the pipes a device needs) into the open record that
// device code hands to the device open.
#ifndef OS_COSUSBOPENLOADER_H
#define OS_COSUSBOPENLOADER_H

#include <cstdint>

#include "os/os_cosusbpipe.h"
#include "os/os_cosxml.h"
#include "os/os_types.h"

// Declares a handler and its exported entry point, which the XML
// dispatcher finds by name.
#define OS_OPENLOADER_HANDLER(name)                 \
  EOSSTS name(OsXmlCallback* a_posxmlcallback);      \
  static OS_EXPORT EOSSTS COsUsbOpenLoader_##name(OsXmlCallback* a_posxmlcallback)

class COsUsbOpenLoader {
 public:
  COsUsbOpenLoader();
  ~COsUsbOpenLoader() {}
  COsUsbOpenLoader(const COsUsbOpenLoader&) = delete;
  COsUsbOpenLoader& operator=(const COsUsbOpenLoader&) = delete;

  void SetOsUsbOpen(OsUsbOpen* a_posusbopen) { m_posusbopen = a_posusbopen; }

  // The dispatch template of the document.
  static const char s_szTemplate[];

  OS_OPENLOADER_HANDLER(EnterOsusbopen);
  OS_OPENLOADER_HANDLER(ExitOsusbopen);
  OS_OPENLOADER_HANDLER(EnterOsusbopenConfiguration);
  OS_OPENLOADER_HANDLER(EnterOsusbopenInterface);
  OS_OPENLOADER_HANDLER(EnterOsusbopenAlternate);
  OS_OPENLOADER_HANDLER(EnterOsusbopenPipe);
  OS_OPENLOADER_HANDLER(ExitOsusbopenPipe);
  OS_OPENLOADER_HANDLER(EnterOsusbopenPipeEosusbpipe);
  OS_OPENLOADER_HANDLER(EnterOsusbopenPipeEndpoint);
  OS_OPENLOADER_HANDLER(EnterOsusbopenPipeFlag);
  OS_OPENLOADER_HANDLER(EnterOsusbopenPipeSocketport);

 private:
  void ClearPipe();

  OsUsbOpen* m_posusbopen;
  uint64_t m_u64Pipes;
  uint64_t m_u64Pipe;
  uint64_t m_u64Flags;
  uint8_t m_u8Endpoint;
  char m_szSocketPort[16];
};

#endif
