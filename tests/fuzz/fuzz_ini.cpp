// The INI readers over arbitrary bytes: the file goes through the profile
// cache (look-ups, the indexed form, a change written back) and through the
// reader of const.ini.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "os/os_coscfgimpl.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static const std::string file = FuzzServices::Get().dir / "fuzz.ini";
  std::string bytes(reinterpret_cast<const char*>(a_data), a_size);
  testsupport::WriteFileText(file, bytes);

  COsCfgProfileCache::Clear();
  char value[128];
  for (const char* key : {"Debug", "@0", "@1", "@9223372036854775807", "k"})
    COsCfgProfileCache::Get(file.c_str(), "dsIdentity", key, value, sizeof value, true);
  COsCfgProfileCache::Get(file.c_str(), "s", "k", value, sizeof value, true);
  COsCfgProfileCache::Set(file.c_str(), "s", "k", "v");
  COsCfgProfileCache::Delete(file.c_str(), "dsIdentity", "Debug");
  COsCfgProfileCache::Flush(file.c_str());
  COsCfgProfileCache::Clear();

  testsupport::WriteFileText(file, bytes);
  static std::unique_ptr<COsCfgImpl> body(new COsCfgImpl("fuzz", OS_CFG_ENTITY_DRIVER));
  snprintf(body->m_szSharedConfigFilename, sizeof body->m_szSharedConfigFilename, "%s", file.c_str());
  body->LoadFile(body->m_szFileData);
  return 0;
}
