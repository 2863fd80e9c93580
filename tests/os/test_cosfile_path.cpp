// Path composition, absolute names, temporary names and the directory search.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "tests/os/cosfile_pathjoin_property.h"
#include "tests/os/test_cosfile_support.h"

using cosfiletest::FileTest;
using testsupport::FileExists;
using testsupport::WriteFileText;

namespace {

std::string RealPath(const std::string& a_path) {
  char resolved[PATH_MAX];
  return realpath(a_path.c_str(), resolved) ? resolved : "";
}

std::string WorkingDirectory() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// Changes the working directory for one test and puts it back.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& a_dir) : m_old(WorkingDirectory()) { EXPECT_EQ(0, chdir(a_dir.c_str())); }
  ~ScopedCwd() { EXPECT_EQ(0, chdir(m_old.c_str())); }

 private:
  std::string m_old;
};

}  // namespace

TEST(CosFilePath, Composition) {
  struct {
    const char* in;
    const char* out;
  } normalize[] = {
      {"a\\b//c", "a/b/c"},
      {"\\\\server\\share//x", "\\\\server/share/x"},
      {"///", "/"},
      {"", ""},
  };
  for (auto& c : normalize) {
    char buf[64];
    strcpy(buf, c.in);
    COsFile::PathNormalize(buf, '/');
    EXPECT_STREQ(c.out, buf) << c.in;
  }

  struct {
    const char* base;
    const char* component;
    const char* out;
  } append[] = {
      {"/x", "C:data", "/x/data"},
      {"", "data", "/data"},
      {"/x/", "y", "/x/y"},
      {"/x", "a\\b", "/x/a/b"},
  };
  for (auto& c : append) {
    char buf[64];
    strcpy(buf, c.base);
    COsFile::PathAppend(buf, sizeof buf, c.component);
    EXPECT_STREQ(c.out, buf) << c.base << " + " << c.component;
  }

  struct {
    const char* in;
    unsigned long folderLength;
    const char* file;
  } split[] = {
      {"dir/file.txt", 3, "file.txt"},
      {"file.txt", 0, "file.txt"},
      {"/file.txt", 0, "file.txt"},
      {"a\\b\\c.txt", 3, "c.txt"},
  };
  for (auto& c : split) {
    char buf[64];
    strcpy(buf, c.in);
    unsigned long length = 99;
    char* file = nullptr;
    COsFile::PathSplit(buf, &length, &file);
    EXPECT_EQ(c.folderLength, length) << c.in;
    EXPECT_STREQ(c.file, file) << c.in;
  }

  struct {
    const char* in;
    const char* dll;
    const char* trimmed;
  } names[] = {
      {"libx", "libx.so", "libx"},
      {"libx.SO", "libx.SO", "libx.SO"},
      {"/a/b/", "/a/b/.so", "/a/b"},
      {"/", "/.so", ""},
  };
  for (auto& c : names) {
    char dll[64], trimmed[64];
    strcpy(dll, c.in);
    strcpy(trimmed, c.in);
    COsFile::PathAppendDll(dll, sizeof dll);
    COsFile::PathRemoveTrailingSlash(trimmed);
    EXPECT_STREQ(c.dll, dll) << c.in;
    EXPECT_STREQ(c.trimmed, trimmed) << c.in;
  }

  char buf[512] = "keep";
  std::string tooLong(600, 'p');
  COsFile::PathSet(buf, sizeof buf, tooLong.c_str());
  EXPECT_STREQ("", buf);
  COsFile::PathSet(buf, sizeof buf, "a//b\\c");
  EXPECT_STREQ("a/b/c", buf);
  EXPECT_FALSE(COsFile::PathRedirection(true));
}

TEST(CosFilePath, SafeFileName) {
  char out[16] = "unchanged";
  COsFile::GetSafeFileName(out, sizeof out, "a b/c.d");
  EXPECT_STREQ("a_b_c_d", out);
  COsFile::GetSafeFileName(out, sizeof out, "Ok-name_9");
  EXPECT_STREQ("Ok-name_9", out);
  char tight[7] = "same";
  COsFile::GetSafeFileName(tight, sizeof tight, "a b/c.d");  // 7 characters need 8 bytes
  EXPECT_STREQ("same", tight);
}

// A name from outside meant as one folder or file of a path: the joiner
// takes a backslash for a separator and drops a drive letter, so neither
// passes.
TEST(CosFilePath, OneSafeComponent) {
  const struct {
    const char* szName;
    bool blSafe;
  } cases[] = {
      {nullptr, false},     {"", false},           {".", false},         {"..", false},
      {"/", false},         {"a/b", false},        {"../etc", false},    {"name/", false},
      {"...", true},        {".hidden", true},     {"a..b", true},       {"SN-1001_a", true},
      {"a\\b", false},      {"\\", false},         {"name\\", false},    {"..\\..\\x", false},
      {"Q:x", false},       {"C:", false},         {"C:beep.wav", false}, {"a\\..\\REAL1", false},
      {":x", true},         {"ab:c", true},        {"a:", false},        {"::", false},
      {".hid", true},       {"name with blanks", true},
  };
  const std::string longest(NAME_MAX, 'n');
  for (const auto& c : cases)
    EXPECT_EQ(c.blSafe, OsFileIsSafeComponent(c.szName)) << (c.szName ? c.szName : "(null)");
  // No folder entry is longer than NAME_MAX bytes.
  EXPECT_TRUE(OsFileIsSafeComponent(longest.c_str()));
  EXPECT_FALSE(OsFileIsSafeComponent((longest + "n").c_str()));
}

// A serial number names a device's data folder on every road (a DataEntry
// task, a device's report, a USB descriptor, a network announcement): one
// safe component that DataEntry's serial field holds, printable ASCII
// without markup or the directory search's wildcards, not hidden by a
// leading '.'.
TEST(CosFilePath, SerialNames) {
  const struct {
    const char* szSerial;
    bool blTaken;
  } cases[] = {
      {"A0001234", true},      {"SN-1001_a", true},   {"with blank", true},   {"x.y", true},
      {"~!@#$%^()=+", true},   {nullptr, false},      {"", false},            {".", false},
      {"..", false},           {".hid", false},       {"a/b", false},         {"a\\b", false},
      {"..\\..\\x", false},  {"Q:x", false},        {"m<a>&]]>x", false},   {"a<b", false},
      {"a>b", false},          {"a&amp;b", false},    {"A\tB", false},       {"A\x01" "B", false},
      {"A\nB", false},        {"A\x7f" "B", false}, {"caf\xc3\xa9", false}, {"a\xffz", false},
      {"A?B", false},          {"A*", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.blTaken, OsFileIsSerialName(c.szSerial)) << OsFileLogName(c.szSerial);
  // DataEntry's serial field holds 127 bytes and its terminator.
  EXPECT_TRUE(OsFileIsSerialName(std::string(OS_SERIAL_NAME_SIZE - 1, 'S').c_str()));
  EXPECT_FALSE(OsFileIsSerialName(std::string(OS_SERIAL_NAME_SIZE, 'S').c_str()));
  EXPECT_FALSE(OsFileIsSerialName(std::string(255, 'S').c_str()));
}

// A name as a log line shows it: on its one line, every byte told apart.
TEST(CosFilePath, LogNames) {
  EXPECT_EQ("plain name.profile", OsFileLogName("plain name.profile"));
  EXPECT_EQ("a\\x5cb", OsFileLogName("a\\b"));
  EXPECT_EQ("a\\x0ab\\x0dc\\x01", OsFileLogName("a\nb\rc\x01"));
  EXPECT_EQ("caf\\xc3\\xa9\\xff", OsFileLogName("caf\xc3\xa9\xff"));
  EXPECT_EQ("", OsFileLogName(nullptr));
}

// The check and the joiner together, over random folders, names and buffer
// sizes from fixed seeds: a name the check passes is appended as written
// (after the folder as PathSet leaves it), or refused for want of room.
TEST(CosFilePath, EveryNameTheCheckPassesIsJoinedAsWritten) {
  // Separators, drive marks, dots and plain characters are what the joiner
  // and the check look at; a few others stand for everything else.
  const std::string kAlphabet = "/\\:.aCQx \x01\xe9";
  int checked = 0;
  for (unsigned seed : {1u, 2u, 3u, 97u, 2026u}) {
    std::mt19937 random(seed);
    auto text = [&](size_t a_maxLength) {
      std::string out(random() % (a_maxLength + 1), ' ');
      for (char& c : out) c = kAlphabet[random() % kAlphabet.size()];
      return out;
    };
    for (int round = 0; round < 20000; round++) {
      const std::string folder = text(12), name = random() % 4 ? text(6) : std::string(NAME_MAX, 'n');
      const unsigned long size = random() % 3 ? 512 : random() % 24;
      const std::string broken = pathjoin::Violation(folder, name, size);
      ASSERT_EQ("", broken) << "seed " << seed << " round " << round << ": folder <" << folder << "> name <" << name
                            << "> in " << size << " bytes";
      checked += OsFileIsSafeComponent(name.c_str());
    }
  }
  // The loop is no proof unless many names passed.
  EXPECT_LT(10000, checked);
  // The names of the reproductions, each refused by the check itself.
  for (const char* name : {"a\\b", "..\\..\\x", "Q:x", "C:", "a\\..\\REAL1"})
    EXPECT_FALSE(OsFileIsSafeComponent(name)) << name;
}

TEST_F(FileTest, PathAbsolute) {
  std::string root = RealPath(m_dir.path());
  ASSERT_EQ(0, mkdir(Path("sub").c_str(), 0755));
  WriteFileText(Path("sub/file.txt"), "f");
  ASSERT_EQ(0, symlink(Path("sub").c_str(), Path("link").c_str()));
  char out[512];
  {
    ScopedCwd cwd(Path("sub"));
    ASSERT_EQ(OS_STS_SUCCESS, COsFile::PathAbsolute(out, sizeof out, "."));
    EXPECT_EQ(root + "/sub", out);
    ASSERT_EQ(OS_STS_SUCCESS, COsFile::PathAbsolute(out, sizeof out, ".."));
    EXPECT_EQ(root, out);
    ASSERT_EQ(OS_STS_SUCCESS, COsFile::PathAbsolute(out, sizeof out, "file.txt"));
    EXPECT_EQ(root + "/sub/file.txt", out);
    ASSERT_EQ(OS_STS_SUCCESS, COsFile::PathAbsolute(out, sizeof out, "../link/file.txt"));
    EXPECT_EQ(root + "/sub/file.txt", out);  // the folder's link is resolved
    EXPECT_EQ(OS_STS_FILE_NOT_FOUND, COsFile::PathAbsolute(out, sizeof out, "missing"));
    EXPECT_EQ(root + "/sub", WorkingDirectory());
  }
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::PathAbsolute(out, sizeof out, "/etc/hostname"));
  EXPECT_STREQ("/etc/hostname", out);
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::PathAbsolute(out, sizeof out, "/"));
  EXPECT_STREQ("/", out);
  char small[8];
  EXPECT_EQ(OS_STS_FAIL, COsFile::PathAbsolute(small, sizeof small, Path("sub/file.txt").c_str()));
  EXPECT_EQ(OS_STS_FAIL, COsFile::PathAbsolute(nullptr, 8, "."));
}

// Another thread must never see the working directory move while names are
// resolved.
TEST_F(FileTest, PathAbsoluteLeavesTheWorkingDirectoryAlone) {
  ASSERT_EQ(0, mkdir(Path("elsewhere").c_str(), 0755));
  WriteFileText(Path("elsewhere/f"), "f");
  std::string cwd = WorkingDirectory();
  std::atomic<bool> stop{false};
  std::atomic<int> moved{0};
  std::thread watcher([&] {
    while (!stop) {
      if (WorkingDirectory() != cwd) ++moved;
    }
  });
  std::string name = Path("elsewhere/f");
  char out[512];
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(OS_STS_SUCCESS, COsFile::PathAbsolute(out, sizeof out, name.c_str()));
  stop = true;
  watcher.join();
  EXPECT_EQ(0, moved.load());
}

namespace {

struct Found {
  std::string name;
  std::string lower;
  EOSFILETYPE type;
  unsigned long long size;
};

std::vector<Found> Search(const std::string& a_pattern, EOSSTS* a_psts) {
  std::vector<Found> found;
  OsFileInfo info = {};
  *a_psts = COsFile::FindFirst(a_pattern.c_str(), &info);
  if (*a_psts != OS_STS_SUCCESS) {
    EXPECT_EQ(nullptr, info.pvHandle);
    return found;
  }
  do {
    found.push_back({info.szName, info.szNameLower, info.eosfiletype, info.u64Size});
    std::string abs = info.szAbsolutePath;
    EXPECT_EQ(std::string("/") + info.szName, abs.substr(abs.size() - strlen(info.szName) - 1));
  } while (COsFile::FindNext(&info) == OS_STS_SUCCESS);
  EXPECT_EQ(nullptr, info.pvHandle);
  COsFile::FindClose(&info);
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
  return found;
}

std::string Names(const std::vector<Found>& a_found) {
  std::string names;
  for (const Found& f : a_found) names += (names.empty() ? "" : " ") + f.name;
  return names;
}

}  // namespace

TEST_F(FileTest, FindFirstAndFindNext) {
  ASSERT_EQ(0, mkdir(Path("d").c_str(), 0755));
  WriteFileText(Path("d/a.log"), "12345");
  WriteFileText(Path("d/b.log"), "");
  WriteFileText(Path("d/C.LOG"), "x");
  WriteFileText(Path("d/c.txt"), "xy");
  ASSERT_EQ(0, mkdir(Path("d/sub").c_str(), 0755));
  struct {
    std::string pattern;
    EOSSTS status;
    const char* names;
  } cases[] = {
      {Path("d/*.log"), OS_STS_SUCCESS, "a.log b.log"},  // letter case is significant
      {Path("d/*"), OS_STS_SUCCESS, ". .. C.LOG a.log b.log c.txt sub"},
      {Path("d/?.txt"), OS_STS_SUCCESS, "c.txt"},
      {Path("d/*.none"), OS_STS_FILE_NOT_FOUND, ""},
      {Path("missing/*"), OS_STS_FILE_NOT_FOUND, ""},
      {Path("d/a.log"), OS_STS_SUCCESS, "a.log"},  // no wildcard: one entry, FindNext ends it
      {Path("d/nothing"), OS_STS_FILE_NOT_FOUND, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EOSSTS sts;
    std::vector<Found> found = Search(c.pattern, &sts);
    EXPECT_EQ(c.status, sts);
    EXPECT_EQ(c.names, Names(found));
  }
  EOSSTS sts;
  for (const Found& f : Search(Path("d/*"), &sts)) {
    if (f.name == "a.log") {
      EXPECT_EQ(5u, f.size);
    }
    if (f.name == "C.LOG") {
      EXPECT_EQ("c.log", f.lower);
    }
    EXPECT_EQ(f.name == "sub" || f.name == "." || f.name == ".." ? OS_FILETYPE_DIRECTORY : OS_FILETYPE_FILE, f.type)
        << f.name;
  }
  // A relative pattern searches the working directory.
  {
    ScopedCwd cwd(Path("d"));
    EXPECT_EQ("c.txt", Names(Search("*.txt", &sts)));
  }
  OsFileInfo info = {};
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::FindFirst(Path("d/c.txt").c_str(), &info));
  EXPECT_EQ(OS_FILEACCESS_READWRITE, info.eosfileaccess);
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, COsFile::FindNext(&info));
  chmod(Path("d/c.txt").c_str(), 0444);
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::FindFirst(Path("d/c.txt").c_str(), &info));
  EXPECT_EQ(OS_FILEACCESS_READ, info.eosfileaccess);
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::FindClose(&info));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::FindFirst(nullptr, &info));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::FindNext(nullptr));
}

// A link whose target is gone is an entry like any other: the walk goes on
// past it, and a tree delete takes it with the rest.
TEST_F(FileTest, DanglingLinksDoNotEndTheWalk) {
  ASSERT_EQ(0, mkdir(Path("d").c_str(), 0755));
  WriteFileText(Path("d/a.log"), "a");
  ASSERT_EQ(0, symlink(Path("gone").c_str(), Path("d/b.log").c_str()));
  ASSERT_EQ(0, symlink(Path("gone too").c_str(), Path("d/c.log").c_str()));
  WriteFileText(Path("d/d.log"), "d");
  EOSSTS sts;
  std::vector<Found> found = Search(Path("d/*.log"), &sts);
  EXPECT_EQ("a.log b.log c.log d.log", Names(found));
  for (const Found& f : found) EXPECT_EQ(OS_FILETYPE_FILE, f.type) << f.name;
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Delete(Path("d").c_str(), OS_FILETYPE_DIRECTORY, true, false));
  EXPECT_FALSE(testsupport::FileExists(Path("d")));
}

TEST_F(FileTest, TemporaryNamesAreReservedByTheirFile) {
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    char name[512];
    ASSERT_EQ(OS_STS_SUCCESS, COsFile::GetTempName(m_dir.path().c_str(), name, "exp", sizeof name));
    EXPECT_EQ(0u, std::string(name).find(m_dir.path() + "/exp"));
    struct stat sb;
    ASSERT_EQ(0, lstat(name, &sb)) << "the name's file stays, so no one else can take the name";
    EXPECT_TRUE(S_ISREG(sb.st_mode));
    EXPECT_EQ(0600u, sb.st_mode & 07777);
    names.insert(name);
  }
  EXPECT_EQ(3u, names.size());
  // A caller writes the reserved name by name.
  const std::string first = *names.begin();
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::WriteFile(first.c_str(), "data", false, false, -1, 0));
  EXPECT_EQ("data", testsupport::ReadFileText(first));
  // A folder given with its slash gets no second one.
  char name[512];
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::GetTempName((m_dir.path() + "/").c_str(), name, "p", sizeof name));
  EXPECT_EQ(std::string::npos, std::string(name).find("//"));
  // A result buffer too small is refused and leaves no file behind.
  char small[16];
  size_t before = names.size();
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, COsFile::GetTempName(m_dir.path().c_str(), small, "q", sizeof small));
  EOSSTS sts;
  EXPECT_EQ("", Names(Search(Path("q*"), &sts)));
  EXPECT_EQ(3u, before);
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::GetTempName(nullptr, name, "p", sizeof name));
}

TEST_F(FileTest, TempDirAndLogTempName) {
  std::string tmp = Path("tmp/deeper");
  SetIdentity(29, tmp);  // TmpDirectory
  SetIdentity(14, m_dir.path() + "/log");  // LogDirectory
  char out[512];
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::GetTempDir(out, sizeof out));
  EXPECT_EQ(tmp, out);
  struct stat sb;
  ASSERT_EQ(0, stat(tmp.c_str(), &sb));
  EXPECT_TRUE(S_ISDIR(sb.st_mode));
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::GetLogTempName(".txt", out, sizeof out));
  std::string name = out;
  std::string prefix = m_dir.path() + "/log/";
  ASSERT_EQ(prefix.size() + 10, name.size()) << name;
  EXPECT_EQ(prefix, name.substr(0, prefix.size()));
  EXPECT_EQ(".txt", name.substr(name.size() - 4));
  EXPECT_EQ(std::string::npos, name.substr(prefix.size(), 6).find_first_not_of("0123456789"));
}
