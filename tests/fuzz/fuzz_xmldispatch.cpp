// The callback dispatcher over a loaded task: arbitrary bytes are loaded and
// walked against a fixed template whose handlers read what a real handler
// reads (name, content, an attribute) through the pointers they are handed.
#include <cstdint>
#include <cstring>
#include <string>

#include "os/os_cosxml.h"
#include "tests/fuzz/fuzz_support.h"

class CFuzzHandler {
 public:
  static OS_EXPORT EOSSTS CFuzzHandler_Any(OsXmlCallback* a_posxmlcallback);
  size_t bytes = 0;
};

EOSSTS CFuzzHandler::CFuzzHandler_Any(OsXmlCallback* a_p) {
  CFuzzHandler* self = static_cast<CFuzzHandler*>(a_p->pvObject);
  self->bytes += strlen(a_p->szName);
  if (a_p->szContent) self->bytes += strlen(a_p->szContent);
  char value[64];
  if (a_p->posxml && a_p->posxml->NodeGetProperty("id", value, sizeof value) == OS_STS_SUCCESS)
    self->bytes += strlen(value);
  return OS_STS_SUCCESS;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  static CFuzzHandler* handler = new CFuzzHandler();
  static COsXml* xml = [] {
    COsXml* x = new COsXml();
    x->DispatchAddObject("this", "CFuzzHandler", handler);
    x->DispatchLoad(
        "<task enter='this.Any' exit='this.Any' unknown='this.Any'>"
        "<reportstatus enter='this.Any' exit='this.Any' unknown='this.Any'>"
        "<status enter='this.Any'/><arguments enter='this.Any' unknown='this.Any'><value enter='this.Any'/>"
        "</arguments></reportstatus><command enter='this.Any' unknown='this.Any'/></task>");
    return x;
  }();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  xml->DocumentLoadAndDispatch(text.c_str(), static_cast<int>(text.size()), nullptr);
  return 0;
}
