// The multifeed sound files: what a proposed sound may be, and how it is put
// into the user profile's "sounds" folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "db/id/rule/db_rule_sound.h"
#include "os/os_cosfile.h"
#include "tests/support/platform_test.h"
#include "tests/support/replaced_file.h"
#include "tests/support/support.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

const testsupport::PlatformSetup kSetup = {"dbsound", "db.log", 0, nullptr, true, true};

// A small RIFF/WAVE file with a body that tells copies apart.
std::string Wave(const std::string& a_body) { return std::string("RIFF\x10\0\0\0WAVEfmt ", 16) + a_body; }

class MultifeedSound : public testsupport::PlatformTest {
 protected:
  MultifeedSound() : PlatformTest(kSetup) {}
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(dbrule::sound::SoundsFolder((m_dir / "user").c_str(), m_user, sizeof m_user));
    ASSERT_TRUE(dbrule::sound::SoundsFolder((m_dir / "installed").c_str(), m_installed, sizeof m_installed));
    ASSERT_EQ(COsFile::Create(m_user), OS_STS_SUCCESS);
    ASSERT_EQ(COsFile::Create(m_installed), OS_STS_SUCCESS);
  }
  bool Resolve(const std::string& a_text, std::string* a_pResolved = nullptr) {
    char resolved[OS_PATH_SIZE];
    bool ok = dbrule::sound::ResolveSound(a_text.c_str(), m_user, m_installed, resolved, sizeof resolved);
    if (ok && a_pResolved) *a_pResolved = resolved;
    return ok;
  }
  std::string Copy(const std::string& a_resolved) {
    char target[OS_PATH_SIZE];
    EXPECT_EQ(dbrule::sound::CopySound(a_resolved.c_str(), m_user, target, sizeof target), OS_STS_SUCCESS);
    return target;
  }
  char m_user[OS_PATH_SIZE];
  char m_installed[OS_PATH_SIZE];
};

// The user's folder is made 0755 under the umask, never wider.
TEST_F(MultifeedSound, FolderMadeUnderTheUmask) {
  EXPECT_EQ(testsupport::ModeOf(m_user) & 0777, 0777u & ~testsupport::CurrentUmask() & 0755u);
}

// A sound of the installed folder is copied into the user's folder and the
// copy's path is what the setting holds.
TEST_F(MultifeedSound, InstalledSoundCopiedIntoTheUserFolder) {
  WriteFileText(std::string(m_installed) + "/ding.wav", Wave("installed"));
  std::string resolved;
  ASSERT_TRUE(Resolve(std::string(m_installed) + "/ding.wav", &resolved));
  std::string target = Copy(resolved);
  EXPECT_EQ(target, std::string(m_user) + "/ding.wav");
  EXPECT_EQ(ReadFileText(target), Wave("installed"));
  EXPECT_EQ(ReadFileText(std::string(m_installed) + "/ding.wav"), Wave("installed"));
  // The copy replaces an older one of that name whole.
  WriteFileText(std::string(m_installed) + "/ding.wav", Wave("newer"));
  Copy(resolved);
  EXPECT_EQ(ReadFileText(target), Wave("newer"));
  // A bare name is looked for in the user's folder only.
  EXPECT_TRUE(Resolve("ding.wav"));
  WriteFileText(std::string(m_installed) + "/only.wav", Wave("x"));
  EXPECT_FALSE(Resolve("only.wav"));
}

// The copy replaces whatever stands at its name in the user's folder as
// every file replaced whole does: a file keeps its permission bits (never a
// setuid bit), a link or nothing gives a new file 0644 within the umask,
// a name of 250 characters is taken, and no temporary file stays behind.
TEST_F(MultifeedSound, TheCopyReplacesAFileAsEveryFileReplacedWhole) {
  for (const replacedfile::Case& c : replacedfile::kCases) {
    SCOPED_TRACE(c.szLabel);
    const std::string name = replacedfile::NameFor(c, "ding.wav");
    WriteFileText(std::string(m_installed) + "/" + name, Wave(c.szLabel));
    ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(m_user, name, c));
    const auto before = replacedfile::Entries(m_user);
    EXPECT_EQ(std::string(m_user) + "/" + name, Copy(std::string(m_installed) + "/" + name));
    replacedfile::ExpectReplaced(m_user, name, c, Wave(c.szLabel), before);
  }
}

// The user's own sound is its own target: nothing is deleted or rewritten.
TEST_F(MultifeedSound, TheOnlyCopyIsNeverDeleted) {
  std::string path = std::string(m_user) + "/mine.wav";
  WriteFileText(path, Wave("mine"));
  std::string resolved;
  ASSERT_TRUE(Resolve("mine.wav", &resolved));
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_EQ(Copy(resolved), path);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadFileText(path), Wave("mine"));
  // Through another spelling of the same folder too.
  ASSERT_TRUE(Resolve(std::string(m_user) + "/../sounds/mine.wav", &resolved));
  EXPECT_EQ(Copy(resolved), path);
  EXPECT_EQ(ReadFileText(path), Wave("mine"));
}

// Anything but a sound file directly in one of the two folders is refused.
TEST_F(MultifeedSound, RefusedProposals) {
  WriteFileText(m_dir / "outside.wav", Wave("outside"));
  EXPECT_FALSE(Resolve(m_dir / "outside.wav")) << "a path outside both folders";
  EXPECT_FALSE(Resolve("../outside.wav"));
  EXPECT_FALSE(Resolve("/etc/passwd"));
  EXPECT_FALSE(Resolve(""));
  EXPECT_FALSE(Resolve(".."));
  EXPECT_FALSE(Resolve("missing.wav"));
  ASSERT_EQ(symlink((m_dir / "outside.wav").c_str(), (std::string(m_user) + "/link.wav").c_str()), 0);
  EXPECT_FALSE(Resolve("link.wav")) << "a symbolic link";
  WriteFileText(std::string(m_user) + "/text.wav", "not a sound at all");
  EXPECT_FALSE(Resolve("text.wav"));
  WriteFileText(std::string(m_user) + "/empty.wav", "");
  EXPECT_FALSE(Resolve("empty.wav"));
  mkdir((std::string(m_user) + "/folder.wav").c_str(), 0755);
  EXPECT_FALSE(Resolve("folder.wav"));
  std::string big = std::string(m_user) + "/big.wav";
  WriteFileText(big, Wave("big"));
  ASSERT_EQ(truncate(big.c_str(), (off_t)dbrule::sound::kMaxSoundBytes + 1), 0);
  EXPECT_FALSE(Resolve("big.wav")) << "above the size limit";
  const std::string nested = std::string(m_installed) + "/sub";
  mkdir(nested.c_str(), 0755);
  WriteFileText(nested + "/deep.wav", Wave("deep"));
  EXPECT_FALSE(Resolve(nested + "/deep.wav")) << "only directly in the folder";
}

// A bare name is one file name of the user's folder that every path
// operation keeps as it is written: one with a drive letter, which the
// joiner would drop, is refused even where a file of exactly that name
// lies in the folder (and so is the file the joiner would make of it).
// A name with a backslash is no bare name: it is read as a path.
TEST_F(MultifeedSound, ANameTheJoinerWouldChangeIsRefused) {
  for (const char* file : {"beep.wav", "x", "REAL1", "C:beep.wav", "Q:x", "C:"})
    WriteFileText(std::string(m_user) + "/" + file, Wave(file));
  ASSERT_TRUE(Resolve("beep.wav"));
  for (const char* name : {"C:beep.wav", "Q:x", "C:", "a\\b", "..\\..\\x", "a\\..\\REAL1", ".hid"})
    EXPECT_FALSE(Resolve(name)) << name;
}

}  // namespace
