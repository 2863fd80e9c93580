// A device's report-inquiry text over arbitrary bytes: kept as the feeder's
// inquiry with its length and no terminator, merged with a model section at
// session begin, then merged once more under a key prefix.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdbconfig.h"
#include "tests/os/test_cosxml_support.h"

namespace {

const char kDbConfig[] =
    "<dbconfig><common><reportinquiry><enum><id>eolmode</id><value>eolmode1</value></enum></reportinquiry></common>"
    "<m><reportinquiry><range><id>sheetheight</id><rangemax>9</rangemax></range>"
    "<range><id>sheetwidth</id><rangemax>9</rangemax></range></reportinquiry></m></dbconfig>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static XmlTestServices* services = new XmlTestServices();
  (void)services;
  if (a_size == 0 || a_size > 65536) return 0;
  // Exactly the bytes given: a read past them is a fault the sanitizer sees.
  std::vector<char> bytes(a_data, a_data + a_size);
  CDbConfig config(nullptr, kDbConfig);
  config.LoadReportInquiry(bytes.data(), static_cast<unsigned int>(a_size), false, false, DB_FIRMWARE_ADF);
  config.ProcessReportInquiry("m", nullptr);
  std::string text(bytes.begin(), bytes.end());
  config.ProcessReportInquiryXml("zibro", text.c_str(), DB_FIRMWARE_FLATBED);
  config.EnumGetFirst("imageformat", DB_CONFIG_TARGET_NONE);
  return 0;
}
