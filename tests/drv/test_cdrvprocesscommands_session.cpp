// The session commands as far as they reach without a device: the host's
// wishes left in the model configuration and the language, a device that
// cannot be opened, and the bounce without a device facade.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "os/os_coslocale.h"
#include "tests/drv/test_drv_model_support.h"

using drvtest::Status;

namespace {

class SessionCommandTest : public drvtest::ModelDispatchTest {
 protected:
  void SetUp() override {
    m_locale = std::make_unique<COsLocale>();
    ModelDispatchTest::SetUp();
    ToOpened();
  }
  void TearDown() override {
    ModelDispatchTest::TearDown();
    m_locale.reset();
  }
  // A session end leaves the driver open with no session, where a session
  // begin is admitted.
  void ToOpened() {
    m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
    ASSERT_EQ("success", Status(Command("<sessionend/>")));
  }
  std::unique_ptr<COsLocale> m_locale;
  bool Has(const char* a_szKey) { return m_database->ConfigExists(a_szKey, DB_CONFIG_TARGET_SCANNER); }
  bool InList(const char* a_szList, const char* a_szValue) {
    return m_database->ConfigEnumExists(a_szList, a_szValue, DB_CONFIG_TARGET_SCANNER);
  }
};

TEST_F(SessionCommandTest, OnlyTheExactTrueAddsAKey) {
  Command("<sessionbegin><skipresourceunlock>TRUE</skipresourceunlock><usesheetheight>true</usesheetheight>"
          "<monitorbuttonevents>yes</monitorbuttonevents></sessionbegin>");
  EXPECT_FALSE(Has("skipresourceunlock"));
  EXPECT_TRUE(Has("usesheetheight"));
  EXPECT_FALSE(Has("monitorbuttonevents"));
}

TEST_F(SessionCommandTest, LanguageFallsBackToEnglish) {
  struct Case {
    const char* szLanguage;
    int iExpected;
  } cases[] = {{"de_deu", OS_LANGUAGE_DE_DEU}, {"xx_none", OS_LANGUAGE_EN_USA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szLanguage);
    ToOpened();
    Command(std::string("<sessionbegin><language>") + c.szLanguage + "</language></sessionbegin>");
    EXPECT_EQ(c.iExpected, m_database->GetCurrentLongFromId(DB_ID_LANGUAGE));
  }
}

// Each <id> starts a list of its own; actions go to the list's "_action".
TEST_F(SessionCommandTest, SupportListsNameTheHostsValues) {
  Command(
      "<sessionbegin><ui>none</ui><compressionallowed>group4</compressionallowed>"
      "<compressionallowed>jpeg</compressionallowed><profileitem><value>mine</value></profileitem>"
      "<setsupport><enum><id>imageformat</id><action>constrain</action><value>bw</value><value>gray</value></enum>"
      "<enum><id>compression</id><action>remove</action><value>jpeg</value></enum></setsupport></sessionbegin>");
  EXPECT_STREQ("none", m_database->ConfigGetString("ui", DB_CONFIG_TARGET_SCANNER));
  EXPECT_STREQ("mine", m_database->ConfigGetString("profileitem", DB_CONFIG_TARGET_SCANNER));
  EXPECT_TRUE(InList("compressionallowed", "group4"));
  EXPECT_TRUE(InList("compressionallowed", "jpeg"));
  EXPECT_TRUE(InList("app_imageformat", "bw"));
  EXPECT_TRUE(InList("app_imageformat", "gray"));
  EXPECT_TRUE(InList("app_imageformat_action", "constrain"));
  EXPECT_FALSE(InList("app_imageformat", "jpeg"));
  EXPECT_TRUE(InList("app_compression", "jpeg"));
  EXPECT_TRUE(InList("app_compression_action", "remove"));
}

// The facade here has no device: the open fails with the device's word and
// the task ends with that failure, so the state machine takes the fail
// row: the driver stays Opened, where a set is refused.
TEST_F(SessionCommandTest, ADeviceThatCannotOpenTakesTheFailRow) {
  EOSSTS sts = OS_STS_SUCCESS;
  const std::string reply = Command("<sessionbegin><ui>none</ui></sessionbegin>", &sts);
  EXPECT_EQ("fail", Status(reply));
  EXPECT_NE(OS_STS_SUCCESS, sts);
  EXPECT_EQ(DRV_STATE_OPENED, m_fsm->GetCurrentState());
  EXPECT_TRUE(Logged("Unable to open device..."));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply));
  EXPECT_EQ("invalidstate", Status(Command("<set><id>imageresolutionx</id><valuecurrent>200_dpi</valuecurrent></set>")));
}

TEST_F(SessionCommandTest, BounceWithoutADeviceAnswersSuccess) {
  EXPECT_EQ("success", Status(Command("<sessionbounce/>")));
}

}  // namespace
