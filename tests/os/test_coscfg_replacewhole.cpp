// A file written whole: the one writer every road uses (a temporary file of
// fixed short name beside the name, renamed over it), and the roads that no
// host reaches through an entry point (the profile file, the resource
// writer), each over what may stand at the name: a regular file keeps its
// permission bits but never a setuid bit, a link or nothing gives a new
// file 0644 within the umask, a name of 250 characters is taken, and no
// temporary file is left.  A write that fails leaves the name as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "db/db_dbprofile.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile_hostfile.h"
#include "os/os_cosresource.h"
#include "tests/support/platform_test.h"
#include "tests/support/replaced_file.h"

namespace {

const testsupport::PlatformSetup kSetup = {"replacewhole", "replacewhole.log", 1, nullptr, true, false};
const char kNewText[] = "the new text\n";

// A road that writes kNewText (or a text that holds it) whole at a path.
struct Road {
  const char* szName;
  std::function<bool(const std::string& a_path)> write;
  bool blFollowsLinks;  // the road rewrites the file a link leads to
};

const Road kRoads[] = {
    {"WriteWholeFile",
     [](const std::string& a_path) {
       return oscfgfiles::WriteWholeFile(a_path.c_str(), kNewText, 0644) == oscfgfiles::kWritten;
     },
     false},
    {"OsFileReplaceWhole",
     [](const std::string& a_path) { return OsFileReplaceWhole(a_path.c_str(), kNewText) == OS_STS_SUCCESS; }, false},
    {"DbProfileWriteFile",
     [](const std::string& a_path) {
       return DbProfileWriteFile(a_path.c_str(), kNewText, sizeof kNewText - 1) == DB_STS_SUCCESS;
     },
     false},
    {"COsResource::Update",
     [](const std::string& a_path) {
       COsResource resource;
       std::string bytes = kNewText;
       return resource.Update(a_path.c_str(), "NEWTEXT", OS_RESOURCETYPE_FILE, bytes.size(), &bytes[0], 0,
                              nullptr) == OS_STS_SUCCESS;
     },
     true},
};

class ReplaceWhole : public testsupport::PlatformTest {
 protected:
  ReplaceWhole() : PlatformTest(kSetup) {}
};

TEST_F(ReplaceWhole, EveryRoadKeepsTheBitsOfTheFileItReplacesAndTakesEveryNameTheFolderTakes) {
  for (const Road& road : kRoads) {
    for (const replacedfile::Case& c : replacedfile::kCases) {
      // The resource writer rewrites the file a link leads to, as a build
      // step that appends to a linked library means it.
      if (road.blFollowsLinks && c.before == replacedfile::Before::Link) continue;
      SCOPED_TRACE(std::string(road.szName) + " over " + c.szLabel);
      const std::string folder = m_dir / (std::string(road.szName).substr(0, 6) + std::to_string((int)c.before));
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
      const std::string name = replacedfile::NameFor(c, "out.xml");
      ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(folder, name, c));
      const auto before = replacedfile::Entries(folder);
      EXPECT_TRUE(road.write(folder + "/" + name));
      replacedfile::ExpectReplaced(folder, name, c, kNewText, before);
    }
  }
}

// A write that comes up short: the temporary file goes, the name stays as
// it was, whatever stood there.
TEST_F(ReplaceWhole, AFailedWriteLeavesTheNameAndTheFolderAsTheyWere) {
  for (const replacedfile::Case& c : replacedfile::kCases) {
    SCOPED_TRACE(c.szLabel);
    const std::string folder = m_dir / ("failed" + std::to_string((int)c.before));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string name = replacedfile::NameFor(c, "out.xml");
    ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(folder, name, c));
    const auto before = replacedfile::Entries(folder);
    EXPECT_EQ(oscfgfiles::kShortWrite,
              oscfgfiles::ReplaceWholeFile((folder + "/" + name).c_str(), 0644, [](int a_fd) {
                return write(a_fd, "half", 4) == 4 && false;
              }));
    replacedfile::ExpectUnchanged(folder, name, c, before);
  }
}

// A rename needs the folder: a writable file in a folder the process may
// not write is not replaced, and the name stays as it was.
TEST_F(ReplaceWhole, AFileInAReadOnlyFolderIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes every folder: run as another user to see the refusal";
  const std::string folder = m_dir / "readonly";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  testsupport::WriteFileText(folder + "/out.xml", replacedfile::kOldText);
  ASSERT_EQ(0, chmod(folder.c_str(), 0555));
  EXPECT_EQ(oscfgfiles::kNoTemporary, oscfgfiles::WriteWholeFile((folder + "/out.xml").c_str(), kNewText, 0644));
  EXPECT_EQ(replacedfile::kOldText, testsupport::ReadFileText(folder + "/out.xml"));
  chmod(folder.c_str(), 0755);
}

// The mode a new file gets is the caller's within the umask, never more.
TEST_F(ReplaceWhole, ANewFileGetsTheCallersModeWithinTheUmask) {
  const mode_t saved = umask(027);
  const std::string path = m_dir / "new.ini";
  EXPECT_EQ(oscfgfiles::kWritten, oscfgfiles::WriteWholeFile(path.c_str(), kNewText, 0666));
  umask(saved);
  EXPECT_EQ(0640u, testsupport::ModeOf(path));
}

}  // namespace
