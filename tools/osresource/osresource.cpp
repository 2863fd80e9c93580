// osresource: the resources appended to a file, through COsResource.
//   osresource add FILE NAME DATAFILE    add or replace NAME with DATAFILE's bytes
//   osresource list FILE                 one line per resource: name and size
//   osresource get FILE NAME [OUTFILE]   the bytes of NAME (to standard output)
//   osresource delete FILE NAME          remove NAME
// Exits 0 on success, 1 on failure, 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "os/os_cosresource.h"

namespace {

int Add(const char* a_szFile, const char* a_szName, const char* a_szData) {
  std::ifstream in(a_szData, std::ios::binary);
  if (!in) {
    fprintf(stderr, "osresource: cannot read %s\n", a_szData);
    return 1;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    fprintf(stderr, "osresource: %s is empty\n", a_szData);
    return 1;
  }
  COsResource resource;
  const EOSSTS sts = resource.Update(a_szFile, a_szName, OS_RESOURCETYPE_FILE, bytes.size(), bytes.data(), 0, nullptr);
  if (sts != OS_STS_SUCCESS) fprintf(stderr, "osresource: adding %s to %s failed (%d)\n", a_szName, a_szFile, sts);
  return sts == OS_STS_SUCCESS ? 0 : 1;
}

int List(const char* a_szFile) {
  COsResource names;
  char name[64];
  for (EOSSTS sts = names.FindFirst(a_szFile, name, sizeof name); sts == OS_STS_SUCCESS;
       sts = names.FindNext(name, sizeof name)) {
    COsResource resource;
    if (resource.Open(a_szFile, name, OS_RESOURCETYPE_FILE) != OS_STS_SUCCESS) return 1;
    printf("%s %lu\n", name, resource.GetSize());
  }
  return 0;
}

int Get(const char* a_szFile, const char* a_szName, const char* a_szOut) {
  COsResource resource;
  if (resource.Open(a_szFile, a_szName, OS_RESOURCETYPE_FILE) != OS_STS_SUCCESS) {
    fprintf(stderr, "osresource: no %s in %s\n", a_szName, a_szFile);
    return 1;
  }
  FILE* out = a_szOut ? fopen(a_szOut, "wbe") : stdout;
  if (!out) return 1;
  const bool ok = fwrite(resource.GetPointer(), 1, resource.GetSize(), out) == resource.GetSize();
  if (a_szOut) fclose(out);
  return ok ? 0 : 1;
}

int Delete(const char* a_szFile, const char* a_szName) {
  COsResource resource;
  return resource.Update(a_szFile, a_szName, OS_RESOURCETYPE_FILE, 0, nullptr, 0, nullptr) == OS_STS_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "add" && argc == 5) return Add(argv[2], argv[3], argv[4]);
  if (verb == "list" && argc == 3) return List(argv[2]);
  if (verb == "get" && (argc == 4 || argc == 5)) return Get(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (verb == "delete" && argc == 4) return Delete(argv[2], argv[3]);
  fprintf(stderr, "usage: osresource add FILE NAME DATAFILE | list FILE | get FILE NAME [OUTFILE] | delete FILE NAME\n");
  return 2;
}
