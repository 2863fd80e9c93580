// Stamp graphic files: copies into the stamp folder under names that do
// not clash, deletes confined to that folder, and the database's requests.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "db/db_dbstampfile.h"
#include "tests/db/test_dbsettings_support.h"

namespace {

// Runs the stamp file functions on real files under the test's private directory and checks the
// returned status, the files left on disk and the logged error. Most tests go through Copy, which
// fixes the source and target folder and hands back the path the library chose. Results build on
// one another within a test: each copy changes which names are free for the next. The last test
// instead sends XML requests through the database object.
class StampFiles : public dbsettest::SettingsTest {
 protected:
  void SetUp() override {
    // The base goes first because it builds the database and the log folder. m_folder is only
    // named here, not created.
    SettingsTest::SetUp();
    m_folder = m_dir / "profiles/stamps";
    m_source = m_dir / "logo.png";
    testsupport::WriteFileText(m_source, "graphic");
  }
  std::string Copy(const std::string& a_source) {
    char destination[DB_STAMP_PATH_SIZE] = {};
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value. The call passes no buffer size, so the array must have DB_STAMP_PATH_SIZE bytes.
    EXPECT_EQ(DB_STS_SUCCESS, DbStampFileCopy(m_folder.c_str(), a_source.c_str(), destination));
    return destination;
  }
  std::string m_folder;
  std::string m_source;
};

TEST_F(StampFiles, CopiesTakeNamesThatDoNotClash) {
  EXPECT_EQ(m_folder + "/logo.png", Copy(m_source));
  // Order matters: logo.png is now taken, so "_copy" goes in before the extension. The next copy
  // finds both names taken and gains a second "_copy".
  EXPECT_EQ(m_folder + "/logo_copy.png", Copy(m_source));
  // A graphic of the folder itself is copied beside it.
  EXPECT_EQ(m_folder + "/logo_copy_copy.png", Copy(m_folder + "/logo.png"));
  EXPECT_EQ("graphic", testsupport::ReadFileText(m_folder + "/logo_copy_copy.png"));
  EXPECT_EQ("graphic", testsupport::ReadFileText(m_source));
  std::string plain = m_dir / "badge";
  testsupport::WriteFileText(plain, "b");
  EXPECT_EQ(m_folder + "/badge", Copy(plain));
  EXPECT_EQ(m_folder + "/badge_copy", Copy(plain));
  // No temporary file is left behind.
  int files = 0;
  for (const char* name : {"logo.png", "logo_copy.png", "logo_copy_copy.png", "badge", "badge_copy"})
    files += testsupport::FileExists(m_folder + "/" + name);
  EXPECT_EQ(5, files);
  // Counts every entry, dot files included, so a leftover under an unexpected name fails here
  // although the five known names exist.
  EXPECT_EQ(0, system(("test $(ls -A '" + m_folder + "' | wc -l) -eq 5").c_str()));
}

TEST_F(StampFiles, NameTooLongForCopyIsRefused) {
  // The first copy's path just fits; "_copy" would not.
  m_folder = testsupport::MakeFolderOfLength(m_dir.path(), DB_STAMP_PATH_SIZE - 1 - 2 - strlen("/logo.png"));
  // This path is DB_STAMP_PATH_SIZE - 3 characters long, leaving room for two more before the
  // terminator, while "_copy" needs five.
  Copy(m_source);
  char destination[DB_STAMP_PATH_SIZE] = {};
  EXPECT_EQ(DB_STS_FAIL, DbStampFileCopy(m_folder.c_str(), m_source.c_str(), destination));
  EXPECT_TRUE(Logged("Error - FileName '_copy' is too long"));
}

TEST_F(StampFiles, DeletesOnlyFilesOfTheFolder) {
  Copy(m_source);
  // Yields logo_copy.png, which the second row deletes through a path containing "..".
  Copy(m_source);
  std::string outside = m_dir / "keep.png";
  testsupport::WriteFileText(outside, "keep");
  // The link's name lies in the folder but its target does not, and the delete must refuse it.
  ASSERT_EQ(0, symlink(outside.c_str(), (m_folder + "/link.png").c_str()));
  struct Row {
    std::string szPath;
    EDBSTS edbsts;
  } rows[] = {
      {"logo.png", DB_STS_SUCCESS},
      {m_folder + "/../stamps/logo_copy.png", DB_STS_SUCCESS},
      {"missing.png", DB_STS_SUCCESS},
      {outside, DB_STS_FAIL},
      {"../keep.png", DB_STS_FAIL},
      {"link.png", DB_STS_FAIL},
      {"..", DB_STS_FAIL},
      {m_folder + "/", DB_STS_FAIL},
  };
  // A missing file counts as deleted, so that row expects success.
  for (const Row& row : rows) EXPECT_EQ(row.edbsts, DbStampFileDelete(m_folder.c_str(), row.szPath.c_str())) << row.szPath;
  EXPECT_FALSE(testsupport::FileExists(m_folder + "/logo.png"));
  EXPECT_FALSE(testsupport::FileExists(m_folder + "/logo_copy.png"));
  EXPECT_EQ("keep", testsupport::ReadFileText(outside));
  EXPECT_TRUE(Logged("Error - StampGraphic to delete is not a file of the stamp folder"));
}

TEST_F(StampFiles, DatabaseRequestsNeedAnExistingGraphicAndAStampFolder) {
  std::string request = "<stampgraphicfilename><![CDATA[" + m_source + "]]></stampgraphicfilename>";
  EXPECT_EQ(DB_STS_FAIL, Db()->StampGraphicAdd("<stampgraphicfilename>/no/such/file.png</stampgraphicfilename>"));
  EXPECT_TRUE(Logged("Error - Cannot add StampGraphic. Provided file does not exist..."));
  // This graphic exists, so the request passes the existence check and is refused on size.
  EXPECT_EQ(DB_STS_FAIL, Db()->StampGraphicAdd(request.c_str()));
  EXPECT_TRUE(Logged("Error - Cannot add StampGraphic. Provided file exceeds max size..."));
  // Without a user profile directory nothing is deleted.
  EXPECT_EQ(DB_STS_FAIL, Db()->StampGraphicDelete(request.c_str()));
  EXPECT_TRUE(testsupport::FileExists(m_source));
}

}  // namespace
