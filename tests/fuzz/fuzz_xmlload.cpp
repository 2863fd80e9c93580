// The XML dialect reader over arbitrary bytes: a document is loaded, walked
// element by element, and every name and content read into bounded buffers.
#include <cstdint>
#include <string>

#include "os/os_cosxml.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Walk(COsXml& a_xml, int a_iDepth) {
  char buffer[512];
  a_xml.NodeGetName(buffer, sizeof buffer);
  a_xml.NodeGetContent(buffer, sizeof buffer);
  if (a_iDepth > 64 || a_xml.NodePush() != OS_STS_SUCCESS) return;
  if (a_xml.NodeChild() == OS_STS_SUCCESS) {
    do Walk(a_xml, a_iDepth + 1);
    while (a_xml.NodeSibling() == OS_STS_SUCCESS);
  }
  a_xml.NodePop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  COsXml xml;
  if (xml.DocumentLoad(text.c_str(), static_cast<int>(text.size())) == OS_STS_SUCCESS) Walk(xml, 0);
  return 0;
}
