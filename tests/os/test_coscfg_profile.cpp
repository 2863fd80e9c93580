// INI files through the process-wide cache: reading, changing, writing,
// eviction, files changed by others, and the configuration's const.ini and
// registry files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_coscfgimpl.h"
#include "os/os_cosmem.h"
#include "tests/os/test_coscfg_support.h"
#include "tests/support/replaced_file.h"
#include "tests/support/support.h"

using testsupport::ReadFileText;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {

// Every case starts from an empty cache.
class CosCfgProfile : public ::testing::Test {
 protected:
  TempDir m_dir;
  // ANinthFileWritesTheDirtyFilesFirst counts on this, because its own eight files must be what
  // fills the process-wide cache.
  void SetUp() override { COsCfgProfileCache::Clear(); }
  void TearDown() override { COsCfgProfileCache::Clear(); }

  std::string Get(const std::string& a_file, const char* a_szSection, const char* a_szKey,
                  EOSSTS* a_psts = nullptr) {
    // The buffer starts with text so that a failed lookup has to empty it. Cases that expect ""
    // would otherwise also pass when the buffer was never touched.
    char value[256] = "stale";
    EOSSTS sts = COsCfgProfileCache::Get(a_file.c_str(), a_szSection, a_szKey, value, sizeof value, true);
    if (a_psts) *a_psts = sts;
    return value;
  }
};

// Sets a file's modification time, so that a change is seen whatever the
// file system's clock resolution.
void Touch(const std::string& a_path, time_t a_seconds) {
  // The first entry is the access time and the second the modification time. Both are whole
  // seconds, so a step of 1 shows even on a file system that stores no fractions.
  struct timespec times[2] = {{a_seconds, 0}, {a_seconds, 0}};
  utimensat(AT_FDCWD, a_path.c_str(), times, 0);
}

}  // namespace

TEST_F(CosCfgProfile, CrLfByteOrderMarkAndEmptyLinesReadAsPlainLinesAndFlushInTheWrittenForm) {
  // dos.ini holds the same sections and keys as plain.ini behind a byte order mark, with CRLF line
  // ends, blank lines, and no line end after k=v.
  std::string plain = m_dir / "plain.ini", dos = m_dir / "dos.ini";
  WriteFileText(plain, "[main]\nroot=/tmp/r\n;note\n[Other]\nk=v\n");
  WriteFileText(dos, "\xEF\xBB\xBF[main]\r\n\r\nroot=/tmp/r\r\n;note\r\n\r\n[Other]\r\nk=v");
  for (const std::string& file : {plain, dos}) {
    // Section and key are asked for in a different case than the files use, so the lookup must
    // ignore case for both.
    EXPECT_EQ("/tmp/r", Get(file, "MAIN", "Root"));
    EXPECT_EQ("v", Get(file, "other", "K"));
  }
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(dos.c_str(), "main", "writeable", "/w"));
  // The flush writes the whole file anew: the byte order mark goes, CRLF becomes LF, the old blank
  // lines are dropped, and the last line gains a line end. The new key lands after root and before
  // the comment.
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(dos.c_str()));
  // A blank line only before a group: the comment after key lines opens one
  // that the next header joins.
  EXPECT_EQ("[main]\nroot=/tmp/r\nwriteable=/w\n\n;note\n[Other]\nk=v\n", ReadFileText(dos));
}

// An INI file's place taken by a FIFO or a folder reads as a missing file,
// without waiting for a writer.
TEST_F(CosCfgProfile, AFifoOrAFolderReadsAsAMissingFile) {
  const std::string fifo = m_dir / "fifo.ini", folder = m_dir / "folder.ini";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  for (const std::string& file : {fifo, folder}) {
    std::string value = "stale";
    // Opening a FIFO for reading normally blocks until some process opens it for writing, so a
    // plain open here would hang the test. The FIFO's path is passed in both rounds.
    EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { value = Get(file, "main", "root"); }, fifo))
        << file << ": the read waited on it";
    EXPECT_EQ("", value) << file;
  }
  // ReadWholeFile must clear the text it is given even when there is nothing it can read.
  std::string text = "not read";
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { oscfgfiles::ReadWholeFile(fifo.c_str(), &text); }, fifo));
  EXPECT_EQ("", text);
}

TEST_F(CosCfgProfile, LookupRules) {
  std::string file = m_dir / "rules.ini";
  // "@n" picks a line of the section by its place, counted from 0. In [Index], @0 is ;note, @1 is
  // a=1, @2 is b=2 and @3 is past the end. A line is split at its first '=', so key2 has the value
  // x=y.
  WriteFileText(file, "[Paths] \na=1\n[Keys]\nKey = 1\nkey2=x=y\n[Index]\n;note\na=1\nb=2\n[Empty]\nz=\n");
  struct Case {
    const char *section, *key, *value;
    // The status is the only thing that tells an empty value from a missing one: z= gives "" with
    // success, a missing key gives "" with a failure.
    EOSSTS sts;
  } cases[] = {
      {"Paths", "a", "", OS_STS_FAIL},       // "[Paths] " with a blank is no header of Paths
      {"Keys", "Key", "", OS_STS_FAIL},      // the blank before '=' belongs to the key
      {"Keys", "Key ", " 1", OS_STS_SUCCESS},  // blanks are part of the value
      {"KEYS", "KEY2", "x=y", OS_STS_SUCCESS},
      {"Index", "@1", "1", OS_STS_SUCCESS},  // comments count as lines
      {"Index", "@2", "2", OS_STS_SUCCESS},
      {"Index", "@0", "", OS_STS_FAIL},      // the comment has no '='
      {"Index", "@3", "", OS_STS_FAIL},
      {"Index", "@9223372036854775807", "", OS_STS_FAIL},  // no overflow past the section
      {"Index", "@99999999999999999999", "", OS_STS_FAIL},
      {"Index", "@-1", "", OS_STS_FAIL},
      {"Index", "", "", OS_STS_FAIL},
      {"Empty", "z", "", OS_STS_SUCCESS},
      {"Missing", "a", "", OS_STS_FAIL},
  };
  for (const Case& c : cases) {
    EOSSTS sts;
    EXPECT_EQ(c.value, Get(file, c.section, c.key, &sts)) << c.section << "/" << c.key;
    EXPECT_EQ(c.sts, sts) << c.section << "/" << c.key;
  }
  // The value x=y needs 4 bytes with its terminator. A buffer of 2 must come back empty, not with
  // the cut value "x".
  char tiny[2];
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, COsCfgProfileCache::Get(file.c_str(), "Keys", "key2", tiny, sizeof tiny, true));
  EXPECT_STREQ("", tiny);
}

TEST_F(CosCfgProfile, SetPlacesKeysAsTheFileLaysThemOut) {
  std::string file = m_dir / "set.ini";
  // The sections cover the different layouts: [a] and [b] end in a comment, [c] is empty in the
  // middle of the file, and [d] is empty at its end.
  WriteFileText(file, "[a]\nx=1\n;trailing\n[b]\ny=2\n;last\n[c]\n[d]\n");
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "A", "new", "n"));      // before the comment
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "c", "only", "o"));     // right after the header
  // This must come before section e is added, while [d] is still the last section and its end is
  // the end of the file.
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "d", "tail", "t"));     // last section: at the end
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "b", "Y", "22"));       // in place, key kept
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "e", "k", "v"));        // new section
  // An empty key is refused, and the text expected below shows that it adds no line to [e].
  EXPECT_EQ(OS_STS_FAIL, COsCfgProfileCache::Set(file.c_str(), "e", "", "v"));
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(file.c_str()));
  // ;trailing and ;last each open the group of the header that follows, so the blank line goes
  // before the comment and none stands between it and the header. The key set as Y keeps the
  // file's spelling, y.
  EXPECT_EQ("[a]\nx=1\nnew=n\n\n;trailing\n[b]\ny=22\n\n;last\n[c]\nonly=o\n\n[d]\ntail=t\n\n[e]\nk=v\n",
            ReadFileText(file));
}

TEST_F(CosCfgProfile, SetOnAMissingFileCreatesItAtTheFlush) {
  std::string file = m_dir / "new.ini";
  // A flush of a path the cache does not hold fails, while a flush of a held file without changes
  // succeeds, as the last line of this case shows.
  EXPECT_EQ(OS_STS_FAIL, COsCfgProfileCache::Flush(file.c_str())) << "not cached yet";
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "main", "root", "/r"));
  // Set changes only the cached copy, so nothing is on disk before the flush.
  EXPECT_FALSE(testsupport::FileExists(file));
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(file.c_str()));
  EXPECT_EQ("[main]\nroot=/r\n", ReadFileText(file));
  EXPECT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(file.c_str())) << "nothing to write";
}

TEST_F(CosCfgProfile, DeleteRemovesTheFirstKeyLineAndMarksTheFileDirty) {
  std::string file = m_dir / "del.ini";
  WriteFileText(file, "[s]\r\na=1\r\na=2\r\nb=3\r\n");
  // Deleting a key that is not there succeeds and still marks the file as changed. The CRLF line
  // ends turning into LF at the next flush are what make that visible.
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Delete(file.c_str(), "s", "missing"));
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(file.c_str()));
  EXPECT_EQ("[s]\na=1\na=2\nb=3\n", ReadFileText(file)) << "rewritten unchanged, in the written form";
  // Only the first match goes: a=1 is removed and a=2 stays, so the next lookup gives 2.
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Delete(file.c_str(), "S", "A"));
  EXPECT_EQ("2", Get(file, "s", "a"));
  // A missing section counts as success, like a missing key, but an empty key is an error.
  EXPECT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Delete(file.c_str(), "nosection", "a"));
  EXPECT_EQ(OS_STS_FAIL, COsCfgProfileCache::Delete(file.c_str(), "s", ""));
}

TEST_F(CosCfgProfile, ANinthFileWritesTheDirtyFilesFirst) {
  // Eight files fill the cache. None is flushed here, so their keys exist only in memory.
  for (int i = 0; i < 8; ++i) {
    std::string file = m_dir / ("f" + std::to_string(i) + ".ini");
    ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "s", "k", std::to_string(i).c_str()));
  }
  // This shows that the files checked at the end were written because of the ninth file and not
  // already by Set.
  EXPECT_FALSE(testsupport::FileExists(m_dir / "f0.ini"));
  WriteFileText(m_dir / "ninth.ini", "[s]\nk=9\n");
  // A mere read of a ninth file is enough to write out all eight changed ones. Without that write
  // their keys would be lost when room is made.
  EXPECT_EQ("9", Get(m_dir / "ninth.ini", "s", "k"));
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ("[s]\nk=" + std::to_string(i) + "\n", ReadFileText(m_dir / ("f" + std::to_string(i) + ".ini")));
}

TEST_F(CosCfgProfile, AFileChangedByAnotherProcessIsReadAgain) {
  std::string file = m_dir / "other.ini";
  WriteFileText(file, "[s]\nk=1\n");
  // Both texts are 8 bytes long, so the size cannot reveal the change. The stamps one second apart
  // give the cache a difference to see.
  Touch(file, 1000000);
  EXPECT_EQ("1", Get(file, "s", "k"));
  WriteFileText(file, "[s]\nk=2\n");
  Touch(file, 1000001);
  EXPECT_EQ("2", Get(file, "s", "k"));
}

// Unsaved changes survive a change of the file on disk: the file is read
// again and the changes are made again on it.
TEST_F(CosCfgProfile, UnsavedChangesSurviveAFileChangedOnDisk) {
  std::string file = m_dir / "both.ini";
  WriteFileText(file, "[s]\nmine=0\ntheirs=0\n");
  Touch(file, 1000000);
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "s", "mine", "1"));
  // The other writer's text still has mine=0, so taking it over without making the pending change
  // again would lose mine=1.
  WriteFileText(file, "[s]\nmine=0\ntheirs=1\n");
  Touch(file, 1000001);
  // This lookup notices the new stamp and reads the file again. It must bring in theirs=1, and the
  // next one must still find the unsaved mine=1.
  EXPECT_EQ("1", Get(file, "s", "theirs"));
  EXPECT_EQ("1", Get(file, "s", "mine"));
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(file.c_str()));
  EXPECT_EQ("[s]\nmine=1\ntheirs=1\n", ReadFileText(file));

  // After a flush the cache knows the file it wrote: a later change stays.
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "s", "mine", "2"));
  EXPECT_EQ("2", Get(file, "s", "mine"));
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(file.c_str()));
  EXPECT_EQ("[s]\nmine=2\ntheirs=1\n", ReadFileText(file));
}

TEST_F(CosCfgProfile, AFileLargerThanEightKilobytesSurvivesASetAndFlush) {
  std::string file = m_dir / "large.ini";
  std::string text = "[big]\n";
  // A line takes 18 bytes plus its number twice, which makes the whole text 23801 bytes, well past
  // 8192.
  for (int i = 0; i < 1000; ++i) text += "key" + std::to_string(i) + "=value number " + std::to_string(i) + "\n";
  text += "[last]\nend=yes\n";
  ASSERT_GT(text.size(), 8192u);
  WriteFileText(file, text);
  // The last section lies beyond the first 8192 bytes, so it is found only if the file is read to
  // its end.
  EXPECT_EQ("yes", Get(file, "last", "end"));
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "big", "key999", "changed"));
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(file.c_str()));
  std::string expected = text;
  expected.replace(expected.find("key999=value number 999"), strlen("key999=value number 999"), "key999=changed");
  // The flush puts a blank line before each later section header, so the expected text gets one
  // before [last]. All other lines must stay as they were.
  expected.insert(expected.find("[last]"), "\n");
  EXPECT_EQ(expected, ReadFileText(file));
}

// The file is replaced whole: a write that comes up short fails the flush
// and leaves the old file as it was.
TEST_F(CosCfgProfile, AShortWriteFailsTheFlushAndKeepsTheOldFile) {
  std::string file = m_dir / "short.ini";
  std::string text = "[s]\nk=old\n";
  WriteFileText(file, text);
  // The ignored signal and the size limit hold for a whole process, and a lowered hard limit
  // cannot normally be raised again. A child keeps them away from the other tests.
  pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ ends a process that writes past its limit. Ignored, it lets the write
    // fail with an error that Flush can report.
    signal(SIGXFSZ, SIG_IGN);
    // The new text is 207 bytes: 4 for the header line, 2 for "k=", 200 for the value and 1 for
    // the line end. A limit of 64 cuts the write short.
    struct rlimit limit = {64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    COsCfgProfileCache::Set(file.c_str(), "s", "k", std::string(200, 'x').c_str());
    // _exit leaves without running the exit handlers inherited from the test program. Status 0
    // means that the flush failed, as it should.
    _exit(COsCfgProfileCache::Flush(file.c_str()) == OS_STS_FAIL ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(text, ReadFileText(file));
  std::string listing;
  // The -A option also lists names that begin with a dot, so a hidden temporary file would show
  // up.
  testsupport::RunProgram({"ls", "-A", m_dir.path()}, &listing);
  EXPECT_EQ("short.ini\n", listing) << "no temporary file left behind";
}

TEST_F(CosCfgProfile, FlushKeepsALinkAndRespectsTheUmask) {
  std::string target = m_dir / "target.ini", link = m_dir / "link.ini";
  WriteFileText(target, "[s]\nk=1\n");
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
  mode_t old = umask(022);
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(link.c_str(), "s", "k", "2"));
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(link.c_str()));
  umask(old);
  struct stat st;
  // lstat describes the link itself and proves it was not replaced by a plain file. The later stat
  // follows it to the target that was rewritten.
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ("[s]\nk=2\n", ReadFileText(target));
  ASSERT_EQ(0, stat(target.c_str(), &st));
  EXPECT_EQ(0u, st.st_mode & 022) << std::oct << st.st_mode;
}

// Two processes changing and flushing one file keep each other's keys: a
// flush takes the file's lock and makes its changes again on what the other
// process wrote.
TEST_F(CosCfgProfile, TwoProcessesFlushingOneFileKeepEachOthersKeys) {
  std::string file = m_dir / "shared.ini";
  WriteFileText(file, "[s]\n");
  const int kKeys = 30;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    // The file has not been read before the fork, so each child starts with a cache that does not
    // know it and shares no cached state with the other.
    children[p] = fork();
    if (children[p] == 0) {
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        // The process number is part of the key, giving p0_0 to p0_29 and p1_0 to p1_29, so the
        // two never set the same key and all 60 must survive.
        std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
        ok = ok && COsCfgProfileCache::Set(file.c_str(), "s", key.c_str(), "1") == OS_STS_SUCCESS;
        // Flushing after each key, not once at the end, gives the two processes many chances to
        // write between each other's changes.
        ok = ok && COsCfgProfileCache::Flush(file.c_str()) == OS_STS_SUCCESS;
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < kKeys; ++i) {
      // The parent reads the file only after both children have ended, so it sees their final
      // result.
      std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
      EXPECT_EQ("1", Get(file, "s", key.c_str())) << key;
    }
}

// A rewritten file keeps its own mode, so a private file stays private,
// but never a setuid bit; a new file is made without execute bits, under
// the umask, and a name of 250 characters is taken.
TEST_F(CosCfgProfile, FlushKeepsTheFilesModeAndMakesNewFilesWithoutExecuteBits) {
  mode_t old = umask(022);
  // 246 letters and ".ini" make 250 characters. Linux file systems commonly allow 255, so a
  // temporary name made by adding more than a few characters to this one would not fit.
  const std::string longName = std::string(246, 'l') + ".ini";
  struct Case {
    const char* name;
    mode_t before;  // 0: no file yet
    // For a new file this is 0666 with the umask's 022 taken away, 0644. An existing file keeps
    // its permission bits, and 04640 loses only the setuid bit.
    mode_t after;
  } cases[] = {{"secret.ini", 0600, 0600},
               {"group.ini", 0640, 0640},
               {"setuid.ini", 04640, 0640},
               {"new.ini", 0, 0644},
               {longName.c_str(), 0, 0644}};
  for (const Case& c : cases) {
    std::string file = m_dir / c.name;
    if (c.before) {
      WriteFileText(file, "[s]\npassword=x\n");
      // chmod is not subject to the umask, so the file starts with exactly the mode of the case.
      chmod(file.c_str(), c.before);
    }
    ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "s", "k", "v"));
    ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(file.c_str()));
    EXPECT_EQ(c.after, testsupport::ModeOf(file)) << c.name << " " << std::oct << testsupport::ModeOf(file);
  }
  umask(old);
  for (const std::string& name : replacedfile::Entries(m_dir.path()))
    EXPECT_NE(0u, name.compare(0, 4, ".tmp")) << "a temporary file was left: " << name;
}

// A line break in a section, key or value would write lines of its own
// (a new section, a new key): such texts are refused.
TEST_F(CosCfgProfile, TextsWithLineBreaksAreRefused) {
  std::string file = m_dir / "users.ini";
  WriteFileText(file, "[bob]\nallowed=0\n");
  struct Case {
    // Written as they are, the first value would add a section [admin] with allowed=1, the third
    // key would add a second allowed line to [bob], and the fourth section would put an [admin]
    // header in the file. The second case shows that a lone CR is refused too.
    const char *section, *key, *value;
  } cases[] = {
      {"bob", "name", "bob\n[admin]\nallowed=1"},
      {"bob", "name", "bob\r[admin]"},
      {"bob", "x\nallowed", "1"},
      {"admin]\n[bob", "allowed", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OS_STS_FAIL, COsCfgProfileCache::Set(file.c_str(), c.section, c.key, c.value)) << c.value;
    // Delete takes no value, so only the cases with the line break in the section or key apply to
    // it.
    if (strpbrk(c.key, "\n") || strpbrk(c.section, "\n")) {
      EXPECT_EQ(OS_STS_FAIL, COsCfgProfileCache::Delete(file.c_str(), c.section, c.key)) << c.key;
    }
  }
  // The same section and key are accepted with a plain value. The flushed text then shows that
  // none of the refused texts had entered the cache.
  EXPECT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Set(file.c_str(), "bob", "name", "bob"));
  ASSERT_EQ(OS_STS_SUCCESS, COsCfgProfileCache::Flush(file.c_str()));
  EXPECT_EQ("[bob]\nallowed=0\nname=bob\n", ReadFileText(file));
}

// The configuration's own files, with a configuration rooted in a private folder.
class CosCfgProfileHandle : public coscfgtest::PrivateConfiguration {
 protected:
  std::string m_own, m_shared, m_system;

  void SetUp() override {
    COsCfgProfileCache::Clear();
    StartConfiguration();
    m_own = m_dir / "own.ini";
    m_shared = m_dir / "shared.ini";
    m_system = m_dir.path();
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI, m_own.c_str());
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI_SHARED, m_shared.c_str());
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, m_system.c_str());
    // With the system directory this makes the folder <system>/m1, where the registry case puts
    // its registry.ini.
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY, "m1");
  }
  void TearDown() override {
    // The cache is cleared after the configuration has been torn down, so that nothing it may
    // still put there reaches the next case.
    PrivateConfiguration::TearDown();
    COsCfgProfileCache::Clear();
  }
};

TEST_F(CosCfgProfileHandle, ConstIniReadsTheSharedFileUntilTheOwnOneIsMade) {
  WriteFileText(m_shared, "[dsIdentity]\nDebug=3\n");
  char value[32];
  ASSERT_EQ(OS_STS_SUCCESS, m_pcfg->ConstIniGet("dsIdentity", "debug", value, sizeof value));
  EXPECT_STREQ("3", value);
  // Unlike a cache flush of an unknown path, which fails, this succeeds while own.ini does not
  // exist.
  EXPECT_EQ(OS_STS_SUCCESS, m_pcfg->ConstIniFlush()) << "no own file yet: nothing to do";
  // The first set makes own.ini as a copy of the shared file. The new key itself stays in the
  // cache until the flush, so the copy does not show LogBackup yet.
  ASSERT_EQ(OS_STS_SUCCESS, m_pcfg->ConstIniSet("dsIdentity", "LogBackup", "2"));
  EXPECT_EQ("[dsIdentity]\nDebug=3\n", ReadFileText(m_own)) << "the own file starts as a copy";
  ASSERT_EQ(OS_STS_SUCCESS, m_pcfg->ConstIniFlush());
  EXPECT_EQ("[dsIdentity]\nDebug=3\nLogBackup=2\n", ReadFileText(m_own));
  EXPECT_EQ("[dsIdentity]\nDebug=3\n", ReadFileText(m_shared));
  // LogBackup is only in own.ini, so finding it shows that reads have moved there from the shared
  // file.
  ASSERT_EQ(OS_STS_SUCCESS, m_pcfg->ConstIniGet("dsIdentity", "logbackup", value, sizeof value));
  EXPECT_STREQ("2", value);
}

TEST_F(CosCfgProfileHandle, RegistryValuesByKindWithTheKeyMadeSafe) {
  char value[64];
  // The lookup after the file is written must succeed, so this early failure must not be
  // remembered.
  EXPECT_EQ(OS_STS_FAIL, m_pcfg->GetRegistry(OS_CFGREGISTRY_USER, "Level", value, sizeof value)) << "no file";
  testsupport::RunProgram({"mkdir", "-p", m_system + "/m1"}, nullptr);
  WriteFileText(m_system + "/m1/registry.ini", "[machine]\nLevel=m\n[user]\nSoftware_App_Level=u\n");
  // Each backslash in the key becomes an underscore, so Software\App\Level is looked up as
  // Software_App_Level. The kind picks the section, here [user].
  ASSERT_EQ(OS_STS_SUCCESS, m_pcfg->GetRegistry(OS_CFGREGISTRY_USER, "Software\\App\\Level", value, sizeof value));
  EXPECT_STREQ("u", value);
  ASSERT_EQ(OS_STS_SUCCESS, m_pcfg->GetRegistry(OS_CFGREGISTRY_MACHINE, "Level", value, sizeof value));
  EXPECT_STREQ("m", value);
  // 3 is not a valid kind. It is reported as a bad argument, apart from the plain failure that a
  // missing file gives.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, m_pcfg->GetRegistry((EOSCFGREGISTRY)3, "Level", value, sizeof value));
}
