// The image object's readers of outside input over arbitrary bytes: the
// bytes as a <reportimage> text, and as an image file that is opened, read
// back through its header and data, and described.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "os/os_coslog.h"
#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"
#include "tests/support/support.h"

namespace {

struct Services {
  Services() : mem(OS_MEM_METHOD_MALLOC, 1), log("imagefuzz", (dir / "fuzz.log").c_str(), 0, "") {
    g_poslog = &log;
  }
  testsupport::TempDir dir;
  COsMem mem;
  COsLog log;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static Services* services = new Services();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  COsImageImpl image;
  image.ParseReportImage(text.c_str());

  std::string path = services->dir / "input.img";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (a_size) fwrite(a_data, 1, a_size, f);
  fclose(f);
  char report[1024];
  EOSIMAGEFILEFORMAT format = OS_IMAGEFILEFORMAT_UNKNOWN;
  if (image.Open(path.c_str(), report, sizeof report, &format) != OS_STS_SUCCESS) return 0;
  std::vector<uint8_t> buffer(4096);
  unsigned long got = 0;
  image.GetHeaderData(buffer.data(), buffer.size(), &got);
  image.GetImageData(buffer.data(), 0, buffer.size(), &got);
  image.GetImageData(buffer.data(), image.m_u32ImageSize > 100 ? image.m_u32ImageSize - 100 : 0, buffer.size(), &got);
  image.ParseReportImage(report);
  image.Close(false, false, false);
  return 0;
}
