// Package files: the split stream of one file, COsFile::Package and
// COsFile::Unpackage, read back by the library, by diff and by an
// independent Python reader; and hand-made packages that must be refused.
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "os/os_cosfile_impl.h"
#include "tests/os/test_cosfile_package_support.h"

using packagetest::MakeDir;
using packagetest::MakePackage;
using packagetest::Names;
using packagetest::RawEntry;
using packagetest::ReadEntries;
using packagetest::TinySplit;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

namespace {

// Gives two lower-case digits a byte, high half first, so 'Q' (0x51) becomes "51". The loop
// variable is unsigned char because a signed char of 0x80 or more would shift to a negative index
// into digits.
std::string Hex(const std::string& a_bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : a_bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The generator's output depends on the seed alone, so a failing run can be repeated with the same
// bytes. Each byte is the low eight bits of one 32-bit draw.
std::string RandomBytes(size_t a_size, unsigned a_seed) {
  std::mt19937 rng(a_seed);
  std::string out(a_size, '\0');
  for (auto& c : out) c = (char)rng();
  return out;
}

// Helpers around the library calls. They take full paths, so tests wrap names in Path() first, and
// each call uses a COsFile of its own, so no object state carries over from one packaging or
// extraction to the next.
class PackageTest : public packagetest::PackageFixture {
 protected:

  // A tree of text, binary, empty and nested files with an empty folder.
  void MakeTree(const std::string& a_root) {
    // Other tests depend on this exact content: PythonReaderAgrees counts the seven files made
    // here, and TreePackagedAndExtractedComparesEqual adds up their sizes. A file added, dropped
    // or resized here has to be followed there.
    MakeDir(a_root);
    MakeDir(a_root + "/sub");
    MakeDir(a_root + "/sub/deeper");
    MakeDir(a_root + "/empty");
    std::string text;
    // Fifty different lines repeated sixty times: repetitive text, for which the tree test expects
    // method 2.
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i % 50) + " of the trace log\n";
    WriteFileText(a_root + "/trace.log", text);
    WriteFileText(a_root + "/settings.ini", "[main]\nkey=value\n");
    WriteFileText(a_root + "/blob.bin", RandomBytes(70000, 3));
    WriteFileText(a_root + "/one", "1");
    WriteFileText(a_root + "/zero", "");
    WriteFileText(a_root + "/sub/same.dat", std::string(140000, 'e'));
    WriteFileText(a_root + "/sub/deeper/note.txt", "deep\n");
  }

  // Returns the library's status unchecked, since several tests expect a failure. With a_szRoot
  // set, the entries are placed below a folder of that name.
  EOSSTS Package(const std::string& a_package, const std::string& a_source, EOSFILEPACKAGE a_mode = OS_FILEPACKAGE_CREATE,
                 const char* a_szRoot = nullptr) {
    COsFile file;
    return file.Package(a_package.c_str(), a_source.c_str(), false, a_mode, true, OS_FILECOMPRESSION_AUTOMATIC,
                        nullptr, a_szRoot);
  }

  // a_keep leaves an existing first folder in place instead of replacing it; a_dump also writes
  // the listing to the log folder.
  EOSSTS Unpackage(const std::string& a_destination, const std::string& a_package, bool a_keep = false,
                   bool a_dump = false) {
    COsFile file;
    return file.Unpackage(a_destination.c_str(), a_package.c_str(), a_keep, nullptr, a_dump);
  }

  // The split stream of a file, written to a file of its own.
  std::string SplitOf(const std::string& a_source) {
    // Returns the path of the stream, not its bytes. The path is the same on each call, so a
    // second call writes over the first stream: read or use one before asking for the next.
    COsFile out;
    std::string stream = Path("stream.spl");
    EXPECT_EQ(OS_STS_SUCCESS, out.Open(stream.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_WRITE));
    unsigned long written = 0;
    EXPECT_EQ(OS_STS_SUCCESS, COsFileImpl::Compress(&out, &written, a_source.c_str(), OS_FILECOMPRESSION_AUTOMATIC,
                                                    nullptr, nullptr, nullptr));
    // Closed before it is read back, so the size compared with the count from Compress is that of
    // the finished file.
    out.Close();
    std::string data = ReadFileText(stream);
    EXPECT_EQ(data.size(), written);
    return stream;
  }

  // Reports the status of Decompress alone. The open is checked with EXPECT because the ASSERT
  // macros return without a value, which a function returning a status cannot do. An a_limit of 0
  // sets no limit.
  EOSSTS FromSplit(const std::string& a_stream, const std::string& a_output, unsigned long a_limit = 0) {
    COsFile in;
    EXPECT_EQ(OS_STS_SUCCESS, in.Open(a_stream.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ));
    unsigned long written = 0;
    return COsFileImpl::Decompress(a_output.c_str(), &written, &in, a_limit, nullptr, nullptr);
  }

};

}  // namespace

// ---------------------------------------------------------------------------
// Split streams

TEST_F(PackageTest, TinyFilesAreStoredWhole) {
  WriteFileText(Path("zero"), "");
  std::string stream = ReadFileText(SplitOf(Path("zero")));
  // An empty file still gives a stream: 24 bytes of header, the piece size at offset 24, here 0,
  // and four bytes more.
  EXPECT_EQ(32u, stream.size());
  EXPECT_EQ(0u, packagetest::GetLe(stream, 24, 4));

  WriteFileText(Path("one"), "Q");
  std::string spl = SplitOf(Path("one"));
  // Ties the test's own TinySplit to what the library writes. The hand-made packages further down
  // are built from it, so their refusals come from the damage put in and not from a malformed
  // stream.
  EXPECT_EQ(TinySplit('Q'), ReadFileText(spl));
  ASSERT_EQ(OS_STS_SUCCESS, FromSplit(spl, Path("back")));
  EXPECT_EQ("Q", ReadFileText(Path("back")));
}

// 32 MiB is one piece; one byte more makes a second piece holding one
// block of one byte.
TEST_F(PackageTest, FilesPastOnePieceSplit) {
  // 32 * 1024 * 1024 + 1 bytes. All are zero except two: one mark inside the first piece, and the
  // last byte, which is the whole of the second piece, so a lost or misplaced piece shows in the
  // comparison.
  std::string big(33554433, '\0');
  big[12345] = 'x';
  big.back() = 'y';
  WriteFileText(Path("big"), big);
  std::string spl = SplitOf(Path("big"));
  std::string stream = ReadFileText(spl);
  EXPECT_EQ(33554432u, packagetest::GetLe(stream, 24, 4));
  // Each piece is preceded by its coded length in four bytes. The first length is at 28 and its
  // data starts at 32, so the second length is found at 32 + first.
  size_t first = packagetest::GetLe(stream, 28, 4);
  size_t second = 28 + 4 + first;
  // Stops here if the second length would lie outside the stream; the reads below rely on it.
  ASSERT_LT(second + 4, stream.size());
  // The second piece ends exactly at the end of the stream: no third piece and no trailing bytes.
  EXPECT_EQ(stream.size(), second + 4 + packagetest::GetLe(stream, second, 4));
  EXPECT_EQ(1u, packagetest::GetLe(stream, second + 4 + 16, 8));  // the piece's length
  ASSERT_EQ(OS_STS_SUCCESS, FromSplit(spl, Path("back")));
  // Compared inside EXPECT_TRUE, as EXPECT_EQ would print both 32 MiB strings on a failure.
  EXPECT_TRUE(ReadFileText(Path("back")) == big);
}

// A whole piece of runs of three bytes codes a third larger than itself:
// the writer has the room, and the reader takes such a piece back.
TEST_F(PackageTest, PieceThatGrowsRoundTrips) {
  std::string triples(33554432, '\0');
  // Gives 0 0 0 1 1 1 2 2 2 and so on, starting again after 251 values, or 753 bytes. Neighbouring
  // runs always differ, so no run is longer than three.
  for (size_t i = 0; i < triples.size(); ++i) triples[i] = (char)(i / 3 % 251);
  WriteFileText(Path("triples"), triples);
  std::string spl = SplitOf(Path("triples"));
  // The bound is a quarter above the piece, 41943040 bytes. Growth by a third gives about 44.7
  // million, so the check has room to spare and still proves that the piece grew.
  EXPECT_GT(packagetest::GetLe(ReadFileText(spl), 28, 4), 33554432u + 33554432u / 4);
  ASSERT_EQ(OS_STS_SUCCESS, FromSplit(spl, Path("back")));
  EXPECT_TRUE(ReadFileText(Path("back")) == triples);
}

TEST_F(PackageTest, DamagedSplitStreamsLeaveNoOutput) {
  WriteFileText(Path("text.txt"), std::string(5000, 'a') + "tail");
  std::string good = ReadFileText(SplitOf(Path("text.txt")));
  // Each case changes one thing in a good stream. The tag fills the first eight bytes, the piece
  // size is at 24 and the first coded length at 28; ff ff ff 7f is 2147483647 in little-endian
  // order. The limit is one byte less than the stream's own length.
  struct {
    const char* name;
    std::string stream;
    unsigned long limit;
  } cases[] = {
      {"bad tag", "VSQSPLXX" + good.substr(8), 0},
      {"cut", good.substr(0, good.size() - 5), 0},
      {"over its limit", good, (unsigned long)good.size() - 1},
      {"huge piece size", good.substr(0, 24) + std::string("\xff\xff\xff\x7f", 4) + good.substr(28), 0},
      {"piece longer than the buffer", good.substr(0, 28) + std::string("\xff\xff\xff\x7f", 4) + good.substr(32), 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(Path("damaged"), c.stream);
    EXPECT_NE(OS_STS_SUCCESS, FromSplit(Path("damaged"), Path("out"), c.limit));
    // A failed Decompress must leave no partial file. This also means that each case starts
    // without an "out" from the one before.
    EXPECT_FALSE(FileExists(Path("out")));
  }
  // The undamaged stream passes with a limit equal to its length, so the limit is inclusive and
  // counts bytes of the stream. It has to run last, because it leaves the "out" that the loop
  // expects to be absent.
  WriteFileText(Path("whole"), good);
  EXPECT_EQ(OS_STS_SUCCESS, FromSplit(Path("whole"), Path("out"), good.size()));
}

// ---------------------------------------------------------------------------
// Package and Unpackage

TEST_F(PackageTest, TreePackagedAndExtractedComparesEqual) {
  MakeTree(Path("tree"));
  ASSERT_EQ(OS_STS_SUCCESS, Package(Path("out.pkg"), Path("tree")));
  ASSERT_EQ(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("out.pkg")));
  std::string diff;
  // diff -r also reports names found on one side only, so the empty folder and the empty file are
  // covered as well as the contents.
  EXPECT_EQ(0, RunProgram({"diff", "-r", Path("tree"), Path("dest/tree")}, &diff)) << diff;

  // Text went through the transform, the rest through the run-length code;
  // the header counts the original bytes.
  std::vector<RawEntry> entries = ReadEntries(Path("out.pkg"));
  ASSERT_FALSE(entries.empty());
  // A folder has one entry where the walk enters it and another where it leaves, so the source
  // folder is both first and last.
  EXPECT_EQ("tree", entries.front().name);
  EXPECT_EQ("tree", entries.back().name);
  std::string package = ReadFileText(Path("out.pkg"));
  // blob.bin, one, same.dat, note.txt and settings.ini, then the trace log; the file named zero
  // adds nothing. The header keeps this sum in eight bytes at offset 16.
  unsigned long long total = 70000 + 1 + 140000 + 5 + 17 + ReadFileText(Path("tree/trace.log")).size();
  EXPECT_EQ(total, packagetest::GetLe(package, 16, 8));
  for (const RawEntry& e : entries) {
    // The first piece starts at 28 + 4 = 32 in the entry's data and its method is 24 bytes further
    // on, at 56 to 59. Entries of 60 bytes or fewer are not read, and folders and the empty file
    // count as method 0.
    unsigned long long method = e.size > 60 ? packagetest::GetLe(e.data, 28 + 4 + 24, 4) : 0;
    if (e.name == "tree/trace.log") {
      EXPECT_EQ(2u, method);
    } else if (e.name == "tree/blob.bin") {
      EXPECT_EQ(3u, method);
    } else if (e.name == "tree/zero") {
      // Inside a package an empty file has no data at all, unlike the 32-byte stream Compress
      // writes for it on its own.
      EXPECT_EQ(0u, e.size);
    }
  }
}

// A reader written apart from the library, in Python, finds the same names,
// sizes and bytes.
TEST_F(PackageTest, PythonReaderAgrees) {
  MakeTree(Path("tree"));
  ASSERT_EQ(OS_STS_SUCCESS, Package(Path("out.pkg"), Path("tree")));
  std::string out;
  ASSERT_EQ(0, RunProgram({"python3", DRV_SOURCE_DIR "/tests/os/package_reader.py", Path("out.pkg")}, &out));
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  // A result of 0 means that the line starts with this text; what follows on the line is not
  // checked.
  EXPECT_EQ(0u, line.find("VSQPKG01\t24\t304\t"));
  std::vector<RawEntry> entries = ReadEntries(Path("out.pkg"));
  size_t files = 0;
  for (const RawEntry& e : entries) {
    // The script's lines are taken in step with the entries of the C++ reader. Too few lines stop
    // the test here, and the getline after the loop catches one too many.
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream fields(line);
    std::string type, name, size, content;
    std::getline(fields, type, '\t');
    std::getline(fields, name, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, content, '\t');
    EXPECT_EQ(std::to_string(e.type), type);
    EXPECT_EQ(e.name, name);
    EXPECT_EQ(std::to_string(e.size), size);
    if (e.type == 2) {
      ++files;
      // Entry names begin with "tree", the folder's name below the test folder, so Path(name) is
      // the original file. EXPECT_TRUE keeps a failure from printing the digits, 280000 of them
      // for same.dat.
      EXPECT_TRUE(Hex(ReadFileText(Path(name))) == content) << name;
    }
  }
  EXPECT_EQ(7u, files);
  EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(PackageTest, EntriesFollowTheWalk) {
  MakeDir(Path("folder"));
  MakeDir(Path("folder/sub"));
  WriteFileText(Path("folder/sub/a.txt"), "a");
  ASSERT_EQ(OS_STS_SUCCESS, Package(Path("r.pkg"), Path("folder"), OS_FILEPACKAGE_CREATE, "R"));
  // The root name given to Package appears once, at the start. Unlike the walked folders it gets
  // no second entry at the end.
  std::vector<std::string> expected = {"R", "R/folder", "R/folder/sub", "R/folder/sub/a.txt", "R/folder/sub",
                                       "R/folder"};
  EXPECT_EQ(expected, Names(ReadEntries(Path("r.pkg"))));

  // Appending a second folder below the package's first folder.
  MakeDir(Path("more"));
  WriteFileText(Path("more/b.txt"), "bb");
  ASSERT_EQ(OS_STS_SUCCESS, Package(Path("r.pkg"), Path("more"), OS_FILEPACKAGE_APPEND_EXTRA));
  std::vector<RawEntry> entries = ReadEntries(Path("r.pkg"));
  std::vector<std::string> names = Names(entries);
  // Six entries from before, then the appended folder, its file and the folder again. No entry for
  // "R/extra" comes ahead of "R/extra/more", so the extraction below must make that parent by
  // itself.
  ASSERT_EQ(9u, names.size());
  EXPECT_EQ("R/extra/more", names[6]);
  EXPECT_EQ("R/extra/more/b.txt", names[7]);
  // The append also brings the header's total up to date: one byte of a.txt and two of b.txt.
  EXPECT_EQ(3u, packagetest::GetLe(ReadFileText(Path("r.pkg")), 16, 8));
  ASSERT_EQ(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("r.pkg"))) << LogText();
  EXPECT_EQ("bb", ReadFileText(Path("dest/R/extra/more/b.txt")));
  EXPECT_EQ("a", ReadFileText(Path("dest/R/folder/sub/a.txt")));
}

TEST_F(PackageTest, AppendingToWhatIsNoPackageLeavesItAlone) {
  WriteFileText(Path("x.txt"), "x");
  WriteFileText(Path("notes"), "these are my notes, not a package at all");
  EXPECT_NE(OS_STS_SUCCESS, Package(Path("notes"), Path("x.txt"), OS_FILEPACKAGE_APPEND));
  EXPECT_EQ("these are my notes, not a package at all", ReadFileText(Path("notes")));
  EXPECT_TRUE(Logged("Not a package file..."));

  // A package whose last entry runs past its end is damaged: left as it is.
  std::string damaged = MakePackage({{"a", 2, 3, TinySplit('a'), 1000}});
  WriteFileText(Path("damaged.pkg"), damaged);
  EXPECT_NE(OS_STS_SUCCESS, Package(Path("damaged.pkg"), Path("x.txt"), OS_FILEPACKAGE_APPEND));
  // Compared byte for byte, so a rewritten header or a cut tail would show even though the call
  // failed.
  EXPECT_EQ(damaged, ReadFileText(Path("damaged.pkg")));
}

TEST_F(PackageTest, TooDeepATreeFails) {
  std::string path = Path("deep");
  MakeDir(path);
  // With "deep" itself this makes 33 nested folders.
  for (int i = 0; i < 32; ++i) {
    path += "/d";
    MakeDir(path);
  }
  EXPECT_NE(OS_STS_SUCCESS, Package(Path("deep.pkg"), Path("deep")));
  EXPECT_TRUE(Logged("Directory depth overflow..."));
  // The failure comes in the middle of the walk, and the package begun for it must not stay
  // behind.
  EXPECT_FALSE(FileExists(Path("deep.pkg")));
}

TEST_F(PackageTest, DumpListsEveryEntry) {
  MakeDir(Path("f"));
  WriteFileText(Path("f/a.txt"), "hello");
  ASSERT_EQ(OS_STS_SUCCESS, Package(Path("d.pkg"), Path("f")));
  ASSERT_EQ(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("d.pkg"), false, true));
  std::string dump = ReadFileText(m_logs + "/ospackagedump.txt");
  std::vector<RawEntry> entries = ReadEntries(Path("d.pkg"));
  ASSERT_EQ(3u, entries.size());
  EXPECT_NE(std::string::npos, dump.find("Package: " + Path("d.pkg") + "\r\n"));
  EXPECT_NE(std::string::npos, dump.find(" au8Tag...................VSQPKG01\r\n"));
  EXPECT_NE(std::string::npos, dump.find(" u64TotalOriginalBytes....5\r\n"));
  // The dump counts entries from 1, and its offsets must be those the test's own reader found. The
  // folder f has two entries around its file, which makes three.
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_NE(std::string::npos, dump.find("Package Chunk (count=" + std::to_string(i + 1) +
                                           " offset=" + std::to_string(entries[i].offset) + ")\r\n"));
  EXPECT_NE(std::string::npos, dump.find(" szFilename...............f/a.txt\r\n"));
  EXPECT_NE(std::string::npos, dump.find(" u32OsFileType............1 (dir)\r\n"));
}

// The dump belongs in the log folder: without one it is refused before
// anything is extracted, never written anywhere else.
TEST_F(PackageTest, DumpWithoutALogFolderIsRefused) {
  MakeDir(Path("f"));
  WriteFileText(Path("f/a.txt"), "hello");
  ASSERT_EQ(OS_STS_SUCCESS, Package(Path("d.pkg"), Path("f")));
  // Changed only after the package is made, so the missing log folder can affect nothing but the
  // extractions.
  SetIdentity(OS_CFGTAG_LOGDIRECTORY, "");
  EXPECT_NE(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("d.pkg"), false, true));
  EXPECT_TRUE(Logged("Open failed...<ospackagedump.txt>"));
  EXPECT_FALSE(FileExists(Path("dest/f/a.txt")));
  ASSERT_EQ(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("d.pkg"), false, false)) << "no dump asked for";
  EXPECT_EQ("hello", ReadFileText(Path("dest/f/a.txt")));
}

TEST_F(PackageTest, FirstFolderIsReplacedUnlessKept) {
  MakeDir(Path("tree"));
  WriteFileText(Path("tree/new.txt"), "new");
  ASSERT_EQ(OS_STS_SUCCESS, Package(Path("t.pkg"), Path("tree")));
  MakeDir(Path("dest"));
  MakeDir(Path("dest/tree"));
  WriteFileText(Path("dest/tree/old.txt"), "old");
  WriteFileText(Path("dest/beside.txt"), "beside");
  // The keeping run has to come first: the replacing run removes old.txt, and after that there
  // would be nothing left to show that it had been kept. Only the package's first folder is
  // replaced, so beside.txt outlives both runs.
  ASSERT_EQ(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("t.pkg"), true));
  EXPECT_TRUE(FileExists(Path("dest/tree/old.txt")));
  ASSERT_EQ(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("t.pkg"), false));
  EXPECT_FALSE(FileExists(Path("dest/tree/old.txt")));
  EXPECT_EQ("new", ReadFileText(Path("dest/tree/new.txt")));
  EXPECT_EQ("beside", ReadFileText(Path("dest/beside.txt")));

  // A first folder named "." is the destination itself: never emptied.
  WriteFileText(Path("dot.pkg"), MakePackage({{".", 1, 3, ""}, {"./x", 2, 3, TinySplit('x')}}));
  // Uses the default, a_keep false, which is the mode that replaces the first folder.
  ASSERT_EQ(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("dot.pkg")));
  EXPECT_EQ("beside", ReadFileText(Path("dest/beside.txt")));
  EXPECT_EQ("x", ReadFileText(Path("dest/x")));
}

// Hand-made packages whose names or lengths would write outside the
// destination, or past the end of the file, fail and write nothing outside.
TEST_F(PackageTest, CraftedPackagesAreRefused) {
  // Sits beside the destinations, so "../outside/evil" taken literally from any of them would land
  // in here.
  MakeDir(Path("outside"));
  std::string inside = "in" + std::string(1, 'x');
  std::string absolute = Path("outside/abs");
  // A valid entry that serves as raw material: cut short for the truncated cases, and placed
  // behind the short stream so that a reader ignoring the entry's length of 30 would run on into
  // real bytes.
  std::string fine = packagetest::EncodeEntry({"ok", 2, 3, TinySplit('k')});
  struct {
    const char* name;
    std::string package;
  } cases[] = {
      {"dot-dot file", MakePackage({{"../outside/evil", 2, 3, TinySplit('e')}})},
      {"dot-dot folder", MakePackage({{"a/../../outside/dir", 1, 3, ""}})},
      {"backslash dot-dot", MakePackage({{"..\\outside\\evil", 2, 3, TinySplit('e')}})},
      {"absolute", MakePackage({{absolute, 2, 3, TinySplit('e')}})},
      {"absolute folder", MakePackage({{Path("outside/absdir"), 1, 3, ""}})},
      {"past the end", MakePackage({{"big", 2, 3, TinySplit('b'), 1ULL << 40}})},
      {"wrapping length", MakePackage({{"wrap", 2, 3, TinySplit('w'), ~0ULL - 100}})},
      {"stream longer than its entry", MakePackage({{"short", 2, 3, TinySplit('s').substr(0, 30), 30}}) + fine},
      {"truncated entry header", packagetest::PackageHeader() + fine.substr(0, 100)},
      {"truncated data", packagetest::PackageHeader() + fine.substr(0, fine.size() - 1)},
      {"not a package", "PKZIP..." + std::string(40, '\0')},
      {"empty file name", MakePackage({{"", 2, 3, TinySplit('e')}})},
  };
  // The two large lengths test different sums. 1 << 40 is simply beyond the end of the file, while
  // ~0 - 100 wraps when added to an offset: 200 plus it gives 99, which a plain comparison with
  // the file size would accept.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index names its destination, dest-0 for the first, so nothing left by one case
    // can change the result of the next.
    std::string dest = Path(std::string("dest-") + std::to_string(&c - cases));
    WriteFileText(Path("crafted.pkg"), c.package);
    EXPECT_NE(OS_STS_SUCCESS, Unpackage(dest, Path("crafted.pkg")));
    std::string listing;
    // -mindepth 1 leaves out the folder itself, so an empty listing means that nothing was created
    // in it.
    RunProgram({"find", Path("outside"), "-mindepth", "1"}, &listing);
    EXPECT_EQ("", listing);
    EXPECT_FALSE(FileExists(Path("evil")));
  }
}

TEST_F(PackageTest, LinksInTheDestinationAreNotFollowed) {
  MakeDir(Path("outside"));
  MakeDir(Path("dest"));
  // The name of the package's first folder is already taken by a link that leads out of the
  // destination.
  ASSERT_EQ(0, symlink(Path("outside").c_str(), Path("dest/tree").c_str()));
  WriteFileText(Path("outside/keep.txt"), "keep");
  WriteFileText(Path("t.pkg"), MakePackage({{"tree", 1, 3, ""}, {"tree/a", 2, 3, TinySplit('a')}}));
  EXPECT_NE(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("t.pkg"), true));
  // Without a_keep the first folder would be replaced, so this run also checks that nothing is
  // deleted through the link; keep.txt has to survive.
  EXPECT_NE(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("t.pkg"), false));
  EXPECT_FALSE(FileExists(Path("outside/a")));
  EXPECT_EQ("keep", ReadFileText(Path("outside/keep.txt")));

  // A file entry whose name is a link already there.
  ASSERT_EQ(0, symlink(Path("outside/keep.txt").c_str(), Path("dest/b").c_str()));
  WriteFileText(Path("b.pkg"), MakePackage({{"b", 2, 3, TinySplit('b')}}));
  EXPECT_NE(OS_STS_SUCCESS, Unpackage(Path("dest"), Path("b.pkg")));
  EXPECT_EQ("keep", ReadFileText(Path("outside/keep.txt")));
}

TEST_F(PackageTest, DestinationMustBeAFolder) {
  WriteFileText(Path("plain"), "p");
  WriteFileText(Path("p.pkg"), MakePackage({{"a", 2, 3, TinySplit('a')}}));
  EXPECT_NE(OS_STS_SUCCESS, Unpackage(Path("plain"), Path("p.pkg")));
  EXPECT_TRUE(Logged("Destination not a directory..."));
  // A destination that does not exist is created, while a plain file in its place is refused.
  EXPECT_EQ(OS_STS_SUCCESS, Unpackage(Path("made"), Path("p.pkg")));
  EXPECT_EQ("a", ReadFileText(Path("made/a")));
}
