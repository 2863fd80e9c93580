// Device packages: built from a script, read back field by field, unpacked
// and streamed; scripts with faults and crafted package files refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os/os_cosfile.h"
#include "pg/pg_cpackage.h"
#include "tests/support/platform_test.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// The untidiness is deliberate: one line ends in CR LF, a comment stands alone and another follows
// a value, blanks or a tab surround some names and equals signs, and some values are quoted. The
// values read back below must come out without any of it. The two pieces go to different
// destinations so that a stream for one can be told from a stream for the other.
const char kScript[] =
    "; a firmware package\r\n"
    "[PACKAGE]\n"
    "MODEL=0\n"
    "TYPE=FIRMWARE\n"
    "DESCRIPTION=\"Main firmware\"\n"
    "VERSION=1.2.3\n"
    "\n"
    "[FILE]\n"
    "  NAME = a.bin\n"
    "\tDESTINATION=SCANNER\n"
    "TYPE=FIRMWARE\n"
    "DESCRIPTION=Piece A\n"
    "VERSION=7\n"
    "[FILE]\n"
    "NAME=b.bin\n"
    "DESTINATION = \"ZIBRO\" ; the image-processing component\n"
    "TYPE=GAMMA\n"
    "DESCRIPTION=Piece B\n"
    "VERSION=8\n";

// The fixture makes its packages with CPackage itself, so a test reads what Pack really wrote.
// Build leaves the sources, the script and the package in m_dir; Craft starts from such a package
// and alters its bytes before the test opens it.
class PackageTest : public testsupport::PlatformTest {
 protected:
  PackageTest() : PlatformTest({"pkgtest", "vsq.log", 1, nullptr, true, false}) {}

  // Numbers and enum values come back as text too, so callers compare with strings such as "100".
  // The buffer starts empty, so a failed Get returns an empty string besides recording the
  // failure. EXPECT is needed here because ASSERT cannot be used in a function that returns a
  // value.
  std::string Field(CPackage& a_package, EPGFIELD a_eField) {
    char buffer[256] = "";
    EXPECT_EQ(PG_STS_SUCCESS, a_package.Get(a_eField, buffer, 64)) << a_eField;
    return buffer;
  }
  // The status of this Get is not checked, as the text is also wanted after a failed open, when no
  // package is there. Call it before anything else on the same object, or the text may belong to a
  // later call.
  std::string Error(CPackage& a_package) {
    char buffer[256] = "";
    a_package.Get(PG_FIELD_ERROR, buffer, sizeof buffer);
    return buffer;
  }
  // Byte i is i * 3 + a_seed, cut to eight bits. As 3 shares no factor with 256, no value repeats
  // within 256 bytes, so a slice taken from the wrong place shows up. Piece(100, 1) starts 1, 4, 7
  // and holds a zero at i = 85 (256 wraps to 0), so it must be compared by length and not as a C
  // string.
  std::string Piece(int a_size, int a_seed) {
    std::string data(a_size, 0);
    for (int i = 0; i < a_size; ++i) data[i] = (char)(i * 3 + a_seed);
    return data;
  }
  // The script and its two pieces, packed; the package's path.
  std::string Build(CPackage& a_package) {
    WriteFileText(m_dir / "a.bin", Piece(100, 1));
    WriteFileText(m_dir / "b.bin", Piece(10, 2));
    WriteFileText(m_dir / "fw.script", kScript);
    // Both pieces are on disk before the script is packed, since Pack takes their bytes from the
    // script's folder. The error text in the message is fetched when the check fails and not
    // otherwise.
    EXPECT_EQ(PG_STS_SUCCESS, a_package.OpenScript((m_dir / "fw.script").c_str())) << Error(a_package);
    EXPECT_EQ(PG_STS_SUCCESS, a_package.Pack()) << Error(a_package);
    // Pack names the package after the script, fw, and takes the ending from the package's type:
    // rupgfw for FIRMWARE.
    return m_dir / "fw.rupgfw";
  }
  // A package file with its table changed by the caller.
  std::string Craft(const std::string& a_name, void (*a_change)(std::string*)) {
    // Each call packs afresh, so a change made for one case never carries over into the next.
    CPackage package;
    std::string bytes = ReadFileText(Build(package));
    a_change(&bytes);
    std::string path = m_dir / a_name;
    WriteFileText(path, bytes);
    return path;
  }
};

TEST_F(PackageTest, ScriptIsPackedAndReadBack) {
  CPackage package;
  std::string path = Build(package);
  std::string bytes = ReadFileText(path);
  // One format byte and a table of 32768 bytes come before the data, then the pieces follow with
  // nothing between them: 100 + 10 = 110.
  ASSERT_EQ(32769u + 110u, bytes.size());
  EXPECT_EQ(1, bytes[0]);

  // A second object reads the file, so the values checked come from the packed bytes and not from
  // what the first object kept in memory.
  CPackage reader;
  ASSERT_EQ(PG_STS_SUCCESS, reader.OpenPackage(path.c_str())) << Error(reader);
  EXPECT_EQ("0", Field(reader, PG_FIELD_PACKAGEMODEL));
  // Types and destinations are stored as their enum numbers: FIRMWARE reads back as 2, SCANNER as
  // 3, and further down ZIBRO as 1 and GAMMA as 8.
  EXPECT_EQ("2", Field(reader, PG_FIELD_PACKAGETYPE));
  EXPECT_EQ("Main firmware", Field(reader, PG_FIELD_PACKAGEDESCRIPTION)) << "quotes removed";
  EXPECT_EQ("1.2.3", Field(reader, PG_FIELD_PACKAGEVERSION));
  EXPECT_EQ("a.bin", Field(reader, PG_FIELD_NAME));
  EXPECT_EQ("100", Field(reader, PG_FIELD_SIZE));
  EXPECT_EQ("3", Field(reader, PG_FIELD_DESTINATION));
  EXPECT_EQ("2", Field(reader, PG_FIELD_TYPE));
  EXPECT_EQ("Piece A", Field(reader, PG_FIELD_DESCRIPTION));
  EXPECT_EQ("7", Field(reader, PG_FIELD_VERSION));
  std::string data(100, 0);
  ASSERT_EQ(PG_STS_SUCCESS, reader.Get(PG_FIELD_DATA, &data[0], 100));
  EXPECT_EQ(Piece(100, 1), data);
  char extra[16];
  ASSERT_EQ(PG_STS_SUCCESS, reader.Get(PG_FIELD_EXTRA, extra, sizeof extra));
  // The slice runs from 70 * 3 + 1 = 211 to the zero at byte 85, hence the explicit length of 16
  // when the string is made.
  EXPECT_EQ(Piece(100, 1).substr(70, 16), std::string(extra, 16)) << "model 0 keeps bytes 70 to 85";

  ASSERT_EQ(PG_STS_SUCCESS, reader.FileNext());
  EXPECT_EQ("b.bin", Field(reader, PG_FIELD_NAME));
  EXPECT_EQ("1", Field(reader, PG_FIELD_DESTINATION)) << "blanks, quotes and the comment went";
  EXPECT_EQ("8", Field(reader, PG_FIELD_TYPE));
  EXPECT_EQ(PG_STS_FAIL, reader.FileNext());
  EXPECT_EQ("No more Files", Error(reader));
  // Running off the end does not close the package: FileFirst goes back to the first piece.
  ASSERT_EQ(PG_STS_SUCCESS, reader.FileFirst());
  EXPECT_EQ("a.bin", Field(reader, PG_FIELD_NAME));
  EXPECT_EQ(PG_STS_SUCCESS, reader.Close());
  EXPECT_EQ(PG_STS_FAIL, reader.Get(PG_FIELD_NAME, extra, sizeof extra)) << "nothing open";
}

TEST_F(PackageTest, UnpackWritesEveryPieceBesideThePackage) {
  CPackage package;
  std::string bytes = ReadFileText(Build(package));
  std::string folder = m_dir / "out";
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::Create(folder.c_str()));
  // The package is copied to a folder of its own because m_dir already holds a.bin and b.bin from
  // Build; unpacked there, the checks would pass on the old files.
  WriteFileText(folder + "/copy.rupgfw", bytes);
  CPackage reader;
  ASSERT_EQ(PG_STS_SUCCESS, reader.OpenPackage((folder + "/copy.rupgfw").c_str()));
  // Moving to the second piece first shows that Unpack writes the pieces from the start, whatever
  // the current one is, and then puts the position back.
  ASSERT_EQ(PG_STS_SUCCESS, reader.FileNext());
  ASSERT_EQ(PG_STS_SUCCESS, reader.Unpack()) << Error(reader);
  EXPECT_EQ(Piece(100, 1), ReadFileText(folder + "/a.bin"));
  EXPECT_EQ(Piece(10, 2), ReadFileText(folder + "/b.bin"));
  EXPECT_EQ("b.bin", Field(reader, PG_FIELD_NAME)) << "the current file stays";
}

TEST_F(PackageTest, PacketsStreamOneDestination) {
  CPackage package;
  std::string path = Build(package);
  CPackage reader;
  ASSERT_EQ(PG_STS_SUCCESS, reader.OpenPackage(path.c_str()));
  char buffer[64];
  unsigned long got = 0;
  int percent = -1;
  // These start at values the first call must change, so a GetPacket that left them alone would
  // fail the checks.
  bool done = true;
  ASSERT_EQ(PG_STS_SUCCESS, reader.GetPacket(buffer, sizeof buffer, &got, &percent, &done, PG_DESTINATION_SCANNER));
  EXPECT_EQ(64u, got);
  // The percentage is of the destination's bytes, not the package's: 64 of 100 gives 64, where 64
  // of all 110 would give 58.
  EXPECT_EQ(64, percent);
  EXPECT_FALSE(done);
  std::string streamed(buffer, got);
  ASSERT_EQ(PG_STS_SUCCESS, reader.GetPacket(buffer, sizeof buffer, &got, &percent, &done, PG_DESTINATION_SCANNER));
  streamed.append(buffer, got);
  EXPECT_EQ(36u, got);
  EXPECT_EQ(100, percent);
  EXPECT_TRUE(done);
  EXPECT_EQ(Piece(100, 1), streamed);

  ASSERT_EQ(PG_STS_SUCCESS, reader.GetPacket(buffer, sizeof buffer, &got, &percent, &done, PG_DESTINATION_NONE));
  EXPECT_EQ(0u, got);
  EXPECT_EQ(100, percent) << "no file for that destination";

  ASSERT_EQ(PG_STS_SUCCESS, reader.GetPacket(buffer, 4, &got, &percent, &done, PG_DESTINATION_ZIBRO));
  EXPECT_EQ(Piece(10, 2).substr(0, 4), std::string(buffer, got));
  // A size of 0 ends the stream. Without it the next call would go on with bytes 4 to 7 (14, 17,
  // 20, 23) instead of starting again at 2, 5, 8, 11.
  EXPECT_EQ(PG_STS_SUCCESS, reader.GetPacket(buffer, 0, &got, &percent, &done, PG_DESTINATION_ZIBRO)) << "cancel";
  ASSERT_EQ(PG_STS_SUCCESS, reader.GetPacket(buffer, 4, &got, &percent, &done, PG_DESTINATION_ZIBRO));
  EXPECT_EQ(Piece(10, 2).substr(0, 4), std::string(buffer, got)) << "a fresh stream after the cancel";
  EXPECT_EQ(PG_STS_FAIL, reader.GetPacket(nullptr, 4, &got, &percent, &done, PG_DESTINATION_ZIBRO));
  EXPECT_EQ("Invalid parameters", Error(reader));
}

// The stream reads through the file of the package that started it: when
// that package goes, so does the stream, and the next call of another
// package, a cancel or a read, starts from a clean state.
TEST_F(PackageTest, StreamEndsWithThePackageThatStartedIt) {
  CPackage package;
  std::string path = Build(package);
  char buffer[64];
  unsigned long got = 0;
  int percent = -1;
  bool done = true;
  // Held by pointer so that the object can be destroyed in mid-stream, 8 bytes into the 100.
  auto starter = std::make_unique<CPackage>();
  ASSERT_EQ(PG_STS_SUCCESS, starter->OpenPackage(path.c_str()));
  ASSERT_EQ(PG_STS_SUCCESS, starter->GetPacket(buffer, 8, &got, &percent, &done, PG_DESTINATION_SCANNER));
  starter.reset();
  CPackage other;
  ASSERT_EQ(PG_STS_SUCCESS, other.OpenPackage(path.c_str()));
  EXPECT_EQ(PG_STS_SUCCESS, other.GetPacket(buffer, 0, &got, &percent, &done, PG_DESTINATION_SCANNER)) << "cancel";
  // The second round abandons a stream in the same way, but the next call from the other package
  // is a read instead of a cancel.
  starter = std::make_unique<CPackage>();
  ASSERT_EQ(PG_STS_SUCCESS, starter->OpenPackage(path.c_str()));
  ASSERT_EQ(PG_STS_SUCCESS, starter->GetPacket(buffer, 8, &got, &percent, &done, PG_DESTINATION_SCANNER));
  starter.reset();
  ASSERT_EQ(PG_STS_SUCCESS, other.OpenPackage(path.c_str()));
  ASSERT_EQ(PG_STS_SUCCESS, other.GetPacket(buffer, sizeof buffer, &got, &percent, &done, PG_DESTINATION_SCANNER));
  EXPECT_EQ(Piece(100, 1).substr(0, 64), std::string(buffer, got)) << "a fresh stream from the first byte";
}

TEST_F(PackageTest, FaultyScriptsAreRefusedWithTheirReason) {
  // Three lines, with MODEL and TYPE left out because a package may omit them; a line added after
  // this text is number 4 or later in the expected errors.
  const std::string head = "[PACKAGE]\nDESCRIPTION=d\nVERSION=1\n";
  // Complete but for VERSION, so a case can add that line or leave it out to make a file with one
  // missing field.
  const std::string file = "[FILE]\nNAME=a\nDESTINATION=NONE\nTYPE=INFO\nDESCRIPTION=x\n";
  std::string manyFiles = head;
  for (int i = 0; i < 128; ++i) manyFiles += file + "VERSION=1\n";
  struct Case {
    std::string script;
    std::string error;
  } cases[] = {
      {"[PACKAGE]\nVERSION=1\n", "Missing 3: VERSION=1"},
      {head + file + "VERSION=1\n" + file, "Missing VERSION for file 2"},
      {head + "[FILE]\nNAME=a\n", "Missing DESTINATION for file 1"},
      {"[PACKAGE]\nTYPE=GAMMA\n", "Invalid value on line 2: TYPE=GAMMA"},
      {"NAME=a\n", "Invalid field on line 1: NAME=a"},
      {head + "[FILE]\nMODEL=3\n", "Invalid field on line 5: MODEL=3"},
      {"[OTHER]\n", "Unexpected '[' on line 1: [OTHER]"},
      {"DESCRIPTION\n", "Unexpected line 1: DESCRIPTION"},
      {"COLOUR=red\n", "Unrecognized field on line 1: COLOUR=red"},
      {head + "[FILE]\nDESTINATION=MOON\n", "Unrecognized value on line 5: DESTINATION=MOON"},
      {"MODEL=12ab\n", "Unrecognized value on line 1: MODEL=12ab"},
      {head + "[FILE]\nNAME=" + std::string(64, 'n') + "\n", "Missing NAME for file 1"},
      {manyFiles, "Too many files on line 766: [FILE]"},
  };
  for (const Case& c : cases) {
    WriteFileText(m_dir / "bad.script", c.script);
    // A new object for each case, so that an error text left by one script cannot satisfy the
    // check of the next.
    CPackage package;
    EXPECT_EQ(PG_STS_FAIL, package.OpenFile((m_dir / "bad.script").c_str()));
    EXPECT_EQ(c.error, Error(package));
    EXPECT_EQ(PG_STS_FAIL, package.Pack()) << "a failed open leaves nothing described";
  }
  // The reason also goes to the log, with the name of the method that found the fault in front.
  EXPECT_TRUE(Logged("CPackage::ParseScriptData(): Missing VERSION for file 2"));
}

TEST_F(PackageTest, ScriptFolderNamesGiveDefaults) {
  // CPackage takes the backslashes for separators and reads the folders from the script upwards:
  // FW gives the type (firmware, 2), 4100 the model and ver9 the version. A script with just a
  // description can then be packed, even with no files.
  std::string path = m_dir / "pkgs\\ver9\\4100\\FW\\a.script";
  WriteFileText(path, "DESCRIPTION=only\n");
  CPackage package;
  ASSERT_EQ(PG_STS_SUCCESS, package.OpenScript(path.c_str())) << Error(package);
  EXPECT_EQ("ver9", Field(package, PG_FIELD_PACKAGEVERSION));
  EXPECT_EQ("4100", Field(package, PG_FIELD_PACKAGEMODEL));
  EXPECT_EQ("2", Field(package, PG_FIELD_PACKAGETYPE));
  ASSERT_EQ(PG_STS_SUCCESS, package.Pack());
  EXPECT_TRUE(FileExists(m_dir / "pkgs\\ver9\\4100\\FW\\a.rupgfw"));

  // Fields in the script win over the folder names. The type decides the ending, so the package
  // becomes a.rupglg although it still lies under FW. The same object is opened again without a
  // Close.
  WriteFileText(path, "DESCRIPTION=only\nVERSION=own\nMODEL=5\nTYPE=LANGUAGE\n");
  ASSERT_EQ(PG_STS_SUCCESS, package.OpenScript(path.c_str()));
  EXPECT_EQ("own", Field(package, PG_FIELD_PACKAGEVERSION));
  EXPECT_EQ("5", Field(package, PG_FIELD_PACKAGEMODEL));
  ASSERT_EQ(PG_STS_SUCCESS, package.Pack());
  EXPECT_TRUE(FileExists(m_dir / "pkgs\\ver9\\4100\\FW\\a.rupglg"));
}

TEST_F(PackageTest, SingleFileIsATestFirmwarePackage) {
  // There is no script here: OpenFile describes the lone file by itself, with a fixed description
  // and version, and Pack gives it the firmware ending.
  WriteFileText(m_dir / "fw.bin", Piece(50, 9));
  CPackage package;
  ASSERT_EQ(PG_STS_SUCCESS, package.OpenFile((m_dir / "fw.bin").c_str()));
  EXPECT_EQ("Test file: INTERNAL USE ONLY", Field(package, PG_FIELD_PACKAGEDESCRIPTION));
  EXPECT_EQ("Pre-release", Field(package, PG_FIELD_VERSION));
  EXPECT_EQ("fw.bin", Field(package, PG_FIELD_NAME));
  ASSERT_EQ(PG_STS_SUCCESS, package.Pack()) << Error(package);
  CPackage reader;
  ASSERT_EQ(PG_STS_SUCCESS, reader.OpenPackage((m_dir / "fw.rupgfw").c_str()));
  std::string data(50, 0);
  ASSERT_EQ(PG_STS_SUCCESS, reader.Get(PG_FIELD_DATA, &data[0], 50));
  EXPECT_EQ(Piece(50, 9), data);
}

TEST_F(PackageTest, GetCopiesStayWithinTheField) {
  CPackage package;
  std::string path = Build(package);
  CPackage reader;
  ASSERT_EQ(PG_STS_SUCCESS, reader.OpenPackage(path.c_str()));
  // The buffer is larger than the 101 bytes asked for, so the refusal comes from the piece's size
  // of 100 and not from a lack of room.
  std::vector<char> big(200);
  EXPECT_EQ(PG_STS_FAIL, reader.Get(PG_FIELD_DATA, big.data(), 101)) << "beyond the piece";
  EXPECT_EQ(PG_STS_FAIL, reader.Get(PG_FIELD_EXTRA, big.data(), 17));
  char small[4];
  // The name needs six bytes with its terminator; Get fails instead of handing back a shortened
  // name.
  EXPECT_EQ(PG_STS_FAIL, reader.Get(PG_FIELD_NAME, small, sizeof small)) << "a.bin does not fit in four bytes";
  EXPECT_EQ(PG_STS_FAIL, reader.Get((EPGFIELD)99, small, sizeof small));
  EXPECT_EQ("Unrecognized field: 99", Error(reader));
  EXPECT_EQ(PG_STS_FAIL, reader.Get(PG_FIELD_NAME, nullptr, 4));
  EXPECT_EQ(PG_STS_FAIL, reader.Set(PG_FIELD_NAME, "x"));
  char base[512];
  // The separator at the end does not count as an empty last part.
  ASSERT_EQ(PG_STS_SUCCESS, CPackage::BaseNameFromDir("a\\b\\c\\", base));
  EXPECT_STREQ("c", base);
}

// Takes the last byte of b.bin's data, leaving 109 of the 110 bytes the table describes.
void Shorten(std::string* a_bytes) { a_bytes->pop_back(); }
void FormatTwo(std::string* a_bytes) { (*a_bytes)[0] = 2; }
// The first file's entry starts at 257, after the format byte and the 256 bytes for the package,
// and opens with its name. The nine bytes copied include the terminator, so nothing of the old
// name follows.
void EscapingName(std::string* a_bytes) { memcpy(&(*a_bytes)[1 + 256], "../a.bin\0", 9); }
// Names the joiner would turn into another path: a backslash taken for a
// separator, a drive letter dropped.
void BackslashName(std::string* a_bytes) { memcpy(&(*a_bytes)[1 + 256], "..\\..\\x\0", 9); }
void DriveName(std::string* a_bytes) { memcpy(&(*a_bytes)[1 + 256], "Q:a.bin\0", 8); }
// Fills the whole 64-byte name field, leaving no room for a terminator; a reader that trusted it
// as a C string would run on into the next field.
void UnterminatedName(std::string* a_bytes) { memset(&(*a_bytes)[1 + 256], 'n', 64); }
// Raises byte 329, which lies past the name in the first file's entry, by one. The file keeps its
// length, but the table no longer agrees with the data.
void GapInData(std::string* a_bytes) { (*a_bytes)[1 + 256 + 72] += 1; }

TEST_F(PackageTest, CraftedPackagesAreRefused) {
  struct Case {
    void (*change)(std::string*);
    const char* error;
  } cases[] = {
      {Shorten, "Corrupt package (data missing): "},
      {FormatTwo, "Unable to read file: "},
      {EscapingName, "Corrupt package (bad file name): "},
      {BackslashName, "Corrupt package (bad file name): "},
      {DriveName, "Corrupt package (bad file name): "},
      {UnterminatedName, "Corrupt package (bad file name): "},
      {GapInData, "Corrupt package (data missing): "},
  };
  for (const Case& c : cases) {
    // Each package has one fault in an otherwise good file, so the error must come from that
    // fault. The path is added to the expected text because the message ends with it.
    std::string path = Craft("crafted.rupgfw", c.change);
    CPackage reader;
    EXPECT_EQ(PG_STS_FAIL, reader.OpenPackage(path.c_str())) << c.error;
    EXPECT_EQ(c.error + path, Error(reader));
    EXPECT_EQ(PG_STS_FAIL, reader.Unpack()) << "nothing open";
  }
  EXPECT_FALSE(FileExists(m_dir / "../a.bin"));
}

TEST_F(PackageTest, PiecesAreOnlyTakenFromThePackageFolder) {
  // The file really exists, so Pack can fail on the name and not because there was nothing to
  // read.
  WriteFileText(m_dir / "outside.bin", "secret");
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::Create((m_dir / "inner").c_str()));
  WriteFileText(m_dir / "inner/p.script",
                "DESCRIPTION=d\nVERSION=1\n[FILE]\nNAME=../outside.bin\nDESTINATION=NONE\nTYPE=INFO\n"
                "DESCRIPTION=x\nVERSION=1\n");
  CPackage package;
  // Opening succeeds, as the parser accepts the name; the check comes in Pack, when the piece is
  // to be read.
  ASSERT_EQ(PG_STS_SUCCESS, package.OpenScript((m_dir / "inner/p.script").c_str()));
  EXPECT_EQ(PG_STS_FAIL, package.Pack());
  EXPECT_EQ("Invalid file name: ../outside.bin", Error(package));
  EXPECT_FALSE(FileExists(m_dir / "inner/p")) << "a failed pack leaves no package";
}

}  // namespace
