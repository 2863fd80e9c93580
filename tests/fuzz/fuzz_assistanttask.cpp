// The assistant's byte stream over arbitrary bytes, taken as the reader
// takes it: cut into tasks by their envelopes, each loaded into a document
// that carries the assistant's callback template and dispatched with its
// id, on a body without an assistant process (its sends are dropped).
#include <cstdint>
#include <cstring>
#include <string>

#include "drv/drv_cdrvassistantimpl.h"
#include "drv/drv_cdrvguiframing.h"
#include "os/os_cosxml.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

CDrvAssistantImpl& Body() {
  static CDrvAssistantImpl* s_pbody = [] {
    FuzzServices::Get();
    return new CDrvAssistantImpl(nullptr, nullptr, "assistpanel");
  }();
  return *s_pbody;
}

// One ring document, prepared once as the reader prepares its ring.
COsXml* Document() {
  static COsXml* s_pdocument = [] {
    COsXml* document = new COsXml();
    document->SetAtomIncrement(512);
    if (document->DispatchAddObject("this", "CDrvAssistantImpl", &Body()) != OS_STS_SUCCESS ||
        document->DispatchLoad(CDrvAssistantImpl::s_szDispatch) != OS_STS_SUCCESS) {
      delete document;
      return static_cast<COsXml*>(nullptr);
    }
    return document;
  }();
  return s_pdocument;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_u64Size) {
  if (a_u64Size > 65536) return 0;
  COsXml* document = Document();
  if (!document) return 0;
  std::string held(reinterpret_cast<const char*>(a_pData), a_u64Size);
  size_t length = 0;
  while (DrvGuiFrameFind(held.data(), held.size(), &length) == DRV_GUIFRAME_WHOLE) {
    if (document->DocumentLoad(held.data(), (int)length) == OS_STS_SUCCESS) {
      char id[1024] = "";
      document->NodeRewind();
      if (document->NodeGetProperty("id", id, sizeof id) == OS_STS_SUCCESS) document->Dispatch(id);
    }
    document->DocumentFree();
    held.erase(0, length);
  }
  return 0;
}
