// What stands at a name before a file is written whole there, and what must
// stand there after: a regular file keeps its permission bits (never a
// setuid, setgid or sticky bit), a link or nothing gives a new file 0644
// within the umask, a name of 250 characters is taken like any other, and
// no temporary file is left in the folder.  Shared by the tests of the
// writer itself and of every road that writes through it.  Header-only.
#ifndef TEST_SUPPORT_REPLACED_FILE_H
#define TEST_SUPPORT_REPLACED_FILE_H

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace replacedfile {

enum class Before { Private0600, Group0640, Setuid, Link, Nothing, LongName };

struct Case {
  const char* szLabel;
  Before before;
};

const Case kCases[] = {{"a 0600 file", Before::Private0600}, {"a 0640 file", Before::Group0640},
                       {"a setuid file", Before::Setuid},    {"a link", Before::Link},
                       {"no file", Before::Nothing},         {"a 250-character name", Before::LongName}};

// The cases a road whose file has a fixed name meets: all but the long name.
inline std::vector<Case> FixedNameCases() {
  std::vector<Case> cases;
  for (const Case& c : kCases)
    if (c.before != Before::LongName) cases.push_back(c);
  return cases;
}

const char kOldText[] = "the old text\n";
const char kVictimText[] = "what the link leads to, which is never written\n";

// The entries of a folder.
inline std::set<std::string> Entries(const std::string& a_folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(a_folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

// The name in the folder that the case writes to: a_name, or 250 'a' for
// the long name.
inline std::string NameFor(const Case& a_case, const std::string& a_name) {
  return a_case.before == Before::LongName ? std::string(250, 'a') : a_name;
}

// Lays out what the case has at folder/name before the write; the victim a
// link leads to lies beside the folder.
inline void Plant(const std::string& a_folder, const std::string& a_name, const Case& a_case) {
  const std::string path = a_folder + "/" + a_name;
  unlink(path.c_str());
  switch (a_case.before) {
    case Before::Private0600:
    case Before::Group0640:
    case Before::Setuid: {
      testsupport::WriteFileText(path, kOldText);
      const mode_t mode = a_case.before == Before::Private0600 ? 0600 : a_case.before == Before::Group0640 ? 0640 : 04750;
      ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
      break;
    }
    case Before::Link:
      testsupport::WriteFileText(a_folder + ".victim", kVictimText);
      ASSERT_EQ(0, chmod((a_folder + ".victim").c_str(), 0600));
      ASSERT_EQ(0, symlink((a_folder + ".victim").c_str(), path.c_str())) << path;
      break;
    case Before::Nothing:
    case Before::LongName:
      break;
  }
}

// Permission bits as they are written, "0640".
inline std::string Octal(unsigned int a_mode) {
  char text[16];
  snprintf(text, sizeof text, "%04o", a_mode);
  return text;
}

// The bits the case's file must have after the write.
inline unsigned int ExpectedMode(const Case& a_case) {
  switch (a_case.before) {
    case Before::Private0600:
      return 0600;
    case Before::Group0640:
      return 0640;
    case Before::Setuid:
      return 0750;
    default:
      return 0644 & ~testsupport::CurrentUmask();
  }
}

// After a write that succeeded: a regular file at the name holding a_holds,
// with the case's bits; a link's target untouched; and the folder holding
// what it held before (a_before) and the name, nothing else.
inline void ExpectReplaced(const std::string& a_folder, const std::string& a_name, const Case& a_case,
                           const std::string& a_holds, const std::set<std::string>& a_before) {
  const std::string path = a_folder + "/" + a_name;
  struct stat st;
  ASSERT_EQ(0, lstat(path.c_str(), &st)) << "nothing at the name: " << path.substr(0, 120);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "no regular file at the name";
  EXPECT_EQ(Octal(ExpectedMode(a_case)), Octal(st.st_mode & 07777)) << "the file's permission bits";
  EXPECT_NE(std::string::npos, testsupport::ReadFileText(path).find(a_holds)) << "the file does not hold " << a_holds;
  if (a_case.before == Before::Link) {
    EXPECT_EQ(kVictimText, testsupport::ReadFileText(a_folder + ".victim")) << "written through the link";
  }
  std::set<std::string> expected = a_before;
  expected.insert(a_name);
  EXPECT_EQ(expected, Entries(a_folder)) << "the folder holds another entry (a temporary file left?)";
}

// After a write that was refused or had nothing to write: the name as
// before (a regular file of the old text with its bits, or nothing), and
// the folder as it was.
inline void ExpectUnchanged(const std::string& a_folder, const std::string& a_name, const Case& a_case,
                            const std::set<std::string>& a_before) {
  const std::string path = a_folder + "/" + a_name;
  struct stat st;
  if (a_case.before == Before::Nothing || a_case.before == Before::LongName) {
    EXPECT_NE(0, lstat(path.c_str(), &st)) << "a file was made at the name";
  } else if (a_case.before == Before::Link) {
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_EQ(kVictimText, testsupport::ReadFileText(a_folder + ".victim")) << "written through the link";
  } else {
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_EQ(kOldText, testsupport::ReadFileText(path)) << "the file was written";
    const unsigned int planted = a_case.before == Before::Private0600 ? 0600 : a_case.before == Before::Group0640 ? 0640 : 04750;
    EXPECT_EQ(Octal(planted), Octal(st.st_mode & 07777)) << "the file's permission bits";
  }
  EXPECT_EQ(a_before, Entries(a_folder)) << "the folder changed";
}

}  // namespace replacedfile

#endif
