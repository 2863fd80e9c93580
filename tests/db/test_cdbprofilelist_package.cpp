// Profile packages: the user profile folder exported into one file that an
// independent reader takes apart, imported back in place of the folder,
// and packages from outside that try to lead out of the staging folder or
// outside their own bytes refused with nothing written.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "db/db_cdbnotify.h"
#include "os/os_cosfile.h"
#include "tests/db/test_dbprofile_support.h"

namespace {

using dbprofiletest::ProfileListTest;
using dbprofiletest::ProfileText;
using dbprofiletest::TableCell;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

const char kCookie[] = "*PROFILEPACKAGE*";

// A package of the test's own: the cookie, the bodies, and a footer of the
// given items.
std::string Package(const std::string& a_bodies, const std::string& a_items) {
  return kCookie + a_bodies + "<packagelist>\n" + a_items + "</packagelist>\n" + std::string(1, '\0');
}

std::string PackageItem(const std::string& a_type, const std::string& a_path, long a_lOffset = -1, long a_lBytes = -1) {
  std::string item = "\t<packageitem>\n\t\t<type>" + a_type + "</type>\n";
  if (a_lOffset >= 0) item += "\t\t<offset>" + std::to_string(a_lOffset) + "</offset>\n";
  if (a_lBytes >= 0) item += "\t\t<bytes>" + std::to_string(a_lBytes) + "</bytes>\n";
  return item + "\t\t<path><![CDATA[" + a_path + "]]></path>\n\t</packageitem>\n";
}

class ProfilePackage : public ProfileListTest {
 protected:
  // What the independent reader makes of a package; fails the test when
  // the reader refuses it.
  std::string Read(const std::string& a_package) {
    std::string output;
    EXPECT_EQ(0, RunProgram({"python3", std::string(DRV_SOURCE_DIR) + "/tests/db/profile_package_reader.py", a_package},
                            &output))
        << output;
    return output;
  }
  bool SameTree(const std::string& a_left, const std::string& a_right) {
    std::string output;
    bool same = RunProgram({"diff", "-r", a_left, a_right}, &output) == 0;
    EXPECT_TRUE(same) << output;
    return same;
  }
  void CopyTree(const std::string& a_from, const std::string& a_to) {
    std::string output;
    ASSERT_EQ(0, RunProgram({"cp", "-a", a_from, a_to}, &output)) << output;
  }
  // Profiles, a graphic, an empty file, bytes of every value, nested and
  // empty folders.
  void MakeTree() {
    WriteFileText(m_user + "/a.profile", ProfileText("Alpha", "a", ""));
    WriteFileText(m_user + "/b.profile", ProfileText("Beta", "b", ""));
    for (const char* folder : {"/graphics", "/nested", "/nested/deeper", "/nested/empty"})
      mkdir((m_user + folder).c_str(), 0755);
    WriteFileText(m_user + "/graphics/logo.png", "\x89PNG\r\n\x1a\n picture");
    WriteFileText(m_user + "/empty.txt", "");
    std::string bytes;
    for (int i = 0; i < 70000; i++) bytes += (char)(i * 7 % 256);
    WriteFileText(m_user + "/nested/deeper/data.bin", bytes);
  }
  std::string Staging() { return m_user + ".import"; }
  std::string Backup() { return m_user + ".backup"; }
  void Modify() {
    CDbDatum* response = TableCell(0, DB_ID_MULTIFEEDRESPONSE, DB_BIN_MACHINE);
    DbProfileTakeLong(response, DB_ID_MULTIFEEDRESPONSE_ENUM_ENDOFJOB);
    m_database->NotifySet(DB_NOTIFY_PROFILES, response);
  }
};

TEST_F(ProfilePackage, AnEmptyFolderExportsTheCookieAloneAndImportsEmpty) {
  CDbProfileListImpl* list = LoadList();
  const std::string package = m_dir / "empty.pkg";
  ASSERT_EQ(DB_STS_SUCCESS, list->Export(package.c_str(), nullptr, 0));
  EXPECT_EQ("cookie *PROFILEPACKAGE*\n", Read(package));
  EXPECT_TRUE(WellFormed(ReadFileText(package).substr(16))) << ReadFileText(package);
  WriteFileText(m_user + "/old.profile", ProfileText("Old", "o", ""));
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(package.c_str(), false, nullptr));
  EXPECT_FALSE(FileExists(m_user + "/old.profile"));
  EXPECT_TRUE(FileExists(m_user));
  EXPECT_FALSE(FileExists(Staging()));
  EXPECT_FALSE(FileExists(Backup()));
  // A user without a profile folder yet gets the package's.
  ASSERT_EQ(0, rmdir(m_user.c_str()));
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(package.c_str(), true, nullptr));
  EXPECT_TRUE(FileExists(m_user));
}

// Every folder precedes what it holds; the tree comes back as it was, and
// what the folder held besides is gone.
TEST_F(ProfilePackage, ATreeRoundTripsAndTheDefaultProfileIsCurrentAfterwards) {
  MakeTree();
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
  const std::string package = m_dir / "tree.pkg";
  ASSERT_EQ(DB_STS_SUCCESS, list->Export(package.c_str(), nullptr, 0));
  const std::string listing = Read(package);
  EXPECT_LT(listing.find("directory graphics\n"), listing.find("file graphics/logo.png "));
  EXPECT_LT(listing.find("directory nested/deeper\n"), listing.find("file nested/deeper/data.bin 70000 "));
  EXPECT_NE(std::string::npos, listing.find("file empty.txt 0 "));
  EXPECT_NE(std::string::npos, listing.find("directory nested/empty\n"));
  CopyTree(m_user, m_dir / "expected");

  unlink((m_user + "/b.profile").c_str());
  WriteFileText(m_user + "/extra.txt", "not in the package");
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(package.c_str(), false, ""));
  SameTree(m_dir / "expected", m_user);
  EXPECT_FALSE(FileExists(Staging()));
  EXPECT_FALSE(FileExists(Backup()));
  EXPECT_TRUE(list->GetCurrentProfile()->IsProfileDatabaseResource());
  EXPECT_NE(std::string::npos, std::string(list->ReportProfileList()).find("<![CDATA[Beta]]>"));

  // A user copy of the default profile hides it: the first profile shown
  // is current then.
  WriteFileText(m_user + "/mine.profile", ProfileText("My defaults", "0", ""));
  for (const char* file : {"/a.profile", "/b.profile"}) unlink((m_user + file).c_str());
  ASSERT_EQ(DB_STS_SUCCESS, list->Export(package.c_str(), nullptr, 0));
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(package.c_str(), false, nullptr));
  EXPECT_STREQ("My defaults", list->GetCurrentProfile()->GetName());
}

TEST_F(ProfilePackage, ADamagedCookieStillImports) {
  MakeTree();
  CDbProfileListImpl* list = LoadList();
  const std::string package = m_dir / "tree.pkg";
  ASSERT_EQ(DB_STS_SUCCESS, list->Export(package.c_str(), nullptr, 0));
  std::string bytes = ReadFileText(package);
  bytes.replace(0, 16, "garbage garbage!");
  WriteFileText(package, bytes);
  CopyTree(m_user, m_dir / "expected");
  unlink((m_user + "/a.profile").c_str());
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(package.c_str(), false, nullptr));
  SameTree(m_dir / "expected", m_user);
}

// While the profile has unsaved changes nothing happens; with the keep-list
// flag the folder changes and the list and settings stay as they were.
TEST_F(ProfilePackage, ModifiedRefusesAndTheKeepListFlagOnlyUnpacks) {
  MakeTree();
  CDbProfileListImpl* list = LoadList();
  const std::string package = m_dir / "tree.pkg";
  ASSERT_EQ(DB_STS_SUCCESS, list->Export(package.c_str(), nullptr, 0));
  const std::string before = ReadFileText(package);
  unlink((m_user + "/a.profile").c_str());
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Beta"));
  Modify();
  const std::string other = m_dir / "other.pkg";
  EXPECT_EQ(DB_STS_NOTAVAILABLE, list->Export(other.c_str(), nullptr, 0));
  EXPECT_FALSE(FileExists(other));
  EXPECT_EQ(DB_STS_NOTAVAILABLE, list->Import(package.c_str(), false, nullptr));
  EXPECT_FALSE(FileExists(m_user + "/a.profile"));

  m_database->NotifyResetProfiles();
  CDbDatum* response = TableCell(0, DB_ID_MULTIFEEDRESPONSE, DB_BIN_MACHINE);
  CDbProfileItem* current = list->GetCurrentProfile();
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(package.c_str(), true, nullptr));
  EXPECT_TRUE(FileExists(m_user + "/a.profile"));
  EXPECT_EQ(current, list->GetCurrentProfile());
  EXPECT_STREQ("Beta", list->GetCurrentProfile()->GetName());
  EXPECT_EQ(DB_ID_MULTIFEEDRESPONSE_ENUM_ENDOFJOB, response->GetCurrentLongNoCallback());
  EXPECT_EQ(before, ReadFileText(package));
}

TEST_F(ProfilePackage, PackagesThatAreNoneAreRefused) {
  CDbProfileListImpl* list = LoadList();
  WriteFileText(m_user + "/kept.profile", ProfileText("Kept", "k", ""));
  const std::string package = m_dir / "bad.pkg";
  struct Row {
    std::string bytes;
    EDBSTS edbsts;
    const char* szLogged;
  } rows[] = {{std::string(26, 'x'), DB_STS_FAIL, nullptr},
              {std::string(kCookie) + "<packagelis>\n</packagelist>\n", DB_STS_FAIL, nullptr},
              {Package("", "<packageitem>"), DB_STS_FAIL, nullptr}};
  for (const Row& row : rows) {
    WriteFileText(package, row.bytes);
    EXPECT_EQ(row.edbsts, list->Import(package.c_str(), false, nullptr)) << row.bytes;
    EXPECT_TRUE(FileExists(m_user + "/kept.profile"));
    EXPECT_FALSE(FileExists(Staging()));
  }
  EXPECT_EQ(DB_STS_BADVALUE, list->Import((m_dir / "missing.pkg").c_str(), false, nullptr));
  EXPECT_TRUE(Logged("Import failed, file not found..."));
  EXPECT_EQ(DB_STS_FAIL, list->Import(nullptr, false, nullptr));
  EXPECT_EQ(DB_STS_FAIL, list->Export(nullptr, nullptr, 0));
}

// Paths that leave the staging folder and bodies outside the package fail
// the import; nothing lands anywhere, the user's folder stays.
TEST_F(ProfilePackage, CraftedPackagesWriteNothingOutsideTheStagingFolder) {
  CDbProfileListImpl* list = LoadList();
  WriteFileText(m_user + "/kept.profile", ProfileText("Kept", "k", ""));
  const std::string absolute = m_dir / "absolute";
  const std::string body = "evil";
  struct Row {
    const char* szWhat;
    std::string items;
  } rows[] = {{"parent", PackageItem("file", "../x", 16, 4)},
              {"deep parent", PackageItem("directory", "d") + PackageItem("file", "d/../../x", 16, 4)},
              {"absolute", PackageItem("file", absolute, 16, 4)},
              {"absolute folder", PackageItem("directory", absolute)},
              {"empty component", PackageItem("directory", "a") + PackageItem("file", "a//b", 16, 4)},
              {"backslash", PackageItem("file", "a\\b", 16, 4)},
              {"no path", PackageItem("file", "", 16, 4)},
              {"offset in the cookie", PackageItem("file", "x", 4, 4)},
              {"offset past the end", PackageItem("file", "x", 400, 4)},
              {"bytes over the footer", PackageItem("file", "x", 16, 5)},
              {"bytes beyond 32 bits", PackageItem("file", "x", 16, 4294967296L)},
              {"no folder", PackageItem("file", "missing/x", 16, 4)},
              {"twice", PackageItem("file", "x", 16, 4) + PackageItem("file", "x", 16, 4)}};
  const std::string package = m_dir / "crafted.pkg";
  for (const Row& row : rows) {
    WriteFileText(package, Package(body, row.items));
    EXPECT_EQ(DB_STS_FAIL, list->Import(package.c_str(), false, nullptr)) << row.szWhat;
    EXPECT_FALSE(FileExists(m_dir / "x")) << row.szWhat;
    EXPECT_FALSE(FileExists(m_dir / "user/x")) << row.szWhat;
    EXPECT_FALSE(FileExists(absolute)) << row.szWhat;
    EXPECT_FALSE(FileExists(Staging())) << row.szWhat;
    EXPECT_TRUE(FileExists(m_user + "/kept.profile")) << row.szWhat;
  }
  // The same body in its place lands where it belongs.
  WriteFileText(package, Package(body, PackageItem("cookie", "", 0, 16) + PackageItem("directory", "d") + PackageItem("file", "d/x", 16, 4)));
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(package.c_str(), false, nullptr));
  EXPECT_EQ(body, ReadFileText(m_user + "/d/x"));
  EXPECT_FALSE(FileExists(m_user + "/kept.profile"));
}

// A package item's path in its CDATA section, a "]]>" in it split across
// two sections as a writer does.
std::string CdataPath(std::string a_path) {
  for (size_t at = 0; (at = a_path.find("]]>", at)) != std::string::npos; at += 15)
    a_path.replace(at, 3, "]]]]><![CDATA[>");
  return a_path;
}

// What the import takes is what the next export gives back, byte for byte:
// a file name of every class of bytes either round-trips (through an
// independent XML reader too) or is refused both ways.  A package that
// holds it imports nothing, with one error line; found in the user's
// folder, it makes the export fail with one error line that names the
// file, and no package is made.  Nothing is ever written with a
// replacement character in its place.
TEST_F(ProfilePackage, ANameComesBackByteForByteOrIsRefusedBothWays) {
  CDbProfileListImpl* list = LoadList();
  struct Row {
    const char* szClass;
    std::string name;
    bool blCarried;
  } rows[] = {{"plain", "plain.txt", true},
              {"blanks at both ends", " lead and trail ", true},
              {"tab", "a\tb", true},
              {"line feed", "a\nb", true},
              {"carriage return", "a\rb", false},
              {"C0 control", "c\x01x.txt", false},
              {"last C0 control", "c\x1fx", false},
              {"escape", "\x1b[0m", false},
              {"delete", "d\x7f", true},
              {"markup", "m<a>&]]>x.txt", true},
              {"quotes", "'q\"", true},
              {"colon past the second", "ab:c", true},
              {"drive", "Q:x", false},
              {"backslash", "a\\b", false},
              {"climb", "..\\..\\x", false},
              {"dot first", ".hid", true},
              {"two bytes", "caf\xc3\xa9", true},
              {"three bytes", "\xe2\x82\xac", true},
              {"four bytes", "\xf0\x9f\x98\x80", true},
              {"replacement character", "r\xef\xbf\xbd", true},
              {"U+FFFE", "n\xef\xbf\xbe", false},
              {"U+FFFF", "n\xef\xbf\xbf", false},
              {"byte 0xff", "n\xffn", false},
              {"lone continuation", "n\x80n", false},
              {"overlong", "n\xc0\x80", false},
              {"surrogate", "n\xed\xa0\x80", false},
              {"beyond U+10FFFF", "n\xf4\x90\x80\x80", false},
              {"cut short", "n\xe2\x82", false},
              {"255 bytes", std::string(255, 'L'), true}};
  const std::string package = m_dir / "names.pkg";
  const std::string exported = m_dir / "exported.pkg";
  const std::string body = "body";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szClass);
    // Each row starts from a user folder of one profile.
    ASSERT_EQ(0, RunProgram({"rm", "-rf", m_user}, nullptr));
    ASSERT_EQ(0, mkdir(m_user.c_str(), 0755));
    WriteFileText(m_user + "/kept.profile", ProfileText("Kept", "k", ""));
    CopyTree(m_user, m_dir / "before");
    WriteFileText(package, Package(body, PackageItem("directory", "d") +
                                             PackageItem("file", CdataPath(row.name), 16, 4) +
                                             PackageItem("file", "d/" + CdataPath(row.name), 16, 4)));
    size_t logged = LogText().size();
    const EDBSTS imported = list->Import(package.c_str(), true, nullptr);
    const std::string importLog = LogText().substr(logged);
    if (row.blCarried) {
      ASSERT_EQ(DB_STS_SUCCESS, imported) << importLog;
      EXPECT_EQ(body, ReadFileText(m_user + "/" + row.name));
      EXPECT_EQ(body, ReadFileText(m_user + "/d/" + row.name));
      CopyTree(m_user, m_dir / "imported");
      ASSERT_EQ(DB_STS_SUCCESS, list->Export(exported.c_str(), nullptr, 0));
      EXPECT_NE(std::string::npos, Read(exported).find("file " + row.name + " 4 ")) << "the reader's listing";
      ASSERT_EQ(DB_STS_SUCCESS, list->Import(exported.c_str(), true, nullptr));
      SameTree(m_dir / "imported", m_user);
      ASSERT_EQ(0, RunProgram({"rm", "-rf", m_dir / "imported"}, nullptr));
    } else {
      EXPECT_EQ(DB_STS_FAIL, imported);
      SameTree(m_dir / "before", m_user);
      EXPECT_FALSE(FileExists(Staging()));
      EXPECT_EQ(1u, testsupport::CountOf(importLog, " VE ")) << importLog;
      EXPECT_EQ(1u, testsupport::CountOf(importLog, "package item refused")) << importLog;
      // The name put in the user's folder by other means, as a file and
      // as a folder.
      for (const std::string& path : {m_user + "/" + row.name, m_user + "/sub/" + row.name}) {
        if (path.find("/sub/") != std::string::npos) {
          ASSERT_EQ(0, mkdir((m_user + "/sub").c_str(), 0755));
          ASSERT_EQ(0, mkdir(path.c_str(), 0755));
        } else {
          WriteFileText(path, body);
        }
        logged = LogText().size();
        EXPECT_EQ(DB_STS_FAIL, list->Export(exported.c_str(), nullptr, 0));
        const std::string exportLog = LogText().substr(logged);
        EXPECT_FALSE(FileExists(exported)) << "a package was made";
        EXPECT_EQ(1u, testsupport::CountOf(exportLog, " VE ")) << exportLog;
        EXPECT_EQ(1u, testsupport::CountOf(exportLog, "Export failed, a name the package cannot carry...<" +
                                                          OsFileLogName(path.c_str()) + ">"))
            << exportLog;
        ASSERT_EQ(0, RunProgram({"rm", "-rf", path}, nullptr));
      }
    }
    unlink(exported.c_str());
    ASSERT_EQ(0, RunProgram({"rm", "-rf", m_dir / "before"}, nullptr));
  }
}

// The export walks the user's folder with paths of 512 bytes: an item whose
// path would not fit there once unpacked (though it fits the package) is
// refused with one error line and nothing is made, and one that fits comes
// back from the next export.
TEST_F(ProfilePackage, APathTheExportCannotWalkIsRefused) {
  CDbProfileListImpl* list = LoadList();
  WriteFileText(m_user + "/kept.profile", ProfileText("Kept", "k", ""));
  CopyTree(m_user, m_dir / "before");
  const size_t room = DB_PROFILE_PATH_SIZE - 1 - (m_user.size() + 1);  // the longest relative path
  const std::string package = m_dir / "deep.pkg";
  auto deep = [&](size_t a_length) {
    // Folders of 100 bytes down to a file that makes up the length.
    std::string items, path;
    while (a_length - path.size() > 101) {
      path += std::string(100, 'd');
      items += PackageItem("directory", path);
      path += "/";
    }
    path += std::string(a_length - path.size(), 'f');
    WriteFileText(package, Package("body", items + PackageItem("file", path, 16, 4)));
    return path;
  };
  deep(room + 1);
  const size_t logged = LogText().size();
  EXPECT_EQ(DB_STS_FAIL, list->Import(package.c_str(), true, nullptr));
  EXPECT_EQ(1u, testsupport::CountOf(LogText().substr(logged), " VE ")) << LogText().substr(logged);
  SameTree(m_dir / "before", m_user);
  const std::string path = deep(room);
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(package.c_str(), true, nullptr));
  EXPECT_EQ("body", ReadFileText(m_user + "/" + path));
  const std::string exported = m_dir / "exported.pkg";
  ASSERT_EQ(DB_STS_SUCCESS, list->Export(exported.c_str(), nullptr, 0));
  EXPECT_NE(std::string::npos, Read(exported).find("file " + path + " 4 "));
}

// Only the process's own user's profiles are imported.
TEST_F(ProfilePackage, AnotherUsersNameIsRefused) {
  CDbProfileListImpl* list = LoadList();
  const std::string package = m_dir / "p.pkg";
  ASSERT_EQ(DB_STS_SUCCESS, list->Export(package.c_str(), nullptr, 0));
  EXPECT_EQ(DB_STS_BADVALUE, list->Import(package.c_str(), true, "nosuchuser-of-this-test"));
  std::string own;
  ASSERT_EQ(0, RunProgram({"id", "-un"}, &own));
  while (!own.empty() && own.back() == '\n') own.pop_back();
  EXPECT_EQ(DB_STS_SUCCESS, list->Import(package.c_str(), true, own.c_str()));
}

// A failed export leaves no package behind, and an older file of that name
// as it was.
TEST_F(ProfilePackage, AFailedExportLeavesAnOlderPackageAlone) {
  CDbProfileListImpl* list = LoadList();
  testsupport::MakeFolderOfLength(m_user + "/long", 600);
  const std::string package = m_dir / "old.pkg";
  WriteFileText(package, "an older package");
  EXPECT_EQ(DB_STS_FAIL, list->Export(package.c_str(), nullptr, 0));
  EXPECT_EQ("an older package", ReadFileText(package));
  const std::string fresh = m_dir / "fresh.pkg";
  EXPECT_EQ(DB_STS_FAIL, list->Export(fresh.c_str(), nullptr, 0));
  EXPECT_FALSE(FileExists(fresh));
  std::string listing;
  RunProgram({"ls", "-A", m_dir.path()}, &listing);
  EXPECT_EQ(std::string::npos, listing.find(".profilepackage")) << listing;
  EXPECT_EQ(DB_STS_FAIL, list->Export((m_dir / "missing/p.pkg").c_str(), nullptr, 0));
}

// The footer is read into memory only when it is no longer than the 1 MiB
// builder the export writes it with: a footer of exactly that size imports,
// one byte more is refused before anything is read or unpacked.
TEST_F(ProfilePackage, AFooterLongerThanTheExportsBuilderIsRefused) {
  CDbProfileListImpl* list = LoadList();
  WriteFileText(m_user + "/kept.profile", ProfileText("Kept", "k", ""));
  const std::string package = m_dir / "long.pkg";
  const size_t limit = 0x100000;
  const std::string head = "<packagelist>\n" + PackageItem("directory", "made");
  const std::string tail = "</packagelist>\n" + std::string(1, '\0');
  m_log->SetDebugLevel(1);  // the refusal is a debug message
  struct Row {
    size_t footer;  // bytes from the start tag to the end of the file
    EDBSTS edbsts;
  } rows[] = {{limit, DB_STS_SUCCESS}, {limit + 1, DB_STS_FAIL}};
  for (const Row& row : rows) {
    WriteFileText(package, kCookie + head + std::string(row.footer - head.size() - tail.size(), '\n') + tail);
    const size_t refusals = testsupport::CountOf(LogText(), "Failed to load the footer...");
    EXPECT_EQ(row.edbsts, list->Import(package.c_str(), false, nullptr)) << row.footer;
    EXPECT_EQ(row.edbsts == DB_STS_SUCCESS, FileExists(m_user + "/made")) << row.footer;
    EXPECT_EQ(row.edbsts != DB_STS_SUCCESS, FileExists(m_user + "/kept.profile")) << row.footer;
    EXPECT_EQ(row.edbsts != DB_STS_SUCCESS ? refusals + 1 : refusals,
              testsupport::CountOf(LogText(), "Failed to load the footer..."))
        << row.footer;
    EXPECT_FALSE(FileExists(Staging()));
    if (row.edbsts != DB_STS_SUCCESS) continue;
    rmdir((m_user + "/made").c_str());
    WriteFileText(m_user + "/kept.profile", ProfileText("Kept", "k", ""));
  }
}

// A sparse package of 400 MB whose only start tag follows the cookie: the
// import fails, and the child process that runs it grows its resident
// memory by far less than the package's size (its peak read from wait4).
TEST_F(ProfilePackage, AHugeFooterIsRefusedWithoutBeingRead) {
  CDbProfileListImpl* list = LoadList();
  const std::string package = m_dir / "p.pkg";
  WriteFileText(package, std::string(kCookie) + "<packagelist>");
  ASSERT_EQ(0, truncate(package.c_str(), 400L * 1024 * 1024));
  int pipes[2];
  ASSERT_EQ(0, pipe(pipes));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's resident size before the import, in kB as ru_maxrss is.
    long start = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    long pages = 0;
    if (statm && fscanf(statm, "%*s %ld", &pages) == 1) start = pages * (sysconf(_SC_PAGESIZE) / 1024);
    if (statm) fclose(statm);
    const EDBSTS sts = list->Import(package.c_str(), false, nullptr);
    ssize_t written = write(pipes[1], &start, sizeof start);
    _exit(written == (ssize_t)sizeof start && sts == DB_STS_FAIL ? 0 : 1);
  }
  close(pipes[1]);
  long start = 0;
  const ssize_t got = read(pipes[0], &start, sizeof start);
  close(pipes[0]);
  int status = 0;
  struct rusage usage = {};
  ASSERT_EQ(child, wait4(child, &status, 0, &usage));
  ASSERT_EQ((ssize_t)sizeof start, got);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the import did not fail";
  const long grown = usage.ru_maxrss - start;
  EXPECT_LT(grown, 64L * 1024) << "peak " << usage.ru_maxrss << " kB, at the start " << start << " kB";
  EXPECT_FALSE(FileExists(Staging()));
}

// Temporaries of our writers never travel: the export passes over them in
// every folder, a live writer's (held, here by this process) as a dead
// one's, which the export's sweep removes first; an import passes over
// those a package carries.
TEST_F(ProfilePackage, TemporariesOfWritersAreNeitherPackedNorUnpacked) {
  MakeTree();
  mkdir((m_user + "/stamps").c_str(), 0755);
  std::vector<int> held;
  for (const char* folder : {"", "/graphics", "/stamps"}) {
    std::string live = m_user + folder + "/" OS_FILE_TEMPORARY_PREFIX "XXXXXX";
    const int fd = OsFileMakeHeldTemporary(&live[0], 0);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(OsFileWriteAll(fd, "live", 4));
    held.push_back(fd);
    WriteFileText(m_user + folder + "/" OS_FILE_TEMPORARY_PREFIX "DEADXX", "dead");
  }
  CDbProfileListImpl* list = LoadList();
  WriteFileText(m_user + "/" OS_FILE_TEMPORARY_PREFIX "LATERX", "dead after the load");
  const std::string package = m_dir / "tree.pkg";
  ASSERT_EQ(DB_STS_SUCCESS, list->Export(package.c_str(), nullptr, 0));
  const std::string listing = Read(package);
  EXPECT_EQ(std::string::npos, listing.find(OS_FILE_TEMPORARY_PREFIX)) << listing;
  EXPECT_NE(std::string::npos, listing.find("file a.profile "));
  EXPECT_FALSE(FileExists(m_user + "/" OS_FILE_TEMPORARY_PREFIX "LATERX")) << "the export swept nothing";
  std::string left;
  RunProgram({"find", m_user, "-name", OS_FILE_TEMPORARY_PREFIX "*"}, &left);
  EXPECT_EQ(3, (int)testsupport::CountOf(left, "\n")) << left;
  for (int fd : held) close(fd);

  const std::string crafted = m_dir / "crafted.pkg";
  WriteFileText(crafted, Package("bodyevil", PackageItem("file", "kept.txt", 16, 4) +
                                                 PackageItem("file", OS_FILE_TEMPORARY_PREFIX "ABCDEF", 20, 4)));
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(crafted.c_str(), true, nullptr));
  EXPECT_EQ("body", ReadFileText(m_user + "/kept.txt"));
  EXPECT_FALSE(FileExists(m_user + "/" OS_FILE_TEMPORARY_PREFIX "ABCDEF"));
}

}  // namespace
