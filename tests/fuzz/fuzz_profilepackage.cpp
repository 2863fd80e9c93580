// Profile packages over arbitrary bytes: the input is imported with the
// keep-list flag, so it is unpacked into the staging folder and swapped in
// place of the user profile folder of a private folder; nothing may land
// anywhere else.  What an import takes comes back from the next export:
// the export succeeds, its footer is well-formed XML for libxml2, and its
// own import gives the same folder, name for name and byte for byte.
#include <libxml/parser.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "db/db_cdbprofilelistimpl.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/support.h"

namespace {

struct Packages {
  std::string folder;
  std::string package;
  std::string exported;
  CDbProfileListImpl* plist = nullptr;
};

// The list reads its user folder from VSQ_PROFILESDIR; without a loaded
// list nothing counts as modified, and the keep-list flag needs no more.
Packages& Get() {
  static Packages* s_ppackages = [] {
    Packages* packages = new Packages();
    packages->folder = FuzzServices::Get().dir / "profiles";
    packages->package = FuzzServices::Get().dir / "fuzz.pkg";
    packages->exported = FuzzServices::Get().dir / "exported.pkg";
    setenv("VSQ_PROFILESDIR", packages->folder.c_str(), 1);
    packages->plist = new CDbProfileListImpl(nullptr, 1);
    return packages;
  }();
  return *s_ppackages;
}

// Every entry below the folder by its relative path: a folder, or a
// regular file with its bytes.
std::map<std::string, std::string> Tree(const std::string& a_folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (fs::recursive_directory_iterator it(a_folder, error), end; !error && it != end; it.increment(error)) {
    const std::string relative = it->path().string().substr(a_folder.size());
    tree[relative] = it->is_directory() ? std::string("folder") : "file " + testsupport::ReadFileText(it->path());
  }
  return tree;
}

[[noreturn]] void Broken(const char* a_szWhat) {
  fprintf(stderr, "an imported package does not come back from its export: %s\n", a_szWhat);
  abort();
}

void ExpectFooterWellFormed(const std::string& a_package) {
  const std::string bytes = testsupport::ReadFileText(a_package);
  const size_t footer = bytes.rfind("<packagelist>");
  if (footer == std::string::npos || bytes.size() - footer < 2) Broken("the export has no footer");
  xmlDocPtr document = xmlReadMemory(bytes.data() + footer, (int)(bytes.size() - footer - 1), "footer.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!document) Broken("its footer is not well-formed XML");
  xmlFreeDoc(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  Packages& packages = Get();
  testsupport::WriteFileText(packages.package, std::string(reinterpret_cast<const char*>(a_data), a_size));
  if (packages.plist->Import(packages.package.c_str(), true, nullptr) != DB_STS_SUCCESS) return 0;
  const std::map<std::string, std::string> imported = Tree(packages.folder);
  if (packages.plist->Export(packages.exported.c_str(), nullptr, 0) != DB_STS_SUCCESS) Broken("the export fails");
  ExpectFooterWellFormed(packages.exported);
  if (packages.plist->Import(packages.exported.c_str(), true, nullptr) != DB_STS_SUCCESS)
    Broken("the export does not import");
  if (Tree(packages.folder) != imported) Broken("the folder differs");
  return 0;
}
