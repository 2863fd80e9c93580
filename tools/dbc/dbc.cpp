// dbc: the resource compiler's tool.  It loads the library by its absolute
// path and hands one compile task to its DbcEntry export:
//   dbc LIBRARY SOURCE DESTINATION TARGET [INCLUDE]
// SOURCE holds the ".dbc" sources, INCLUDE (default SOURCE) the headers
// "db_def.h" and "os_coslocale.h", TARGET is "component" or "product".
// Exits 0 when the library answers success.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using EntryFn = const char* (*)(const char*);

std::string Element(const char* a_szName, const char* a_szText) {
  return std::string("<") + a_szName + ">" + a_szText + "</" + a_szName + ">";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argv[1][0] != '/') {
    fprintf(stderr, "usage: dbc /ABSOLUTE/LIBRARY SOURCE DESTINATION TARGET [INCLUDE]\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "dbc: %s\n", dlerror());
    return 1;
  }
  EntryFn entry = reinterpret_cast<EntryFn>(dlsym(library, "DbcEntry"));
  if (!entry) {
    fprintf(stderr, "dbc: no DbcEntry in %s\n", argv[1]);
    dlclose(library);
    return 1;
  }
  std::string task = "<dbc>" + Element("source", argv[2]) + Element("destination", argv[3]) +
                     Element("target", argv[4]) + (argc > 5 ? Element("include", argv[5]) : "") + "</dbc>";
  const char* reply = entry(task.c_str());
  printf("%s\n", reply ? reply : "(null)");
  const bool ok = reply && strcmp(reply, "<status>success</status>") == 0;
  dlclose(library);
  return ok ? 0 : 1;
}
