// Replies of the image-processing component and its helper over arbitrary
// bytes: the reply parser with the database as argument (messages, inquiry
// and status words), the free-memory parser with its sixteen sizes, and the
// status word of a reply.
#include <cstdint>
#include <string>

#include "db/db_cdatabase.h"
#include "dev/dev_cpassthroughquorin.h"
#include "dev/dev_creportimage.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static CDatabase* s_database = [] {
    FuzzServices::Get();
    return new CDatabase();
  }();
  static CReportImage* s_parser = new CReportImage(s_database);
  static CPassthroughQuorin* s_freememory = new CPassthroughQuorin();
  if (a_size > 1 << 20) return 0;
  std::string reply(reinterpret_cast<const char*>(a_data), a_size);
  s_parser->Process(reply.c_str(), DB_FIRMWARE_FLATBED, s_database);
  s_parser->Process(reply.c_str(), DB_FIRMWARE_ADF, nullptr);
  s_parser->ProcessStatus(reply.c_str());
  OsMemList list = {};
  s_freememory->Process(reply.c_str(), &list);
  if (list.u32Count > 16) __builtin_trap();
  return 0;
}
