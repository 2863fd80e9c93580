// The plug-and-play list reader and change report over arbitrary files: the
// input is the file before and after a change, split at the first "@@@@"
// (the same file twice without one).  A list object reads the first, then
// polls the second and runs the look-ups over what it read.  Either part may
// end in "####" and a decimal length: the file is then cut or extended,
// sparsely, to that length, so that a seed of a few bytes can stand for a
// file of terabytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosusbpnplist.h"
#include "tests/os/test_cosxml_support.h"

namespace {

struct PnpServices {
  XmlTestServices xml;
  COsCfg* pcfg;
  std::string folder;
  PnpServices() {
    OsCfgVersion version = {};
    pcfg = new COsCfg("fuzzpnp", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    folder = xml.Dir().path();
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, folder.c_str());
  }
};

void Replace(const std::string& a_path, const std::string& a_part) {
  size_t mark = a_part.rfind("####");
  std::string text = a_part.substr(0, mark);
  int fd = open(a_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) {
  }
  if (mark != std::string::npos) {
    long long length = strtoll(a_part.c_str() + mark + 4, nullptr, 10);
    if (length >= 0 && ftruncate(fd, (off_t)length) != 0) {
    }
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static PnpServices* services = new PnpServices();
  std::string input(reinterpret_cast<const char*>(a_data), a_size);
  size_t split = input.find("@@@@");
  std::string before = input.substr(0, split);
  std::string after = split == std::string::npos ? before : input.substr(split + 4);
  std::string path = services->folder + "/pnp.list";
  Replace(path, before);
  COsUsbPnpList list(nullptr, nullptr, nullptr);
  if (!list.IsOpen()) return 0;
  Replace(path, after);
  std::vector<char> report(65536);
  list.Poll(report.data(), 65535, true, true);
  list.Poll(report.data(), 65535, false, true);
  list.IsResourceAvailable("d1");
  char serials[512];
  list.PnpGetSerialNumbers(serials, sizeof(serials));
  OsUsbInfo probe = {}, result;
  probe.osusbfind.eosusbwire = OS_USBWIRE_USB;
  list.Find(&result, &probe, false);
  list.Find(&result, nullptr, true);
  list.UpdateEvents(1, nullptr, "<events>e</events>");
  return 0;
}
