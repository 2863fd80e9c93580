// The log package: listing with its filter, writing with progress and
// cancel, files that cannot be read, and the sources deleted after
// packaging.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/os/test_cosfile_package_support.h"

using packagetest::MakeDir;
using packagetest::Names;
using packagetest::RawEntry;
using packagetest::ReadEntries;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

namespace {

// Record reaches this through the progress record's pvArgument, which carries the pointer given to
// PackageBegin.
struct CallbackLog {
  int iCalls = 0;
  int iCancelAt = 0;  // the call that answers 8; 0 never
  std::vector<std::string> paths;
  OsFilePackageProgress last = {};
};

EOSSTS Record(OsFilePackageProgress* a_pprogress) {
  CallbackLog* log = static_cast<CallbackLog*>(a_pprogress->pvArgument);
  ++log->iCalls;
  log->last = *a_pprogress;
  // Several calls in a row for the same path add it once, so paths holds the order of items and
  // not the number of calls.
  if (log->paths.empty() || log->paths.back() != a_pprogress->szPath) log->paths.push_back(a_pprogress->szPath);
  // iCalls is already 1 on the first call, so an iCancelAt of 0 matches no call, while 3 cancels
  // on the third.
  return log->iCalls == log->iCancelAt ? OS_STS_CANCELLED : OS_STS_SUCCESS;
}

// A test goes through Begin, Add and Create in that order, all on the one m_details record, which
// carries the list between the calls.
class LogPackageTest : public packagetest::PackageFixture {
 protected:
  void TearDown() override {
    // Ends the list even when an ASSERT left the test early. A test that did not use m_details
    // arrives here with the zeroed record, so PackageEnd must accept one that was not begun.
    m_file.PackageEnd(&m_details);
    PackageFixture::TearDown();
  }

  EOSSTS Begin(bool a_blImages = false, bool a_blCallback = false) {
    // PackageBegin refuses a record whose size field is too small, so it is filled in first.
    m_details.u64Size = sizeof m_details;
    return m_file.PackageBegin(&m_details, a_blImages, a_blCallback ? Record : nullptr, &m_callback);
  }
  EOSSTS Add(const std::string& a_source, const char* a_szFolder = nullptr, bool a_blDelete = false) {
    return m_file.PackageAdd(&m_details, a_source.c_str(), a_szFolder, true, a_blDelete);
  }
  EOSSTS Create(const std::string& a_package, bool a_blReplace = false) {
    return m_file.PackageCreate(&m_details, a_package.c_str(), a_blReplace);
  }
  std::vector<std::string> Listed(const std::string& a_package) {
    std::vector<std::string> names = Names(ReadEntries(a_package));
    // Sorted because the order in which a folder's entries are read is not fixed; duplicates stay,
    // so a folder listed twice still shows twice.
    std::sort(names.begin(), names.end());
    return names;
  }

  COsFile m_file;
  OsFilePackageDetails m_details = {};
  // PackageBegin is given this member's address, so a test resets it by assignment, which keeps
  // the pointer valid.
  CallbackLog m_callback;
};

}  // namespace

TEST_F(LogPackageTest, BeginWantsAWholeRecord) {
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, m_file.PackageBegin(nullptr, false, nullptr, nullptr));
  // One byte short of the 32 that the record takes: 8 for the size, 16 for the two reserved values
  // and 8 for the pointer. The sevens let the test see that a successful begin clears the reserved
  // values.
  OsFilePackageDetails details = {31, {7, 7}, nullptr};
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, m_file.PackageBegin(&details, false, nullptr, nullptr));
  // The refused begin left no state in the record, so adding to it is refused too.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, m_file.PackageAdd(&details, Path("x").c_str(), nullptr, true, false));
  details.u64Size = 32;
  ASSERT_EQ(OS_STS_SUCCESS, m_file.PackageBegin(&details, false, nullptr, nullptr));
  EXPECT_EQ(0u, details.au64Reserved[0]);
  EXPECT_NE(nullptr, details.pvState);
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, m_file.PackageAdd(&details, "", nullptr, true, false));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, m_file.PackageCreate(&details, "", false));
  m_file.PackageEnd(&details);
  EXPECT_EQ(nullptr, details.pvState);
  m_file.PackageEnd(nullptr);
}

// Each folder is listed before and after its content, under the names
// the walk gives; a destination folder is listed first, made up.
TEST_F(LogPackageTest, FoldersAreListedAroundTheirContent) {
  MakeDir(Path("F"));
  MakeDir(Path("F/sub"));
  WriteFileText(Path("F/sub/b.txt"), "bee");
  ASSERT_EQ(OS_STS_SUCCESS, Begin());
  ASSERT_EQ(OS_STS_SUCCESS, Add(Path("F")));
  ASSERT_EQ(OS_STS_SUCCESS, Add(Path("F"), "D"));
  ASSERT_EQ(OS_STS_SUCCESS, Create(Path("logs.pkg")));
  std::vector<RawEntry> entries = ReadEntries(Path("logs.pkg"));
  // The added folder F comes once, before its content, while F/sub comes on both sides of b.txt.
  // The second add puts the same walk under D, which has no folder on disk.
  std::vector<std::string> expected = {"F", "F/sub", "F/sub/b.txt", "F/sub", "D", "D/F", "D/F/sub", "D/F/sub/b.txt",
                                       "D/F/sub"};
  EXPECT_EQ(expected, Names(entries));
  EXPECT_EQ(0u, packagetest::GetLe(ReadFileText(Path("logs.pkg")), 16, 8));
  for (const RawEntry& e : entries) EXPECT_EQ(e.type == 1 ? 0u : e.data.size(), e.size) << e.name;

  ASSERT_EQ(OS_STS_SUCCESS, m_file.Unpackage(Path("dest").c_str(), Path("logs.pkg").c_str(), false, nullptr, false));
  EXPECT_EQ("bee", ReadFileText(Path("dest/F/sub/b.txt")));
  EXPECT_EQ("bee", ReadFileText(Path("dest/D/F/sub/b.txt")));
}

TEST_F(LogPackageTest, FilterLeavesOutWhatIsNoLog) {
  MakeDir(Path("L"));
  MakeDir(Path("L/zibro"));
  MakeDir(Path("L/zibro/tmp"));
  MakeDir(Path("L/profiles"));
  MakeDir(Path("L/profiles/more stamps"));
  // Each file holds its own name, so none is empty. Only kept.log and profiles/p.jpg should pass:
  // the image is kept under profiles but photo.JPG beside it is not, and folders whose files were
  // all left out are still listed.
  for (const char* name : {"L/Thumbs.db", "L/desktop.ini", "L/a.nolog.txt", "L/x.socket", "L/zibro/tmp/t.log",
                           "L/photo.JPG", "L/profiles/p.jpg", "L/profiles/more stamps/s.txt", "L/kept.log"})
    WriteFileText(Path(name), name);
  ASSERT_EQ(OS_STS_SUCCESS, Begin());
  ASSERT_EQ(OS_STS_SUCCESS, Add(Path("L")));
  ASSERT_EQ(OS_STS_SUCCESS, Create(Path("a.pkg")));
  std::vector<std::string> listed = Listed(Path("a.pkg"));
  std::vector<std::string> expected = {"L",          "L/kept.log",          "L/profiles",    "L/profiles",
                                       "L/profiles/more stamps", "L/profiles/more stamps", "L/profiles/p.jpg",
                                       "L/zibro",    "L/zibro",             "L/zibro/tmp",   "L/zibro/tmp"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, listed);

  // With images included the photo goes too.
  m_file.PackageEnd(&m_details);
  // The first list was ended, so b.pkg comes from a new walk with images allowed.
  ASSERT_EQ(OS_STS_SUCCESS, Begin(true));
  ASSERT_EQ(OS_STS_SUCCESS, Add(Path("L")));
  ASSERT_EQ(OS_STS_SUCCESS, Create(Path("b.pkg")));
  listed = Listed(Path("b.pkg"));
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "L/photo.JPG"));
}

// A listed file gone by the time the package is written is packaged as the
// proxy text with the status of its open; no temporary file stays behind.
TEST_F(LogPackageTest, UnreadableFileBecomesTheProxyText) {
  MakeDir(Path("L"));
  WriteFileText(Path("L/gone.log"), "soon gone");
  WriteFileText(Path("L/here.log"), "here");
  ASSERT_EQ(OS_STS_SUCCESS, Begin());
  ASSERT_EQ(OS_STS_SUCCESS, Add(Path("L")));
  // The file goes between the listing and the writing, so PackageCreate first meets the failure
  // when it opens the source.
  ASSERT_EQ(0, unlink(Path("L/gone.log").c_str()));
  ASSERT_EQ(OS_STS_SUCCESS, Create(Path("p.pkg")));
  ASSERT_EQ(OS_STS_SUCCESS, m_file.Unpackage(Path("dest").c_str(), Path("p.pkg").c_str(), false, nullptr, false));
  EXPECT_EQ("Unable to package file: eossts=0x101\r\n", ReadFileText(Path("dest/L/gone.log")));
  EXPECT_EQ("here", ReadFileText(Path("dest/L/here.log")));
  std::string leftover;
  // With -mindepth 1 find leaves out the folder itself, so empty output means that nothing is left
  // in it.
  RunProgram({"find", m_logs, "-mindepth", "1"}, &leftover);
  EXPECT_EQ("", leftover);
}

TEST_F(LogPackageTest, ExistingPackageNeedsReplace) {
  WriteFileText(Path("one.txt"), "1");
  WriteFileText(Path("p.pkg"), "older");
  ASSERT_EQ(OS_STS_SUCCESS, Begin());
  ASSERT_EQ(OS_STS_SUCCESS, Add(Path("one.txt")));
  EXPECT_EQ(OS_STS_ALREADY_EXISTS, Create(Path("p.pkg")));
  EXPECT_EQ("older", ReadFileText(Path("p.pkg")));
  // The refused attempt did not use up the list: the same one is written now without adding the
  // file again.
  ASSERT_EQ(OS_STS_SUCCESS, Create(Path("p.pkg"), true));
  EXPECT_EQ(std::vector<std::string>{"./one.txt"}, Names(ReadEntries(Path("p.pkg"))));
}

// Progress runs up to the listed totals; a cancel leaves no package and
// keeps the sources marked for deletion, which go once a package is made.
TEST_F(LogPackageTest, ProgressCancelAndDeletedSources) {
  MakeDir(Path("L"));
  // Large enough to be told apart from the 5 bytes of small.txt in the totals, and read back whole
  // after unpacking at the end.
  WriteFileText(Path("L/big.log"), std::string(200000, 'g'));
  WriteFileText(Path("L/small.txt"), "small");
  ASSERT_EQ(OS_STS_SUCCESS, Begin(false, true));
  ASSERT_EQ(OS_STS_SUCCESS, Add(Path("L"), nullptr, true));
  m_callback.iCancelAt = 3;
  EXPECT_EQ(OS_STS_CANCELLED, Create(Path("c.pkg")));
  EXPECT_FALSE(FileExists(Path("c.pkg")));
  EXPECT_TRUE(FileExists(Path("L/big.log")));
  EXPECT_TRUE(FileExists(Path("L/small.txt")));

  // Clears the counts and also iCancelAt, so the second attempt runs through. The list from the
  // one Add is still there and needs no new walk.
  m_callback = CallbackLog();
  ASSERT_EQ(OS_STS_SUCCESS, Create(Path("c.pkg")));
  // L once (the folder added is listed before its content only), and its
  // two files.
  EXPECT_EQ(3u, m_callback.last.u32ItemsToDo);
  // 200,000 bytes of big.log and 5 of small.txt; the folder adds an item but no bytes.
  EXPECT_EQ(200005u, m_callback.last.u64BytesToDo);
  EXPECT_EQ(m_callback.last.u32ItemsToDo, m_callback.last.u32ItemsDone);
  EXPECT_EQ(m_callback.last.u64BytesToDo, m_callback.last.u64BytesDone);
  EXPECT_EQ(560u, m_callback.last.u32Size);
  EXPECT_NE(m_callback.paths.end(), std::find(m_callback.paths.begin(), m_callback.paths.end(), Path("L/big.log")));
  EXPECT_FALSE(FileExists(Path("L/big.log")));
  EXPECT_FALSE(FileExists(Path("L/small.txt")));
  // The delete mark takes the packaged files but leaves their folder.
  EXPECT_TRUE(FileExists(Path("L")));
  ASSERT_EQ(OS_STS_SUCCESS, m_file.Unpackage(Path("dest").c_str(), Path("c.pkg").c_str(), false, nullptr, false));
  EXPECT_EQ(std::string(200000, 'g'), ReadFileText(Path("dest/L/big.log")));
}

// 100 blocks of 2,048 items: a folder of 2,047 files lists 2,048 items.
// Folders nest 31 deep below the added one; the 32nd overflows.
TEST_F(LogPackageTest, FoldersNestThirtyOneDeep) {
  std::string path = Path("deep");
  MakeDir(path);
  // Level 32 is one too many. The file sits at level 31, the deepest that must still be packaged
  // once the level below is gone.
  for (int level = 1; level <= 32; ++level) {
    path += "/d";
    MakeDir(path);
    if (level == 31) WriteFileText(path + "/bottom.log", "31");
  }
  ASSERT_EQ(OS_STS_SUCCESS, Begin());
  EXPECT_NE(OS_STS_SUCCESS, Add(Path("deep")));
  // Cutting the last two characters, "/d", turns the level 32 path into its parent at level 31,
  // the folder named in the message.
  EXPECT_TRUE(Logged("Directory depth overflow...<" + path.substr(0, path.size() - 2) + "/*> 32"));
  m_file.PackageEnd(&m_details);
  // rmdir takes only the empty deepest folder, which leaves exactly 31 levels for the second
  // attempt.
  ASSERT_EQ(0, rmdir(path.c_str()));
  ASSERT_EQ(OS_STS_SUCCESS, Begin());
  ASSERT_EQ(OS_STS_SUCCESS, Add(Path("deep")));
  ASSERT_EQ(OS_STS_SUCCESS, Create(Path("deep.pkg")));
  std::vector<std::string> names = Listed(Path("deep.pkg"));
  std::string bottom = "deep";
  for (int level = 1; level <= 31; ++level) bottom += "/d";
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), bottom + "/bottom.log"));
}

TEST_F(LogPackageTest, ListHoldsAtMostAHundredBlocks) {
  MakeDir(Path("many"));
  for (int i = 0; i < 2047; ++i) WriteFileText(Path("many/" + std::to_string(i)), "");
  m_log->SetDebugLevel(0);
  ASSERT_EQ(OS_STS_SUCCESS, Begin());
  // Each pass lists the made-up folder d and 2,047 files, 2,048 items or one full block, so 100
  // passes fill the list with 204,800 items.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(OS_STS_SUCCESS, m_file.PackageAdd(&m_details, Path("many/*").c_str(), "d", false, false)) << i;
  // A single further file is enough to need a block that the full list cannot give.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, Add(Path("many/0")));
  EXPECT_TRUE(Logged("NO MORE FILE BLOCKS"));
  EXPECT_TRUE(Logged("No room for the item"));
}
