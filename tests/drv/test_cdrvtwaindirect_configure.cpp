// Pass 2 of a TWAIN Direct task on the simulated duplex model: the
// configure action writes the first acceptable stream into the settings,
// camera by camera; the encryption actions select or report the profiles
// of the driver's configuration.
#include <gtest/gtest.h>

#include "tests/drv/test_cdrvtwaindirect_support.h"

namespace {

using namespace tdtest;

const int kOn = DB_ID_CAMERAENABLE_ENUM_TRUE;
const int kOff = DB_ID_CAMERAENABLE_ENUM_FALSE;

class TwainDirectConfigure : public TwainDirectTest {
 protected:
  std::vector<int> Cameras() {
    std::vector<int> cameras;
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) cameras.push_back(Current(DB_ID_CAMERAENABLE, bin));
    return cameras;
  }
  std::vector<int> PerCamera(EDBID a_edbid) {
    std::vector<int> values;
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) values.push_back(Current(a_edbid, bin));
    return values;
  }
};

// The streams are alternatives: one that pass 1 gave up on is skipped and
// the next one is configured, alone.
TEST_F(TwainDirectConfigure, TheFirstAcceptableStreamIsTheOneConfigured) {
  std::string refused = Source("feeder", {PixelFormat("bw1", {Attribute("resolution", {"\"huge\""})})});
  std::string accepted = Source("feederFront", {PixelFormat("bw1", {Attribute("resolution", {"300"})})});
  std::string third = Source("feeder", {PixelFormat("bw1", {Attribute("resolution", {"150"})})});
  Outcome outcome = Run(Configure({Stream({refused}), Stream({accepted}), Stream({third})}).c_str());
  ASSERT_TRUE(outcome.blRan) << outcome.reply;
  EXPECT_EQ(DB_ID_XRESOLUTION_ENUM_300_DPI, Current(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(DB_ID_PAPERSOURCE_ENUM_ADF, Current(DB_ID_PAPERSOURCE, DB_BIN_MACHINE));
  rapidjson::Document reply = Parse(outcome.reply);
  ASSERT_FALSE(reply.HasParseError()) << outcome.reply;
  const rapidjson::Value& streams = reply["actions"][0]["streams"];
  ASSERT_EQ(1u, streams.Size());
  EXPECT_STREQ("stream1", streams[0]["name"].GetString());
  EXPECT_STREQ("feederFront", streams[0]["sources"][0]["source"].GetString());
  EXPECT_TRUE(reply["actions"][0]["results"]["success"].GetBool());
}

// The first pixel format chooses the cameras; one of the other kind added
// to the same source turns automatic colour on for its camera.  Each
// pixel format's values go to its own camera, and the two-sided scan
// spreads them to the rear.
TEST_F(TwainDirectConfigure, AColourAndABitonalPixelFormatOfOneSource) {
  Outcome outcome = Run(Configure({Stream({Source("feeder", {PixelFormat("rgb24", {Attribute("resolution", {"300"})}),
                                                            PixelFormat("bw1", {Attribute("resolution", {"200"})})})})})
                            .c_str());
  ASSERT_TRUE(outcome.blRan) << outcome.reply;
  EXPECT_EQ((std::vector<int>{kOff, kOff, kOn, kOn}), Cameras());
  EXPECT_EQ(DB_ID_AUTOCOLORCONTENT_ENUM_LOW, Current(DB_ID_AUTOCOLORCONTENT, DB_BIN_BITONAL_FRONT));
  EXPECT_EQ((std::vector<int>{DB_ID_XRESOLUTION_ENUM_200_DPI, DB_ID_XRESOLUTION_ENUM_200_DPI,
                              DB_ID_XRESOLUTION_ENUM_300_DPI, DB_ID_XRESOLUTION_ENUM_300_DPI}),
            PerCamera(DB_ID_XRESOLUTION));
  EXPECT_EQ(DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_FRONT, Current(DB_ID_WINDOWBIN, DB_BIN_MACHINE));
}

TEST_F(TwainDirectConfigure, AFrontAndARearSourceTurnSidesDifferentOn) {
  Outcome outcome = Run(Configure({Stream({Source("feederFront", {PixelFormat("bw1", {Attribute("threshold", {"100"})})}),
                                           Source("feederRear", {PixelFormat("bw1", {Attribute("threshold", {"200"})})})})})
                            .c_str());
  ASSERT_TRUE(outcome.blRan) << outcome.reply;
  EXPECT_EQ(DB_ID_SIDESDIFFERENT_ENUM_TRUE, Current(DB_ID_SIDESDIFFERENT, DB_BIN_MACHINE));
  EXPECT_EQ((std::vector<int>{kOn, kOn, kOff, kOff}), Cameras());
  // The sides keep their own values: nothing is copied from side to side.
  EXPECT_EQ(100, Current(DB_ID_THRESHOLD, DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(200, Current(DB_ID_THRESHOLD, DB_BIN_BITONAL_REAR));
}

// The values of an attribute are alternatives: the first the scanner takes
// is applied and the only one reported.
TEST_F(TwainDirectConfigure, ARefusedValueGivesWayToTheNext) {
  Outcome outcome =
      Run(Configure({Stream({Source("feeder", {PixelFormat("bw1", {Attribute("resolution", {"1200", "300"})})})})})
              .c_str());
  ASSERT_TRUE(outcome.blRan) << outcome.reply;
  EXPECT_EQ(DB_ID_XRESOLUTION_ENUM_300_DPI, Current(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT));
  rapidjson::Document reply = Parse(outcome.reply);
  ASSERT_FALSE(reply.HasParseError()) << outcome.reply;
  const rapidjson::Value& values =
      reply["actions"][0]["streams"][0]["sources"][0]["pixelFormats"][0]["attributes"][0]["values"];
  ASSERT_EQ(1u, values.Size());
  EXPECT_EQ(300, values[0]["value"].GetInt());
}

TEST_F(TwainDirectConfigure, TheTimeAndDateOfTheScannerAreNeverWritten) {
  std::string own = std::string(",\"vendor\":\"") + kTwainDirectVendorOwn + "\"";
  Outcome outcome = Run(Configure({Stream({Source("feeder", {PixelFormat("bw1", {Attribute("timedateutc", {"\"20260101\""}, own),
                                                                                 Attribute("stamptextmessage1", {"\"x\""}, own)})})})})
                            .c_str());
  ASSERT_TRUE(outcome.blRan) << outcome.reply;
  EXPECT_STREQ("", m_database->GetCurrentStringFromId(DB_ID_TIMEDATEUTC));
  EXPECT_STREQ("x", m_database->GetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1));
  EXPECT_EQ(std::string::npos, outcome.reply.find("timedateutc")) << outcome.reply;
}

// Configuring starts from the defaults: the default profile's reset, with
// the database marked as updating meanwhile.
TEST_F(TwainDirectConfigure, EveryConfigureStartsWithAReset) {
  Outcome outcome = Run("{\"actions\":[{\"action\":\"configure\"}]}");
  EXPECT_TRUE(outcome.blRan);
  EXPECT_EQ("{\"actions\":[{\"action\":\"configure\",\"results\":{\"success\":true},\"streams\":[]}]}",
            Jq(outcome.reply));
  EXPECT_EQ(0u, m_database->TestDbState(DB_STATE_DEVICEUPDATE));
}

// A configure action that writes nothing resets the settings where the
// last full reset left them.  Once a reset has begun where the one before
// it began and changed nothing, the next such reset costs no pass of the
// setting rules: the first actions get there (the first from the state the
// fixture left, the next from the values each store moved before it), and
// a task of 100 such actions then runs none, counted by the database.  A
// reset that finds a setting changed runs every pass again.
TEST_F(TwainDirectConfigure, ActionsThatChangeNothingRunAtMostOnePass) {
  const char* single = "{\"actions\":[{\"action\":\"configure\"}]}";
  std::vector<unsigned long long> costs;
  for (int run = 0; run < 4 && (costs.empty() || costs.back() != 0); run++) {
    const unsigned long long start = m_database->GetRulePassCount();
    ASSERT_TRUE(Run(single).blRan);
    costs.push_back(m_database->GetRulePassCount() - start);
  }
  ASSERT_EQ(0u, costs.back()) << "no configure action came to change nothing";
  ASSERT_GE(costs.size(), 2u);
  // The passes of the last reset that ran them, over the settings as they
  // stand now.
  const unsigned long long full = costs[costs.size() - 2];
  std::string task = "{\"actions\":[";
  for (int i = 0; i < 100; i++) task += std::string(i ? "," : "") + "{\"action\":\"configure\"}";
  task += "]}";
  const unsigned long long before = m_database->GetRulePassCount();
  Outcome outcome = Run(task.c_str());
  ASSERT_TRUE(outcome.blRan) << outcome.reply;
  EXPECT_EQ(0u, m_database->GetRulePassCount() - before);
  rapidjson::Document reply = Parse(outcome.reply);
  ASSERT_FALSE(reply.HasParseError()) << outcome.reply;
  ASSERT_EQ(100u, reply["actions"].Size());
  for (const rapidjson::Value& action : reply["actions"].GetArray())
    EXPECT_TRUE(action["results"]["success"].GetBool());
  // A changed setting is reset with every pass.
  m_database->SetCurrentLongFromIdBin(DB_ID_THRESHOLD, DB_BIN_BITONAL_FRONT, 77);
  ASSERT_EQ(77, Current(DB_ID_THRESHOLD, DB_BIN_BITONAL_FRONT));
  const unsigned long long changed = m_database->GetRulePassCount();
  ASSERT_TRUE(Run(single).blRan);
  EXPECT_NE(77, Current(DB_ID_THRESHOLD, DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(full, m_database->GetRulePassCount() - changed) << "every setting's value pass and the access pass";
}

class TwainDirectEncryption : public TwainDirectTest {
 protected:
  static std::string Profiles(const std::string& a_profiles) {
    return "{\"actions\":[{\"action\":\"encryptionProfiles\",\"encryptionProfiles\":[" + a_profiles + "]}]}";
  }
};

TEST_F(TwainDirectEncryption, AProfileIsSelectedByItsNameInAnyCase) {
  ConfigureProfile(0, "archive", "pdfraster-aes", "<key>first</key>");
  ConfigureProfile(1, "<![CDATA[Secret]]>", "pdfraster-aes256", "<key>second</key>");
  Outcome outcome = Run(Profiles("{\"name\":\"SECRET\"}").c_str());
  ASSERT_TRUE(outcome.blRan) << outcome.reply;
  EXPECT_EQ("<name><![CDATA[Secret]]></name><profile>pdfraster-aes256</profile><key>second</key>", outcome.buffer);
  EXPECT_EQ("{\"actions\":[{\"action\":\"encryptionProfiles\",\"results\":{\"success\":true}}]}", Jq(outcome.reply));
}

TEST_F(TwainDirectEncryption, AnUnknownNameFollowsTheProfilesException) {
  ConfigureProfile(0, "archive", "pdfraster-aes");
  Outcome outcome =
      Run(Profiles("{\"name\":\"missing\",\"exception\":\"nextEncryptionProfile\"},{\"name\":\"archive\"}").c_str());
  EXPECT_TRUE(outcome.blRan);
  EXPECT_EQ("<name>archive</name><profile>pdfraster-aes</profile>", outcome.buffer);
  outcome = Run(Profiles("{\"name\":\"missing\",\"exception\":\"fail\"},{\"name\":\"archive\"}").c_str());
  EXPECT_FALSE(outcome.blRan);
  EXPECT_EQ("", outcome.buffer);
  EXPECT_EQ("{\"actions\":[]}", Jq(outcome.reply));
  outcome = Run(Profiles("{\"name\":\"missing\"}").c_str());
  EXPECT_TRUE(outcome.blRan);
  EXPECT_EQ("", outcome.buffer);
}

// A profile too long to hand back whole fails the task: images must never
// go out unencrypted after a reported choice, and the profile is a secret.
TEST_F(TwainDirectEncryption, AProfileTooLongFailsAndIsNeverLogged) {
  m_log->SetDebugLevel(1);
  ConfigureProfile(0, "big", "pdfraster-aes", "<key>TOPSECRET" + std::string(2100, 'k') + "</key>");
  Outcome outcome = Run(Profiles("{\"name\":\"big\"}").c_str());
  EXPECT_FALSE(outcome.blRan);
  EXPECT_EQ("", outcome.buffer);
  EXPECT_EQ("{\"actions\":[{\"action\":\"encryptionProfiles\",\"results\":{\"code\":\"invalidValue\",\"jsonKey\":"
            "\"actions[0].encryptionProfiles[0]\",\"success\":false}}]}",
            Jq(outcome.reply));
  EXPECT_FALSE(Logged("TOPSECRET"));
  EXPECT_TRUE(Logged("td> action: encryptionProfiles"));
}

TEST_F(TwainDirectEncryption, TheReportListsTheConfiguredProfiles) {
  Outcome outcome = Run("{\"actions\":[{\"action\":\"encryptionReport\"}]}");
  EXPECT_TRUE(outcome.blRan);
  EXPECT_EQ("{\"action\":\"encryptionReport\",\"encryptionReport\":{\"encryptionPublicKeys\":[]}}", Jq(outcome.reply));
  ConfigureProfile(0, "archive", "pdfraster-aes", "<key>k</key>");
  ConfigureProfile(1, "mail\"box", "pdfraster-aes256");
  ConfigureProfile(2, "", "unnamed");
  ConfigureProfile(3, "after", "never");
  outcome = Run("{\"actions\":[{\"action\":\"encryptionReport\"}]}");
  EXPECT_EQ("{\"action\":\"encryptionReport\",\"encryptionReport\":{\"encryptionProfiles\":[{\"name\":\"archive\","
            "\"profile\":\"pdfraster-aes\"},{\"name\":\"mail\\\"box\",\"profile\":\"pdfraster-aes256\"}],"
            "\"encryptionPublicKeys\":[]}}",
            Jq(outcome.reply));
  EXPECT_EQ(std::string::npos, outcome.reply.find("<key>"));
}

}  // namespace
