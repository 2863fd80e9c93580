// The resource directory appended to a file: the writer, the mapped reader,
// the name list, version texts, and crafted directories that must be
// refused.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/os_cosresource.h"
#include "os/os_cosresourceimpl.h"
#include "tests/support/platform_test.h"
#include "tests/support/resource_reader.h"

using testsupport::ModeOf;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

namespace {

// The second field names the log file, which ends up in the test directory. The listing in
// DeletingTheOnlyResourceRestoresTheFileByteForByte expects that name, so the two change together.
const testsupport::PlatformSetup kSetup = {"restest", "restest.log", 1, nullptr, true, false};

// Each test starts from a 19-byte host file without a directory. Add, Delete, Read and Names use a
// fresh COsResource per call, so what one step leaves for the next has gone through the file.
// Record and Patch bypass the class and work on the file's raw bytes, so a test can check or
// damage the directory without relying on the code it tests.
class ResourceTest : public testsupport::PlatformTest {
 protected:
  ResourceTest() : PlatformTest(kSetup) {}

  void SetUp() override {
    PlatformTest::SetUp();
    m_file = m_dir / "host.bin";
    m_host = "host file contents\n";
    WriteFileText(m_file, m_host);
  }

  // A null last argument makes Update a write; tests that pass a size pointer there get a copying
  // read instead. One buffer parameter serves both directions, hence the const_cast. The status is
  // returned unchecked so that refusals can be tested as well.
  EOSSTS Add(const std::string& a_name, const std::string& a_bytes) {
    COsResource r;
    return r.Update(m_file.c_str(), a_name.c_str(), OS_RESOURCETYPE_FILE, a_bytes.size(),
                    const_cast<char*>(a_bytes.data()), 0, nullptr);
  }
  // A null buffer with size 0 turns the same write call into a removal.
  EOSSTS Delete(const std::string& a_name) {
    COsResource r;
    return r.Update(m_file.c_str(), a_name.c_str(), OS_RESOURCETYPE_FILE, 0, nullptr, 0, nullptr);
  }
  // The mapped bytes of a resource, or "<status>" when it cannot be opened.
  std::string Read(const std::string& a_name) {
    COsResource r;
    EOSSTS sts = r.Open(m_file.c_str(), a_name.c_str(), OS_RESOURCETYPE_FILE);
    if (sts != OS_STS_SUCCESS) return "<" + std::to_string(sts) + ">";
    // The copy takes an explicit size because a resource carries no terminator, and it must come
    // before Close, after which GetPointer answers null.
    std::string bytes(static_cast<const char*>(r.GetPointer()), r.GetSize());
    r.Close();
    return bytes;
  }
  std::vector<std::string> Names() {
    COsResource r;
    std::vector<std::string> names;
    char name[64];
    // Any status other than success ends the loop, so a refused directory and an empty one both
    // give an empty list. Tests that need to tell them apart call FindFirst themselves.
    for (EOSSTS sts = r.FindFirst(m_file.c_str(), name, sizeof name); sts == OS_STS_SUCCESS;
         sts = r.FindNext(name, sizeof name))
      names.push_back(name);
    return names;
  }
  // Reads a record by its position in the file. The directory is the last
  // OS_RESOURCE_DIRECTORY_SIZE bytes: record 63 is the footer, and resources fill the records
  // downwards from 62. The file must already end in a directory, as nothing here checks its
  // length.
  OsResourceRecord Record(int a_iIndex) {
    std::string text = ReadFileText(m_file);
    OsResourceRecord record;
    memcpy(&record, text.data() + text.size() - OS_RESOURCE_DIRECTORY_SIZE + a_iIndex * sizeof record,
           sizeof record);
    return record;
  }
  // Overwrites bytes in place, leaving the file's length alone. The distance counts from the end
  // of the file to the first byte replaced, so it must be at least a_size.
  void Patch(long a_lFromEnd, const void* a_pvBytes, size_t a_size) {
    std::string text = ReadFileText(m_file);
    memcpy(&text[text.size() - a_lFromEnd], a_pvBytes, a_size);
    WriteFileText(m_file, text);
  }

  std::string m_file;
  std::string m_host;
};

}  // namespace

TEST_F(ResourceTest, AddedResourceSitsBehindTheHostWithTheFooter) {
  ASSERT_EQ(OS_STS_SUCCESS, Add("VERSION", "06000000"));
  const std::string text = ReadFileText(m_file);
  ASSERT_EQ(m_host.size() + 8 + OS_RESOURCE_DIRECTORY_SIZE, text.size());
  EXPECT_EQ(m_host + "06000000", text.substr(0, m_host.size() + 8));
  OsResourceRecord footer = Record(63);
  // Comparing all 32 bytes, not just the text, also requires the rest of the name field to be
  // zero.
  EXPECT_EQ(0, memcmp(footer.szName, "@!@vsq@!@\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32));
  EXPECT_EQ(0u, footer.u64Offset + footer.u64Size + footer.u64Reserved);
  OsResourceRecord first = Record(62);
  EXPECT_STREQ("VERSION", first.szName);
  EXPECT_EQ(m_host.size(), first.u64Offset);
  EXPECT_EQ(8u, first.u64Size);
  // An empty name marks a free record, here the one after the only resource.
  EXPECT_EQ(0, Record(61).szName[0]);
  // Lookup ignores case. The next check asks for a longer name that begins with a stored one,
  // which must not match.
  EXPECT_EQ("06000000", Read("version"));
  EXPECT_EQ("<14>", Read("VERSIONSIMPLE"));

  char version[32];
  EXPECT_EQ(OS_STS_SUCCESS, COsResource::GetVersion(m_file.c_str(), version, sizeof version, "VERSION", true));
  EXPECT_STREQ("6.0", version);
  // A buffer no larger than the resource cuts the text before the conversion.
  char small[5];
  EXPECT_EQ(OS_STS_SUCCESS, COsResource::GetVersion(m_file.c_str(), small, sizeof small, "VERSION", true));
  // The full conversion gives "6.0", three characters; a length of four shows that the text was
  // cut to the buffer first.
  EXPECT_EQ(4u, strlen(small));
  // A missing resource and a missing file have different statuses, so a caller can tell them
  // apart.
  EXPECT_EQ(OS_STS_NOT_FOUND, COsResource::GetVersion(m_file.c_str(), version, sizeof version, "BRAND", true));
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND,
            COsResource::GetVersion((m_dir / "none").c_str(), version, sizeof version, "VERSION", true));
}

TEST_F(ResourceTest, ReplaceKeepsThePlaceAndDeleteMovesTheOthersUp) {
  ASSERT_EQ(OS_STS_SUCCESS, Add("A", "aaaa"));
  ASSERT_EQ(OS_STS_SUCCESS, Add("B", "bb"));
  ASSERT_EQ(OS_STS_SUCCESS, Add("C", "cccccc"));
  ASSERT_EQ(OS_STS_SUCCESS, Add("a", "AAAAAAAAAA"));  // same name, any case
  // Replacing through "a" keeps the record's place and its first spelling, "A".
  EXPECT_EQ(std::vector<std::string>({"A", "B", "C"}), Names());
  EXPECT_EQ("AAAAAAAAAA", Read("A"));
  EXPECT_EQ("bb", Read("b"));
  // A grew from 4 to 10 bytes, so B moves from 19 + 4 = 23 to 19 + 10 = 29, and C follows at 31.
  // The data stays packed, ending at 19 + 18 = 37.
  EXPECT_EQ(m_host.size() + 10, Record(61).u64Offset);
  EXPECT_EQ(m_host + "AAAAAAAAAAbbcccccc", ReadFileText(m_file).substr(0, m_host.size() + 18));

  ASSERT_EQ(OS_STS_SUCCESS, Delete("A"));
  EXPECT_EQ(std::vector<std::string>({"B", "C"}), Names());
  // B takes over record 62 and A's old offset: deleting closes the gap both in the directory and
  // in the data.
  EXPECT_STREQ("B", Record(62).szName);
  EXPECT_EQ(m_host.size(), Record(62).u64Offset);
  EXPECT_EQ("cccccc", Read("C"));
  // Deleting an absent name counts as success and changes nothing.
  EXPECT_EQ(OS_STS_SUCCESS, Delete("missing"));
  EXPECT_EQ(std::vector<std::string>({"B", "C"}), Names());
}

TEST_F(ResourceTest, DeletingTheOnlyResourceRestoresTheFileByteForByte) {
  const std::string original = m_dir / "original.bin";
  WriteFileText(original, m_host);
  ASSERT_EQ(0, chmod(m_file.c_str(), 0750));
  ASSERT_EQ(OS_STS_SUCCESS, Add("LOOKUP", std::string(5000, 'x')));
  EXPECT_EQ(0750u, ModeOf(m_file));  // a rewritten library stays executable
  ASSERT_EQ(OS_STS_SUCCESS, Delete("lookup"));
  // Removing the last resource must take the directory away too, or the file would be longer than
  // the original.
  EXPECT_EQ(0, RunProgram({"cmp", original, m_file}, nullptr));
  EXPECT_EQ("<14>", Read("LOOKUP"));
  // No temporary file is left beside it.
  std::string listing;
  // The -A option lists dot files as well, so a hidden leftover would show up.
  RunProgram({"ls", "-A", m_dir.path()}, &listing);
  EXPECT_EQ("host.bin\noriginal.bin\nrestest.log\n", listing);
}

TEST_F(ResourceTest, SixtyTwoResourcesFitAndTheNextIsRefused) {
  for (int i = 0; i < 62; ++i) ASSERT_EQ(OS_STS_SUCCESS, Add("R" + std::to_string(i), std::to_string(i)));
  // Resource i sits in record 62 - i, so R61 is in record 1. Record 0 has to stay empty, which is
  // why a 63rd resource is refused.
  EXPECT_STREQ("R61", Record(1).szName);
  EXPECT_EQ("61", Read("R61"));  // the record that ends the list
  const std::string before = ReadFileText(m_file);
  EXPECT_EQ(OS_STS_FAIL, Add("ONEMORE", "x"));
  EXPECT_TRUE(Logged("no free slots..."));
  // A refused write must leave the file byte for byte as it was.
  EXPECT_EQ(before, ReadFileText(m_file));
  EXPECT_EQ(62u, Names().size());
}

TEST_F(ResourceTest, NamesThatDoNotFitARecordAreRefused) {
  ASSERT_EQ(OS_STS_SUCCESS, Add("KEEP", "k"));
  const std::string before = ReadFileText(m_file);
  // The name field has 32 bytes including the terminator, so 31 characters is the longest name. An
  // empty name is refused as well, since it would look like a free record.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, Add(std::string(32, 'N'), "x"));
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, Add("", "x"));
  EXPECT_EQ(before, ReadFileText(m_file));
  ASSERT_EQ(OS_STS_SUCCESS, Add(std::string(31, 'N'), "x"));
  EXPECT_EQ("x", Read(std::string(31, 'n')));
}

TEST_F(ResourceTest, CopyingReadReportsTheSizeItNeeds) {
  ASSERT_EQ(OS_STS_SUCCESS, Add("DATA", "0123456789"));
  COsResource r;
  char buffer[16] = {};
  unsigned long size = 0;
  // The resource has 10 bytes and the buffer 4: the call fails but still reports the full size, so
  // the caller can retry with enough room.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, r.Update(m_file.c_str(), "DATA", 1, 4, buffer, 0, &size));
  EXPECT_EQ(10u, size);
  // With a buffer size of 0 the answer is "not found" and size 0, even though the resource exists;
  // this is no way to ask for the size.
  EXPECT_EQ(OS_STS_NOT_FOUND, r.Update(m_file.c_str(), "DATA", 1, 0, buffer, 0, &size));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(OS_STS_SUCCESS, r.Update(m_file.c_str(), "data", 1, sizeof buffer, buffer, 0, &size));
  EXPECT_EQ(std::string("0123456789"), std::string(buffer, size));
  // The same name under another type is a plain failure, not "not found".
  EXPECT_EQ(OS_STS_FAIL, r.Update(m_file.c_str(), "DATA", 2, sizeof buffer, buffer, 0, &size));
  // Dump writes a version resource to a file, and nothing else.
  ASSERT_EQ(OS_STS_SUCCESS, Add("VERSIONSIMPLE", "1.2"));
  EXPECT_EQ(OS_STS_SUCCESS, r.Dump(m_file.c_str(), "VersionSimple", (m_dir / "v.txt").c_str(), 0));
  EXPECT_EQ("1.2", ReadFileText(m_dir / "v.txt"));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, r.Dump(m_file.c_str(), "DATA", (m_dir / "d.txt").c_str(), 0));
}

TEST_F(ResourceTest, FileWithoutDirectory) {
  COsResource r;
  char name[64];
  EXPECT_EQ("<14>", Read("ANY"));
  // No directory means an empty list, a different status from the failure that a damaged directory
  // gives.
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, r.FindFirst(m_file.c_str(), name, sizeof name));
  // The starting value 7 makes visible that the failed read sets the size to 0.
  unsigned long size = 7;
  char buffer[8];
  EXPECT_EQ(OS_STS_NOT_FOUND, r.Update(m_file.c_str(), "ANY", 1, sizeof buffer, buffer, 0, &size));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(m_host, ReadFileText(m_file));
  COsResource fresh;
  // FindNext needs a FindFirst on the same object before it.
  EXPECT_EQ(OS_STS_FAIL, fresh.FindNext(name, sizeof name));
}

// A file that does not exist yet is made by the first resource written
// into it: the resource's bytes and the directory behind them.
TEST_F(ResourceTest, WritingIntoAMissingFileMakesIt) {
  m_file = m_dir / "new.bin";
  m_host.clear();
  ASSERT_EQ(OS_STS_SUCCESS, Add("FIRST", "first bytes"));
  EXPECT_EQ("first bytes", Read("FIRST"));
  EXPECT_EQ(11u + OS_RESOURCE_DIRECTORY_SIZE, ReadFileText(m_file).size());
  // The mask 0133 covers execute for everyone and write for group and others; reading by others is
  // allowed.
  EXPECT_EQ(0u, ModeOf(m_file) & 0133) << "private to its owner's writes";
  m_file = m_dir / "never.bin";
  EXPECT_EQ(OS_STS_SUCCESS, Delete("NOTHING")) << "nothing to delete, nothing made";
  EXPECT_FALSE(testsupport::FileExists(m_file));
}

// A name that does not fit the caller's buffer is an error that leaves the
// buffer alone, and the name stays the next one for a larger buffer.
TEST_F(ResourceTest, NameListRefusesABufferTooSmall) {
  ASSERT_EQ(OS_STS_SUCCESS, Add("TWO", "2"));
  ASSERT_EQ(OS_STS_SUCCESS, Add("LONGERNAME", "1"));
  COsResource r;
  char name[16] = "keep";
  // "TWO" needs 4 bytes with its terminator. The refused FindFirst still starts the listing, so
  // FindNext can deliver the same name.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, r.FindFirst(m_file.c_str(), name, 3));
  EXPECT_STREQ("keep", name);
  ASSERT_EQ(OS_STS_SUCCESS, r.FindNext(name, 4));
  EXPECT_STREQ("TWO", name);
  // "LONGERNAME" has 10 characters and so needs 11 bytes.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, r.FindNext(name, 10));
  EXPECT_STREQ("TWO", name);
  ASSERT_EQ(OS_STS_SUCCESS, r.FindNext(name, 11));
  EXPECT_STREQ("LONGERNAME", name);
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, r.FindNext(name, sizeof name));
}

TEST_F(ResourceTest, NameListEndsAndStaysEnded) {
  ASSERT_EQ(OS_STS_SUCCESS, Add("ONE", "1"));
  ASSERT_EQ(OS_STS_SUCCESS, Add("TWO", "2"));
  COsResource r;
  char name[64];
  ASSERT_EQ(OS_STS_SUCCESS, r.FindFirst(m_file.c_str(), name, sizeof name));
  EXPECT_STREQ("ONE", name);
  ASSERT_EQ(OS_STS_SUCCESS, r.FindNext(name, sizeof name));
  EXPECT_STREQ("TWO", name);
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, r.FindNext(name, sizeof name));
  // The end can be asked for repeatedly; after FindClose the same call is a failure instead, as
  // there is no listing any more.
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, r.FindNext(name, sizeof name));
  r.FindClose();
  EXPECT_EQ(OS_STS_FAIL, r.FindNext(name, sizeof name));
  // One object opens one resource at a time.
  ASSERT_EQ(OS_STS_SUCCESS, r.Open(m_file.c_str(), "ONE", 1));
  EXPECT_EQ(OS_STS_FAIL, r.Open(m_file.c_str(), "TWO", 1));
  // The refused second Open must not disturb the mapping of the first.
  EXPECT_EQ(std::string("1"), std::string(static_cast<const char*>(r.GetPointer()), r.GetSize()));
  r.Close();
  EXPECT_EQ(nullptr, r.GetPointer());
  EXPECT_EQ(0u, r.GetSize());
}

// Crafted directories: each is refused by the reader, the list and the
// writer, and none makes the reader touch bytes outside the file.
TEST_F(ResourceTest, CraftedDirectoriesAreRefused) {
  ASSERT_EQ(OS_STS_SUCCESS, Add("GOOD", std::string(100, 'g')));
  const std::string sound = ReadFileText(m_file);
  // Distance from the file's end to the start of record 62, which holds GOOD. Within a record the
  // offset lies at byte 32 and the size at byte 40, hence the subtractions in the table.
  const long record62 = OS_RESOURCE_DIRECTORY_SIZE - 62 * sizeof(OsResourceRecord);
  // far lies well past the file's end. huge is 2^64 - 9, so adding GOOD's 100 bytes wraps to 91,
  // which lies inside the file: a bounds check on the plain sum would accept it.
  const uint64_t far = 1ull << 40, huge = ~0ull - 8;
  const char unterminated[32] = {'G', 'O', 'O', 'D', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X',
                                 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
  struct Craft {
    const char* what;
    // Distance from the file's end to the first byte replaced, as Patch takes it.
    long fromEnd;
    const void* bytes;
    size_t size;
  } crafts[] = {
      {"offset past the end", record62 - 32, &far, 8},
      {"size past the end", record62 - 40, &far, 8},
      {"offset and size wrapping", record62 - 32, &huge, 8},
      {"record 0 in use (a 63rd resource)", OS_RESOURCE_DIRECTORY_SIZE, "EXTRA", 6},
      {"name without terminator", record62, unterminated, 32},
  };
  for (const Craft& c : crafts) {
    // Every case starts again from the sound file, so the damage does not add up.
    WriteFileText(m_file, sound);
    Patch(c.fromEnd, c.bytes, c.size);
    const std::string crafted = ReadFileText(m_file);
    EXPECT_EQ("<1>", Read("GOOD")) << c.what;
    COsResource r;
    char name[64];
    EXPECT_EQ(OS_STS_FAIL, r.FindFirst(m_file.c_str(), name, sizeof name)) << c.what;
    EXPECT_EQ(OS_STS_FAIL, Add("NEW", "n")) << c.what;
    EXPECT_EQ(crafted, ReadFileText(m_file)) << c.what;
  }
}

// An independent reader of the format (Python's struct) sees the same names,
// sizes and bytes as the reader.
TEST_F(ResourceTest, IndependentReaderAgrees) {
  ASSERT_EQ(OS_STS_SUCCESS, Add("LOOKUP", "<lookup/>"));
  ASSERT_EQ(OS_STS_SUCCESS, Add("LABELS", std::string(3000, 'l')));
  ASSERT_EQ(OS_STS_SUCCESS, Add("VERSION", "01000000"));
  std::string out;
  const std::string folder = m_dir / "py";
  RunProgram({"mkdir", folder}, nullptr);
  ASSERT_EQ(0, RunProgram({"python3", "-c", testsupport::kPythonResourceReader, m_file, folder}, &out));
  // The script prints one line with name and size per resource, in directory order, and writes
  // each one's bytes to a file in the folder. Comparing both catches a mistake that writer and
  // reader of the class share.
  std::string expected;
  for (const std::string& name : Names()) {
    const std::string bytes = Read(name);
    expected += name + " " + std::to_string(bytes.size()) + "\n";
    EXPECT_EQ(bytes, ReadFileText(folder + "/" + name)) << name;
  }
  EXPECT_EQ(expected, out);
}

// The library as built carries its resources and still loads.
TEST(ResourceLibrary, BuiltLibraryCarriesItsResourcesAndLoads) {
  COsResource r;
  std::vector<std::string> names;
  char name[64];
  for (EOSSTS sts = r.FindFirst(DRV_LIBRARY_PATH, name, sizeof name); sts == OS_STS_SUCCESS;
       sts = r.FindNext(name, sizeof name))
    names.push_back(name);
  // The list follows the order in which resources were added, so this also pins the order in which
  // the build adds them.
  EXPECT_EQ(std::vector<std::string>({"LOOKUP", "DATABASE", "LABELS", "DBCONFIG", "VERSION"}), names);
  // RTLD_NOW resolves all undefined functions at load time, so a missing one fails here and not at
  // a later call.
  void* handle = dlopen(DRV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();
  EXPECT_NE(nullptr, dlsym(handle, "DbcEntry"));
  dlclose(handle);
}

// Without a version resource the version comes from the system's tools,
// started with an argument vector: a path full of shell syntax stays a path.
TEST_F(ResourceTest, VersionFallbackRunsNoShell) {
  // In a shell command that puts the path in double quotes, the first quote would end the string
  // and "touch pwned" would run as a command of its own.
  const std::string odd = m_dir / "a\"; touch pwned; \".bin";
  WriteFileText(odd, "not an assembly");
  // The starting "x" shows that a failed lookup empties the buffer.
  char version[32] = "x";
  EXPECT_EQ(OS_STS_NOT_FOUND, COsResource::GetVersion(odd.c_str(), version, sizeof version, "VERSION", false));
  EXPECT_STREQ("", version);
  EXPECT_EQ(OS_STS_NOT_FOUND, COsResource::GetVersionInfo(odd.c_str(), version, sizeof version, 0));
  EXPECT_FALSE(testsupport::FileExists(m_dir / "pwned"));
  // A relative "pwned" would be made in the working directory, so that is checked besides the test
  // directory.
  EXPECT_FALSE(testsupport::FileExists("pwned"));
}
