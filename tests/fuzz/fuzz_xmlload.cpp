// The XML dialect reader over arbitrary bytes: a document is loaded, walked
// element by element, and every name and content read into bounded buffers.
// One object also loads input after input, its arrays grown and its copy
// kept by the texts before: it must read each text exactly as a fresh
// object does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/os_cosxml.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The tree as the cursor reads it: each element's name and content, then
// its children.
void Walk(COsXml& a_xml, int a_iDepth, std::string* a_pOut) {
  char buffer[512];
  *a_pOut += a_xml.NodeGetName(buffer, sizeof buffer) == OS_STS_SUCCESS ? buffer : "?";
  *a_pOut += '=';
  *a_pOut += a_xml.NodeGetContent(buffer, sizeof buffer) == OS_STS_SUCCESS ? buffer : "?";
  if (a_iDepth > 64 || a_xml.NodePush() != OS_STS_SUCCESS) return;
  if (a_xml.NodeChild() == OS_STS_SUCCESS) {
    *a_pOut += '(';
    do Walk(a_xml, a_iDepth + 1, a_pOut);
    while (a_xml.NodeSibling() == OS_STS_SUCCESS);
    *a_pOut += ')';
  }
  a_xml.NodePop();
}

// Everything a reader can ask of a loaded text.  An object that never
// held a property list answers a property lookup with "no list" where one
// that held a list answers "not found": both mean the text has none.
std::string Read(COsXml& a_xml) {
  std::string out = std::to_string(a_xml.GetAtomsInuse()) + ":";
  for (const char* name : {"xml version", "encoding", "p1"}) {
    char value[64];
    const EOSSTS sts = a_xml.DocumentGetProperty(name, value, sizeof value);
    out += std::to_string(sts == OS_STS_NO_SUCH_ITEM ? OS_STS_FAIL : sts) + value + ";";
  }
  // Sibling top-level elements are walked too.
  if (a_xml.NodeRewind() != OS_STS_SUCCESS) return out;
  do Walk(a_xml, 0, &out);
  while (a_xml.NodeSibling() == OS_STS_SUCCESS);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  static COsXml* s_pxmlReused = new COsXml();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  COsXml fresh;
  const EOSSTS sts = fresh.DocumentLoad(text.c_str(), static_cast<int>(text.size()));
  const EOSSTS reusedSts = s_pxmlReused->DocumentLoad(text.c_str(), static_cast<int>(text.size()));
  if (sts != reusedSts) {
    fprintf(stderr, "a fresh document loads with %d, a reused one with %d\n", (int)sts, (int)reusedSts);
    abort();
  }
  if (sts != OS_STS_SUCCESS) return 0;
  const std::string read = Read(fresh);
  if (read != Read(*s_pxmlReused)) {
    fprintf(stderr, "a reused document reads otherwise than a fresh one\n");
    abort();
  }
  return 0;
}
