// The profile list reached from the host thread and the GUI dispatcher at
// once: the database's profile operations take its lock, so reports made
// on one thread and profiles chosen and created on the other never meet
// half done.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/db/test_dbprofile_support.h"

namespace {

using dbprofiletest::ProfileTest;
using dbprofiletest::ProfileText;

class ProfileListThreads : public ProfileTest {};

TEST_F(ProfileListThreads, ReportsAndChoicesOnTwoThreads) {
  testsupport::WriteFileText(m_installed + "/a.profile", ProfileText("Alpha", "a", ""));
  CDatabase* db = Loaded();
  std::thread gui([db] {
    for (int i = 0; i < 20; i++) {
      const char* report = db->ProfileReportProfileList();
      std::string copy = report ? report : "";
      EXPECT_NE(std::string::npos, copy.find("<reportprofilelist>"));
      db->ProfileFree();
    }
  });
  for (const char* name : {"Alpha", "Default", "Alpha"}) EXPECT_EQ(DB_STS_SUCCESS, db->ProfileSetCurrent(name));
  EXPECT_EQ(DB_STS_SUCCESS, db->ProfileCreate("Mine", nullptr));
  gui.join();
  const char* report = db->ProfileReportProfileItem(1);
  ASSERT_TRUE(report);
  EXPECT_NE(std::string::npos, std::string(report).find("<![CDATA[Mine]]>"));
}

}  // namespace
