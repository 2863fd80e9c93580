// The devicelist reader over arbitrary bytes, then the writer over what it
// read: whatever the reader keeps must be written as a text that the reader
// takes again.
#include <cstdint>
#include <string>

#include "os/os_cosdevicelist.h"
#include "os/os_cosmem.h"
#include "tests/os/test_cosxml_support.h"

namespace {

int Count(COsDeviceList* a_plist) {
  int count = 0;
  for (OsUsbFind* p = a_plist->LinkGetFirstAndLock("fuzz", __FILE__, __LINE__, true); p; p = a_plist->LinkGetNext(p))
    ++count;
  a_plist->LinkUnlock();
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static XmlTestServices* services = new XmlTestServices();
  (void)services;
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  // A static-IP name would be looked up in the DNS: the fuzzer sends no
  // query anywhere, so the element that carries one is renamed.
  for (size_t at = text.find("ipdns"); at != std::string::npos; at = text.find("ipdns", at)) text[at + 4] = 'x';
  COsDeviceList list;
  if (list.Load(false, text.c_str()) != OS_STS_SUCCESS || !Count(&list)) return 0;
  char* written = COsDeviceList::CreateDeviceList(&list, false, nullptr, nullptr, 0, nullptr, false, false, nullptr,
                                                  false, false);
  if (!written) return 0;
  COsDeviceList again;
  if (again.Load(false, written) != OS_STS_SUCCESS) __builtin_trap();
  OsMemFree(written);
  return 0;
}
