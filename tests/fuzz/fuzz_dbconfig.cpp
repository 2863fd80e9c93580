// The model configuration over arbitrary bytes on both of its sources: the
// DBCONFIG text (up to the first NUL byte of the input) and the device's
// inquiry (the bytes after it, kept with their length and no terminator).
// The store is made from the first, the second is merged at session begin
// under the model the inquiry names, then merged once more under a key
// prefix, and the result is read back.  The seeds hold the hostile numbers
// and control characters a device may send.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdbconfig.h"
#include "tests/os/test_cosxml_support.h"

namespace {

const char kDefaultInquiry[] =
    "<reportinquiry><string><id>model</id><value>m</value></string>"
    "<range><id>sheetheight</id><rangemax>9</rangemax></range>"
    "<range><id>sheetwidth</id><rangemax>9</rangemax></range></reportinquiry>";

void ReadBack(CDbConfig* a_pconfig) {
  for (const char* id : {"imageformat", "printer", "language", "cameratype"})
    for (const char* value = a_pconfig->EnumGetFirst(id, DB_CONFIG_TARGET_NONE); value;
         value = a_pconfig->EnumGetNext(id, value, DB_CONFIG_TARGET_NONE))
      (void)strlen(value);
  a_pconfig->RangeGetMax("sheetheight", DB_CONFIG_TARGET_NONE);
  a_pconfig->RangeGetMin("sheetheight", DB_CONFIG_TARGET_ADF);
  a_pconfig->GetString("printer", DB_CONFIG_TARGET_NONE);
  a_pconfig->GetNumber("zoomtofitwidth_rangemax", DB_CONFIG_TARGET_NONE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static XmlTestServices* services = new XmlTestServices();
  (void)services;
  if (a_size == 0 || a_size > 65536) return 0;
  const uint8_t* split = static_cast<const uint8_t*>(memchr(a_data, 0, a_size));
  const std::string dbconfig(reinterpret_cast<const char*>(a_data), split ? (size_t)(split - a_data) : a_size);
  // Exactly the inquiry's bytes: a read past them is a fault the sanitizer
  // sees.
  std::vector<char> inquiry;
  if (split)
    inquiry.assign(reinterpret_cast<const char*>(split + 1), reinterpret_cast<const char*>(a_data + a_size));
  else
    inquiry.assign(kDefaultInquiry, kDefaultInquiry + sizeof kDefaultInquiry - 1);
  CDbConfig config(nullptr, dbconfig.c_str());
  ReadBack(&config);
  if (!inquiry.empty()) {
    config.LoadReportInquiry(inquiry.data(), static_cast<unsigned int>(inquiry.size()), false, false,
                             DB_FIRMWARE_ADF);
    config.LoadReportInquiry(inquiry.data(), static_cast<unsigned int>(inquiry.size()), true, true,
                             DB_FIRMWARE_FLATBED);
  }
  config.ProcessReportInquiry(nullptr, nullptr);
  config.ProcessReportInquiry("m", nullptr);
  ReadBack(&config);
  const std::string text(inquiry.begin(), inquiry.end());
  config.ProcessReportInquiryXml("zibro", text.c_str(), DB_FIRMWARE_FLATBED);
  ReadBack(&config);
  return 0;
}
