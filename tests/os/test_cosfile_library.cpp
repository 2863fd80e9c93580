// Shared libraries: where a name is looked for, attaching, alternates, and
// symbols found by plain and mangled names.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/os/test_cosfile_support.h"

using cosfiletest::FileTest;
using testsupport::WriteFileText;

// Only pointers to these types are used, so declaring them is enough. They stand at global scope
// because the mangled names looked up below end in P13OsXmlCallback, with no namespace in it.
struct OsXmlCallback;
struct SimCallback;

// Handlers as the callback templates find them: static members named after
// their class, exported from the program.
namespace ns {
struct OS_EXPORT CFoo {
  static int CFoo_Bar(OsXmlCallback*);
};
int CFoo::CFoo_Bar(OsXmlCallback*) { return 1; }
}  // namespace ns
struct OS_EXPORT CDemo {
  static int CDemo_EnterTask(OsXmlCallback*);
};
int CDemo::CDemo_EnterTask(OsXmlCallback*) { return 2; }
// The lookup test asks for Anything_Create and still expects this function, so the text before
// _Create in the request need not match.
OS_EXPORT int CSimTolvane_Create(SimCallback*) { return 3; }

namespace {

// The folder of this test program, which is where the code of the file
// layer lives here, and where the build puts libdrv.so.
std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so one byte is held back for the one stored below.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = 0;
  std::string s = path;
  return s.substr(0, s.rfind('/'));
}

std::string LibraryFolder() {
  std::string s = DRV_LIBRARY_PATH;
  return s.substr(0, s.rfind('/'));
}

// The working directory belongs to the whole process, so the destructor puts it back, even when a
// failed ASSERT returns early from the test body.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& a_dir) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) m_old = cwd;
    EXPECT_EQ(0, chdir(a_dir.c_str()));
  }
  ~ScopedCwd() { EXPECT_EQ(0, chdir(m_old.c_str())); }

 private:
  std::string m_old;
};

}  // namespace

TEST_F(FileTest, BareLibraryNameResolvesAgainstTheLibrarysOwnFolder) {
  ASSERT_EQ(ProgramFolder(), LibraryFolder()) << "the build keeps libdrv.so beside the test programs";
  // The working directory holds a decoy of the same name and a library
  // that exists only there.
  WriteFileText(Path("libdrv.so"), "not a library");
  std::string out;
  // A real copy of the library, so that the failed load by bare name further down comes from where
  // it was looked for and not from its content.
  ASSERT_EQ(0, testsupport::RunProgram({"cp", DRV_LIBRARY_PATH, Path("libonlyhere.so")}, &out));
  ScopedCwd cwd(m_dir.path());

  COsFile file;
  // Resolving against the working directory would meet the text decoy and fail, so success here
  // already points to the program's folder.
  ASSERT_EQ(OS_STS_SUCCESS, file.SharedLibraryLoad("libdrv", OS_FILEOPEN_CREATE, nullptr, 0));
  EXPECT_TRUE(file.SharedLibraryInUse());
  EXPECT_NE(nullptr, file.SharedLibraryGetProc("OsServicesStart", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE));
  EXPECT_NE(std::string::npos, LogText().find("dlopen(" + ProgramFolder() + "/libdrv.so) - new"));
  file.SharedLibraryFree();
  EXPECT_FALSE(file.SharedLibraryInUse());

  EXPECT_EQ(OS_STS_FAIL, file.SharedLibraryLoad("libonlyhere", OS_FILEOPEN_CREATE, nullptr, 0));
  EXPECT_FALSE(file.SharedLibraryInUse());
  EXPECT_EQ(0, errno);
  // Named with its folder it loads.
  EXPECT_EQ(OS_STS_SUCCESS, file.SharedLibraryLoad(Path("libonlyhere").c_str(), OS_FILEOPEN_CREATE, nullptr, 0));
}

TEST_F(FileTest, LibraryPathRules) {
  const std::string own = ProgramFolder();
  // These loads are meant to fail; the log tells which path was tried. Relative names go under the
  // program's folder, absolute ones stay, and .so is added unless the last path component has an
  // extension, so nothere5.ds keeps its own.
  struct {
    const char* name;
    std::string tried;
  } cases[] = {
      {"libnothere1", own + "/libnothere1.so"},
      {"libnothere2.so", own + "/libnothere2.so"},
      {"sub/libnothere3", own + "/sub/libnothere3.so"},
      {"/usr/lib/libnothere4", "/usr/lib/libnothere4.so"},
      {"nothere5.ds", own + "/nothere5.ds"},
      // A folder whose name holds an extension gives the library none.
      {"/tmp/drvtest.dsPxbq/lib/device", "/tmp/drvtest.dsPxbq/lib/device.so"},
      {"/tmp/x.so1/lib/device", "/tmp/x.so1/lib/device.so"},
  };
  for (auto& c : cases) {
    COsFile file;
    EXPECT_EQ(OS_STS_FAIL, file.SharedLibraryLoad(c.name, OS_FILEOPEN_CREATE, nullptr, 0)) << c.name;
    std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("dlopen(" + c.tried + ") - new")) << c.name;
    EXPECT_NE(std::string::npos, log.find("dlopen failed...<" + c.tried + ">")) << c.name;
  }
  COsFile file;
  EXPECT_EQ(OS_STS_FAIL, file.SharedLibraryLoad("dev", OS_FILEOPEN_CREATE, "_v2", 0));
  EXPECT_NE(std::string::npos, LogText().find("Alternate library must started with + sign"));
  // The alternate is refused before a path is tried. The device.so paths logged above do not
  // contain this text.
  EXPECT_EQ(std::string::npos, LogText().find("dev.so"));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, file.SharedLibraryLoad(nullptr, OS_FILEOPEN_CREATE, nullptr, 0));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, file.SharedLibraryLoad("x", OS_FILEOPEN_ALWAYS, nullptr, 0));
}

TEST_F(FileTest, AttachAndAlternateLoads) {
  std::string out;
  ASSERT_EQ(0, testsupport::RunProgram({"cp", DRV_LIBRARY_PATH, Path("dev_v2.so")}, &out));
  std::string base = Path("dev");
  std::string second = Path("dev_v2");
  COsFile attach;
  // Not loaded yet: attaching finds nothing and loads nothing.
  EXPECT_EQ(OS_STS_FAIL, attach.SharedLibraryLoad(second.c_str(), OS_FILEOPEN_EXISTING, nullptr, 0));
  // RTLD_NOLOAD gives a handle only for a library already in the process, so null proves that the
  // attach loaded nothing.
  EXPECT_EQ(nullptr, dlopen((second + ".so").c_str(), RTLD_LAZY | RTLD_NOLOAD));

  COsFile loader;
  // The plus sign is dropped and the rest follows the base name, so dev becomes dev_v2.so. The
  // test makes no dev.so, only the alternate.
  ASSERT_EQ(OS_STS_SUCCESS, loader.SharedLibraryLoad(base.c_str(), OS_FILEOPEN_CREATE, "+_v2", OS_SHAREFLAG_ALTSEARCH));
  EXPECT_NE(std::string::npos, LogText().find("dlopen(" + second + ".so) - new"));
  // The attach that failed before succeeds now because loader still holds the library.
  EXPECT_EQ(OS_STS_SUCCESS, attach.SharedLibraryLoad(base.c_str(), OS_FILEOPEN_EXISTING, "+_v2", 0));
  EXPECT_TRUE(attach.SharedLibraryInUse());
  EXPECT_NE(nullptr, attach.SharedLibraryGetProc("OsServicesStop", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE));
}

TEST_F(FileTest, SymbolsByPlainAndMangledNames) {
  // A null name gives a handle for the program itself, through which the exported handlers at the
  // top can be found.
  void* program = dlopen(nullptr, RTLD_LAZY);
  ASSERT_NE(nullptr, program);
  COsFile file;
  // ns::CFoo_Bar splits into namespace ns, class CFoo (the text before the underscore) and method
  // CFoo_Bar; with their lengths they give _ZN2ns4CFoo8CFoo_BarEP13OsXmlCallback. Foo has no
  // underscore to split at, so it is refused as badly constructed.
  struct {
    const char* name;
    EOSFILEMANGLE mangle;
    void* expected;
  } cases[] = {
      {"ns::CFoo_Bar", OS_FILE_MANGLE_OSXMLCALLBACK, reinterpret_cast<void*>(&ns::CFoo::CFoo_Bar)},
      {"CDemo_EnterTask", OS_FILE_MANGLE_OSXMLCALLBACK, reinterpret_cast<void*>(&CDemo::CDemo_EnterTask)},
      {"_ZN2ns4CFoo8CFoo_BarEP13OsXmlCallback", OS_FILE_MANGLE_NONE, reinterpret_cast<void*>(&ns::CFoo::CFoo_Bar)},
      {"Anything_Create", OS_FILE_MANGLE_SIMCALLBACK, reinterpret_cast<void*>(&CSimTolvane_Create)},
      {"Foo", OS_FILE_MANGLE_OSXMLCALLBACK, nullptr},
      {"CDemo_Missing", OS_FILE_MANGLE_OSXMLCALLBACK, nullptr},
      {"CDemo_EnterTask", (EOSFILEMANGLE)9, nullptr},
  };
  for (auto& c : cases)
    EXPECT_EQ(c.expected, file.SharedLibraryGetProc(c.name, program, c.mangle)) << c.name << " " << (int)c.mangle;
  std::string log = LogText();
  EXPECT_NE(std::string::npos, log.find("Badly constructed szProcedure...<Foo>"));
  EXPECT_NE(std::string::npos, log.find("dlsym failed...<_ZN5CDemo13CDemo_MissingEP13OsXmlCallback>"));
  EXPECT_NE(std::string::npos, log.find("Unrecognized 9..."));
  // The cases above passed the program's handle; this one means the library loaded through the
  // object itself, and file has loaded none.
  EXPECT_EQ(nullptr, file.SharedLibraryGetProc("x", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE));
  EXPECT_NE(std::string::npos, LogText().find("Must open a library first..."));
  EXPECT_EQ(nullptr, file.SharedLibraryGetProc(nullptr, program, OS_FILE_MANGLE_NONE));
  dlclose(program);
}

TEST_F(FileTest, SharedLibraryExistsAndFree) {
  WriteFileText(Path("libx.so"), "");
  // The call adds .so by itself, and an empty file satisfies it, so it does not try to load the
  // library.
  EXPECT_TRUE(COsFile::SharedLibraryExists(Path("libx").c_str()));
  EXPECT_FALSE(COsFile::SharedLibraryExists(Path("liby").c_str()));
  EXPECT_FALSE(COsFile::SharedLibraryExists(Path("libx.so").c_str()));  // tests libx.so.so
  EXPECT_NE(std::string::npos, LogText().find("badly formed name (don't include the extension!)..."));
  EXPECT_FALSE(COsFile::SharedLibraryExists(""));
  EXPECT_FALSE(COsFile::SharedLibraryExists(nullptr));
  COsFile file;
  size_t before = LogText().size();
  file.SharedLibraryFree();
  EXPECT_EQ(before, LogText().size());
}
