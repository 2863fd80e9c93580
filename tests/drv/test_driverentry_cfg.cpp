// The driver's own configuration table as the platform's store reads it:
// sections and tags by number and by name, the coded defaults, and the
// encryption password shown only as set in the configuration dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/drv/test_drv_support.h"

namespace {

class DriverConfigTest : public drvtest::DriverPlatformTest {};

TEST_F(DriverConfigTest, DefaultsByNumberAndByName) {
  const struct {
    unsigned int section;
    unsigned int tag;
    const char* value;
  } kRows[] = {{1001, 1001, ""},    {1001, 1002, "0"},     {1001, 1006, "2"},  {1001, 1008, "3"},
               {1001, 1015, ""},    {1001, 1022, "0"},     {1001, 1026, "-1"}, {1001, 1031, "2"},
               {1001, 1032, "0"},   {1002, 1033, "false"}, {1002, 1034, "false"}, {1003, 1036, ""},
               {1003, 1040, ""},    {1002, 1001, ""}};
  for (const auto& row : kRows)
    EXPECT_STREQ(row.value, m_cfg->Get(row.section, row.tag)) << row.section << "/" << row.tag;
  EXPECT_STREQ("2", m_cfg->Get("dsIdentity", "ForceGuiBounce"));
  EXPECT_STREQ("false", m_cfg->Get("Images", "appsave"));
  EXPECT_STREQ("1", m_cfg->Get("dsIdentity", "ForceShowDriverAssistant"));
}

TEST_F(DriverConfigTest, ThePfxPasswordIsNeverDumped) {
  m_cfg->Set(DRV_CFGSECTION_ENCRYPTIONPROFILES, 1036, "hunter2-pfx");
  m_cfg->Set(DRV_CFGSECTION_ENCRYPTIONPROFILES, 1035, "/keys/a.pfx");
  const std::string folder = m_dir / "dump";
  ASSERT_EQ(OS_STS_SUCCESS, m_cfg->Dump(folder.c_str()));
  std::string dump;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) dump += testsupport::ReadFileText(entry.path());
  ASSERT_NE(std::string::npos, dump.find("[EncryptionProfiles]")) << folder;
  EXPECT_EQ(std::string::npos, dump.find("hunter2-pfx"));
  EXPECT_NE(std::string::npos, dump.find("<set>"));
  EXPECT_NE(std::string::npos, dump.find("/keys/a.pfx"));
  EXPECT_EQ(std::string::npos, LogText().find("hunter2-pfx"));
}

}  // namespace
