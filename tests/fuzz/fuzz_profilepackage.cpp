// Profile packages over arbitrary bytes: the input is imported with the
// keep-list flag, so it is unpacked into the staging folder and swapped in
// place of the user profile folder of a private folder; nothing may land
// anywhere else.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/db_cdbprofilelistimpl.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/support.h"

namespace {

struct Packages {
  std::string folder;
  std::string package;
  CDbProfileListImpl* plist = nullptr;
};

// The list reads its user folder from VSQ_PROFILESDIR; without a loaded
// list nothing counts as modified, and the keep-list flag needs no more.
Packages& Get() {
  static Packages* s_ppackages = [] {
    Packages* packages = new Packages();
    packages->folder = FuzzServices::Get().dir / "profiles";
    packages->package = FuzzServices::Get().dir / "fuzz.pkg";
    setenv("VSQ_PROFILESDIR", packages->folder.c_str(), 1);
    packages->plist = new CDbProfileListImpl(nullptr, 1);
    return packages;
  }();
  return *s_ppackages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  Packages& packages = Get();
  testsupport::WriteFileText(packages.package, std::string(reinterpret_cast<const char*>(a_data), a_size));
  packages.plist->Import(packages.package.c_str(), true, nullptr);
  return 0;
}
