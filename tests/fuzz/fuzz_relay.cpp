// Elements from outside (a device's or a component's report, a host's
// content) over arbitrary bytes, read by the relay as a text of elements
// and as a loaded document's elements, then written again into a task and
// as lines of text.  What is written must be well-formed XML whatever was
// read, and must read back as the same elements: the same names, depths
// and order, each text as it was, less the characters XML does not take.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/os_cosxml.h"
#include "os/os_cosxml_chars.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string Written(const std::string& a_text) {
  std::string out;
  OsXmlCharsPieces(a_text.data(), a_text.size(), [&out](const char* a_p, size_t a_n) { out.append(a_p, a_n); });
  return out;
}

void Fail(const char* a_szWhat, const std::string& a_text) {
  fprintf(stderr, "%s:\n%s\n", a_szWhat, a_text.c_str());
  abort();
}

// Written into a task and as lines, both read by libxml2; the lines read
// back by the relay give the same elements.
void CheckWritten(const COsXmlRelay& a_relay) {
  static COsXmlTask* s_ptask = new COsXmlTask(nullptr, 1u << 22);
  s_ptask->StartTask(0, 0, "success");
  a_relay.Write(s_ptask, 1);
  s_ptask->FinalizeTask();
  if (!s_ptask->IsError(true)) FuzzExpectWellFormed(s_ptask->GetTaskBuffer());
  const std::string lines = a_relay.Text(1);
  FuzzExpectWellFormed(("<r>\n" + lines + "</r>").c_str());
  COsXmlRelay again("again");
  if (!again.Read(lines.c_str())) Fail("written elements that do not read back", lines);
  const auto& first = a_relay.Items();
  const auto& second = again.Items();
  if (first.size() != second.size()) Fail("written elements that read back as others", lines);
  for (size_t i = 0; i < first.size(); i++) {
    if (first[i].eitem != second[i].eitem || first[i].u32Depth != second[i].u32Depth ||
        first[i].sName != second[i].sName || Written(first[i].sText) != second[i].sText)
      Fail("written elements that read back as others", lines);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  if (a_size > (1u << 18)) return 0;
  const std::string text(reinterpret_cast<const char*>(a_data), a_size);
  COsXmlRelay fragment("a fragment");
  if (fragment.Read(text.c_str())) CheckWritten(fragment);
  COsXml document;
  if (document.DocumentLoad(text.c_str()) == OS_STS_SUCCESS && document.NodeRewind() == OS_STS_SUCCESS) {
    COsXmlRelay elements("a document");
    if (elements.ReadChildren(&document)) CheckWritten(elements);
    COsXmlRelay root("a document's root");
    if (root.ReadElement(&document)) CheckWritten(root);
  }
  return 0;
}
