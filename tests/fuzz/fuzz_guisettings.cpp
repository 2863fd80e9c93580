// The GUI's setting commands over arbitrary bytes: a task parsed and run by
// the command dispatcher on a GUI object without a GUI process, on a
// database with the library's dictionary and labels, so that registration,
// setvalue, setvaluelist, labels and simulation read what the GUI sent.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvguiimpl.h"
#include "os/os_cosxml.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The library beside this program holds the resources.
std::string LibraryBesideUs() {
  char self[4096] = "";
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? (size_t)n : 0);
  return path.substr(0, path.rfind('/') + 1) + "libdrv.so";
}

CDrvGuiImpl& Gui() {
  static CDrvGuiImpl* s_pgui = [] {
    FuzzServices::Get();
    CDatabase* database = new CDatabase();
    database->Load(1, DB_LOADMETHOD_RESOURCE, LibraryBesideUs().c_str(), false);
    database->FixDefaultAll();
    return new CDrvGuiImpl(database, nullptr, nullptr, "scanpanel");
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
  gui.Action(DRV_GUIACTION_RESETFLAGS, nullptr);
  return 0;
}
