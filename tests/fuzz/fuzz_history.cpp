// The scan history reader over arbitrary bytes: whatever a history file
// holds, the reader stays within the data and its tables, and a document it
// reports as written is well-formed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/db_dbxmltext.h"
#include "dev/dev_historyreader.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  if (a_size > 1 << 20) return 0;
  // The first byte chooses whether a start-after time filters the scans.
  OsTimeRecord after = {2026, 12, 0, 15, 10, 0, 0, 0};
  const bool filtered = a_size && (a_data[0] & 1);
  std::string xml;
  CDevHistoryReader reader("fuzz.hst", filtered ? &after : nullptr);
  if (reader.Unpack(a_data, a_size, &xml) != OS_STS_FAIL && !DbXmlDocumentIsWellFormed(xml.c_str())) abort();
  return 0;
}
