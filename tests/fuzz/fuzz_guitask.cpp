// A GUI task over arbitrary bytes, taken by the GUI's command dispatcher as
// the reader hands it over: parsed, then every command element looked up
// and run on a GUI object without a GUI process, so that the handlers'
// reading of the task is what is exercised.
#include <cstdint>

#include "drv/drv_cdrvguiimpl.h"
#include "os/os_cosxml.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

CDrvGuiImpl& Gui() {
  static CDrvGuiImpl* s_pgui = [] {
    FuzzServices::Get();
    return new CDrvGuiImpl(nullptr, nullptr, nullptr, "scanpanel");
  }();
  return *s_pgui;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_u64Size) {
  if (a_u64Size > 65536) return 0;
  CDrvGuiImpl& gui = Gui();
  COsXml document;
  if (document.DocumentLoad(reinterpret_cast<const char*>(a_pData), (int)a_u64Size) != OS_STS_SUCCESS) return 0;
  gui.ProcessTask(&document);
  // The cleared answers are run by the reader with the whole task.
  document.NodeRewind();
  gui.DispatcherMessageCleared(&document, 1);
  document.NodeRewind();
  gui.DispatcherDialogCleared(&document, 1);
  gui.Action(DRV_GUIACTION_RESETFLAGS, nullptr);
  return 0;
}
