// Module identity and the TWAIN data-source manager's path.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "tests/support/support.h"

TEST(CosCfgModule, ModuleNameOfAnAddressInTheLibrary) {
  void* library = dlopen(DRV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, library) << dlerror();
  void* entry = dlsym(library, "OsServicesStart");
  ASSERT_NE(nullptr, entry);
  char name[512];
  COsCfg::GetModuleName(entry, name, sizeof name);
  EXPECT_STREQ(DRV_LIBRARY_PATH, name);

  // A small buffer takes the path cut, never more.
  char small[8];
  COsCfg::GetModuleName(entry, small, sizeof small);
  EXPECT_EQ(std::string(DRV_LIBRARY_PATH).substr(0, 7), small);
  dlclose(library);
}

TEST(CosCfgModule, AnAddressOutsideEveryModuleLeavesTheBufferEmpty) {
  char name[512] = "stale";
  COsCfg::GetModuleName(reinterpret_cast<const void*>(16), name, sizeof name, false);
  EXPECT_STREQ("", name);
}

// The handle is worked out once per process, so each case runs in a child.
static int InChild(bool (*a_pfnCheck)()) {
  pid_t child = fork();
  if (child == 0) _exit(a_pfnCheck() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The library loaded by a relative name is still known by its absolute path.
static std::string RelativeName(const std::string& a_absolute) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return a_absolute;
  std::string up = ".";
  for (const char* p = cwd; *p; ++p)
    if (*p == '/' && p[1]) up += "/..";
  return up + a_absolute;
}

// In a child, so that the library is not already loaded by its full path.
static bool RelativelyLoadedLibraryKnowsItsPath() {
  void* library = dlopen(RelativeName(DRV_LIBRARY_PATH).c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = library ? dlsym(library, "OsServicesStart") : nullptr;
  if (!entry) return false;
  char name[512];
  COsCfg::GetModuleName(entry, name, sizeof name);
  char* real = realpath(DRV_LIBRARY_PATH, nullptr);
  bool absolute = real && strcmp(real, name) == 0;
  free(real);
  return absolute;
}

TEST(CosCfgModule, AProgramHasNoModuleHandleAndItsMarkerSaysNoLibrary) {
  EXPECT_EQ(0, InChild([] { return COsCfg::GetHmodule() == nullptr; }));
  EXPECT_EQ(0, InChild([] {
              g_OsCfgHinstance = const_cast<char*>(g_szApplicationPath);
              return COsCfg::GetHmodule() == nullptr && !COsCfg::IsLibrary();
            }));
}

TEST(CosCfgModule, TwainDsmFromTheAlternativeOrTheStandardPath) {
  testsupport::TempDir temp;
  std::string dsm = temp / "libdsm.so";
  testsupport::WriteFileText(dsm, "");
  char path[512];
  {
    testsupport::ScopedEnv alternate("VSQ_ALTERNATEDSM", dsm.c_str());
    EXPECT_TRUE(COsCfg::GetTwainDsm(path, sizeof path));
    EXPECT_EQ(dsm, path);
  }
  testsupport::ScopedEnv alternate("VSQ_ALTERNATEDSM", (temp / "missing.so").c_str());
  EXPECT_EQ(testsupport::FileExists("/usr/local/lib/libtwaindsm.so"), COsCfg::GetTwainDsm(path, sizeof path));
  EXPECT_STREQ("/usr/local/lib/libtwaindsm.so", path);
}

// And a host that loads it so publishes the arguments of an interface open.
TEST(CosCfgModule, ALibraryLoadedByARelativeNameIsKnownByItsAbsolutePath) {
  EXPECT_EQ(0, InChild(RelativelyLoadedLibraryKnowsItsPath));

  testsupport::TempDir root;
  testsupport::ScopedEnv relocate("VSQ_SHGETFOLDERPATH", root.path().c_str());
  testsupport::ScopedEnv inherited("VSQ_OSSERVICESARGUMENTS", nullptr);
  std::string task = root / "open.xml";
  testsupport::WriteFileText(task,
                             "<task bytes='00000000000000000000' id='00000000000000000001' "
                             "reply='00000000000000000000'><interfaceopen><callername>rel</callername>"
                             "</interfaceopen></task>");
  // The host runs in the library's folder and loads it as "./libdrv.so".
  std::string library = DRV_LIBRARY_PATH;
  std::string folder = library.substr(0, library.rfind('/'));
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"env", "-C", folder, DRV_HOST_PATH, "." + library.substr(library.rfind('/')),
                                        "interfaceopen", task, "args"},
                                       &out));
  EXPECT_NE(std::string::npos, out.find("<callersuniquename>rel</callersuniquename>")) << out;
}
