// The configuration dump: its file name, its sections, and no secret value.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_cosmem.h"
#include "tests/os/test_coscfg_support.h"
#include "tests/support/replaced_file.h"
#include "tests/support/support.h"

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Checks the configuration dump from three sides: which names count as secret, what the written
// text contains, and which file it goes to. The fixture gives each test a temporary folder and a
// driver body; a test fills the body, calls Dump and reads the file back or lists the folder.
// Secrets can reach the dump from the environment, the INI text and the caller's own tables, and
// each route is planted here.
TEST(CosCfgDump, SecretNames) {
  // PIN counts when it stands as a word of its own, set off by an underscore or by capitals as in
  // DevicePin. The same letters inside SHIPPING, SPINNER or ForcePing must not hide a harmless
  // value.
  struct {
    const char* name;
    bool secret;
  } cases[] = {{"VSQ_PFX_PASSWORD", true}, {"DB_PASSWD", true},       {"API_TOKEN", true},
               {"AWS_SECRET_ACCESS_KEY", true}, {"SSH_PRIVATE_FILE", true}, {"PIN", true},
               {"DEVICE_PIN", true},       {"DevicePin", true},       {"PdfrasterPfxPassword00", true},
               {"ServiceCredential", true}, {"ForcePingFormatWindows", false}, {"SHIPPING", false},
               {"SPINNER", false},         {"PATH", false},           {"HOME", false}};
  for (const auto& c : cases) EXPECT_EQ(c.secret, OsCfgIsSecretName(c.name)) << c.name;
}

namespace {

class CosCfgDumpFile : public ::testing::Test {
 protected:
  TempDir m_dir;
  // Declared before the body, so it is destroyed after it. Tracked memory must exist while the
  // body builds its list of environment variables.
  std::unique_ptr<COsMem> m_mem{new COsMem(OS_MEM_METHOD_MALLOC, 1)};
  std::unique_ptr<COsCfgImpl> m_body{new COsCfgImpl("drv", OS_CFG_ENTITY_DRIVER)};
  // Unset here so that the folder passed to Dump decides; the FileNames test sets the variable
  // itself for its second half.
  ScopedEnv m_special{"VSQ_OSCFGDIR", nullptr};

  std::vector<std::string> Files() { return coscfgtest::FolderNames(m_dir.path()); }
};

}  // namespace

TEST_F(CosCfgDumpFile, SectionsInOrderWithoutSecretValues) {
  // These three variables cover the ways a value is printed: a secret with a value as <set>, an
  // empty secret as <empty>, and any other as it stands.
  ScopedEnv secret("DRV_TEST_PASSWORD", "hunter2-value");
  ScopedEnv empty("DRV_TEST_TOKEN", "");
  ScopedEnv plain("DRV_TEST_PLAIN", "visible");
  // The numbers start at 1001 and a null name ends each table. The second section is numbered
  // 1003, not 1002, and the dump is expected to head it [0x000002] instead of [Other].
  std::vector<OsCfgLookup> sections = {{"Scanner", 1001}, {"Other", 1003}, {nullptr, 1000}};
  std::vector<OsCfgLookup> tags = {{"Mode", 1001}, {"UserPin", 1002}, {nullptr, 1000}};
  std::vector<const char*> data(3 * 3, nullptr);
  // The index is section offset times 3 plus tag offset, counted from 1000. Section 1001 with tag
  // 1002 is 1 * 3 + 2 = 5, the UserPin of Scanner; index 4 is its Mode.
  data[1 * 3 + 2] = "4321";
  data[1 * 3 + 1] = "duplex";
  char arguments[256];
  // The tables are handed over as printed addresses inside the arguments text, so the vectors must
  // not grow or go away once this line has run.
  snprintf(arguments, sizeof arguments, "<cfgsectionptr>%p</cfgsectionptr><cfgtagptr>%p</cfgtagptr><cfgdataptr>%p</cfgdataptr>",
           (void*)sections.data(), (void*)tags.data(), (void*)data.data());
  m_body->ReadCallerTables(arguments);
  m_body->WriteDebugDefaults();
  m_body->SetDefaults();
  snprintf(m_body->m_szSystemDirectory, sizeof m_body->m_szSystemDirectory, "/opt/velmora");
  // The raw INI text is dumped as well, so a secret inside it has to be masked within the line and
  // not just by the name of the field.
  snprintf(m_body->m_szFileData, sizeof m_body->m_szFileData, "PfxPassword=s3cr3t-ini");

  ASSERT_EQ(OS_STS_SUCCESS, m_body->Dump(m_dir.path().c_str()));
  std::string text = ReadFileText(m_dir / "vsqoscfg.txt");
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    ASSERT_EQ('\r', text[at - 1]) << "CR LF line ends";
  // The line ends on both sides make the match cover a whole line, so neither a longer name nor
  // trailing text could satisfy it.
  EXPECT_NE(std::string::npos, text.find("\r\nDRV_TEST_PASSWORD=<set>\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\nDRV_TEST_TOKEN=<empty>\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\nDRV_TEST_PLAIN=visible\r\n"));
  // The three searches take one raw secret from each route: the environment, the INI text and the
  // caller's table.
  EXPECT_EQ(std::string::npos, text.find("hunter2"));
  EXPECT_EQ(std::string::npos, text.find("s3cr3t"));
  EXPECT_EQ(std::string::npos, text.find("4321"));
  EXPECT_NE(std::string::npos, text.find("m_szFileData                        = <PfxPassword=<set>>\r\n"));

  // The double angle brackets around <set> and <empty> are right: the outer pair delimits every
  // value in these sections, the inner pair belongs to the mask.
  const char* inOrder[] = {"\r\n*** Environmentals ***************************************\r\n\r\n",
                           "\r\n*** CFG Info *********************************************\r\n\r\n",
                           "OS_CFGINFO_OS_BUILDSTRING.............0\r\n",
                           "OS_CFGINFO_CPU_HYPERVENDORSTRING......",
                           "\r\n*** OS Library Items *************************************\r\n\r\nOS_CFGSECTION_MAIN\r\n",
                           "HomeDirectory                                    <>\r\n",
                           "0x000005                                         <>\r\n",
                           "LogBackup                                        <6>\r\n",
                           "\r\nOS_CFGSECTION_SUPPORTEDSIZES\r\nN00 ",
                           "N50 ",
                           "\r\nOS_CFGSECTION_VSQ_ALL\r\nOS_CFGTAG_JPEGQUANTIZATION_Y_00 ",
                           "OS_CFGTAG_JPEGQUANTIZATION_CBCR_100              <0101",
                           "\r\n*** Local Items *************************************\r\n",
                           "\r\n[Scanner]\r\nMode                                             <duplex>\r\n"
                           "UserPin                                          <<set>>\r\n",
                           "\r\n[0x000002]\r\nMode                                             <>\r\n"
                           "UserPin                                          <<empty>>\r\n",
                           "\r\n*** Directories *************************************\r\n\r\n---\r\n"
                           "m_szSystemDirectory                 = </opt/velmora>\r\n",
                           "m_szServiceName                     = <>\r\n---\r\n"};
  size_t at = 0;
  for (const char* part : inOrder) {
    // Each search starts where the previous part was found, so the parts must appear in this
    // order, though other text may stand between them.
    size_t found = text.find(part, at);
    ASSERT_NE(std::string::npos, found) << part;
    at = found;
  }
}

TEST_F(CosCfgDumpFile, FileNames) {
  COsCfgImpl utility("tool", OS_CFG_ENTITY_UTILITY);
  // The utility's model becomes part of its file name, giving vsqoscfg_m1.txt, while the driver
  // body writes plain vsqoscfg.txt and replaces it on the second dump.
  utility.Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, "m1");
  ASSERT_EQ(OS_STS_SUCCESS, utility.Dump(m_dir.path().c_str()));
  ASSERT_EQ(OS_STS_SUCCESS, m_body->Dump(m_dir.path().c_str()));
  ASSERT_EQ(OS_STS_SUCCESS, m_body->Dump(m_dir.path().c_str()));
  EXPECT_EQ(std::vector<std::string>({"vsqoscfg.txt", "vsqoscfg_m1.txt"}), Files()) << "the same name again";

  TempDir special;
  // Declared after the folder it names, so the variable is put back before the folder goes. Dump
  // gets a null folder below and takes this one.
  ScopedEnv specialDir("VSQ_OSCFGDIR", special.path().c_str());
  ASSERT_EQ(OS_STS_SUCCESS, m_body->Dump(nullptr));
  // The pause separates the two dumps in time, because the test needs two different file names.
  usleep(5000);
  ASSERT_EQ(OS_STS_SUCCESS, m_body->Dump(nullptr));
  std::string out;
  testsupport::RunProgram({"ls", special.path()}, &out);
  // Written to a pipe or file, ls puts one name on each line, so the line ends count the files.
  EXPECT_EQ(2u, std::count(out.begin(), out.end(), '\n')) << "a new file for each dump: " << out;
  EXPECT_EQ(0u, out.find("vsqoscfg_"));
  // The first line end sits right after the first name, so its position is that name's length: 9 +
  // 17 + 4 = 30.
  EXPECT_EQ(std::string("vsqoscfg_").size() + 17 + 4, out.find('\n')) << out;
}

// The dump replaces its file whole: a file there keeps its bits (never a
// setuid bit), a link or nothing gives 0644 within the umask, and no
// temporary file is left.
TEST_F(CosCfgDumpFile, ADumpKeepsTheBitsOfTheFileItReplaces) {
  for (const replacedfile::Case& c : replacedfile::FixedNameCases()) {
    SCOPED_TRACE(c.szLabel);
    // Each case gets its own folder, named by its mode bits as a decimal number. Two cases with
    // the same bits would make mkdir fail.
    const std::string folder = m_dir / ("dump" + std::to_string((int)c.before));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    // A fatal assertion inside a helper only leaves the helper; the macro carries the failure up
    // and stops the test.
    ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(folder, "vsqoscfg.txt", c));
    // Listed after planting and before the dump, so that the check afterwards can tell a leftover
    // file from one that was there already.
    const auto before = replacedfile::Entries(folder);
    ASSERT_EQ(OS_STS_SUCCESS, m_body->Dump(folder.c_str()));
    replacedfile::ExpectReplaced(folder, "vsqoscfg.txt", c, "=", before);
  }
}

TEST_F(CosCfgDumpFile, AFolderThatCannotBeMadeFails) {
  // A regular file in the place of a parent folder makes the creation fail for every user, root
  // included, which a folder without write permission would not.
  testsupport::WriteFileText(m_dir / "file", "x");
  EXPECT_EQ(OS_STS_IO_ERROR, m_body->Dump((m_dir / "file/below").c_str()));
  EXPECT_FALSE(FileExists(m_dir / "file/below"));
}
