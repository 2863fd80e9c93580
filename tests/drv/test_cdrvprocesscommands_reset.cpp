// Rename, reset and the resource bracket, and the remaining commands:
// device status, TWAIN Direct, the UI without a GUI, the UI end's report,
// and replies of every setting of both models that a reader accepts.
#include <gtest/gtest.h>

#include <string>

#include "tests/drv/test_drv_model_support.h"

using drvtest::Element;
using drvtest::Status;
using testsupport::CountOf;

namespace {

// Sends host command text through the driver's command road on a simulated model and checks the
// reply together with what the database holds afterwards. A test usually prepares settings
// directly in m_database, sends a task with Command, and then picks the status and single elements
// out of the reply text. Writing to the database first matters: a setting still at its default
// would pass a reset check even if the reset did nothing. The later fixtures change the model
// itself, SortTest through its Inquiry text and EverySettingTest through the model name it
// returns. Several replies are also run through WellFormed.
class ResetTest : public drvtest::ModelDispatchTest {};

TEST_F(ResetTest, ResettingASwitchAlsoResetsTheValueItSwitchesOn) {
  CDbDatum* enabled = m_database->Find(DB_ID_BATCHCOUNTENABLED);
  CDbDatum* count = m_database->Find(DB_ID_BATCHCOUNT);
  if (!enabled || !count) GTEST_SKIP() << "the duplex model has no batch count";
  // The value is looked up by its name; when the lookup gives nothing above 0, the raw value 2 is
  // set instead.
  m_database->SetCurrentLong(enabled, EnumOf(DB_ID_BATCHCOUNTENABLED, "on") > 0 ? EnumOf(DB_ID_BATCHCOUNTENABLED, "on") : 2, false);
  // One step above the default stays on the range's grid and differs from the default, so the
  // comparison after the reset can tell a reset count from an untouched one.
  m_database->SetCurrentLong(count, m_database->GetDefaultLong(count) + m_database->RangeGetCurrentStep(count), false);
  const std::string reply = Command("<reset><id>" + HostName(DB_ID_BATCHCOUNTENABLED) + "</id></reset>");
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ(m_database->GetDefaultLong(count), m_database->GetCurrentLong(count));
  // The command named the switch alone, yet the reply has to report the count too, or the host
  // would go on showing a stale value.
  EXPECT_NE(std::string::npos, reply.find("<id>" + HostName(DB_ID_BATCHCOUNT) + "</id>"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

TEST_F(ResetTest, ReadOnlyUnknownAndFixedIds) {
  CDbDatum* contrast = m_database->Find(DB_ID_CONTRAST);
  ASSERT_NE(nullptr, contrast);
  // The value lies one step away from where it stood, so a reset that got through despite the
  // read-only access would show as a change.
  const int value = m_database->GetCurrentLong(contrast) + m_database->RangeGetCurrentStep(contrast);
  m_database->SetCurrentLong(contrast, value, false);
  m_database->SetAccess(contrast, DB_ACCESS_READONLY);
  EXPECT_EQ("readonly", Status(Command("<reset><id>" + HostName(DB_ID_CONTRAST) + "</id></reset>")));
  EXPECT_EQ(value, m_database->GetCurrentLong(contrast));
  // Starts as success, so the failure checked below must have been written by the call.
  EOSSTS sts = OS_STS_SUCCESS;
  EXPECT_EQ("fail", Status(Command("<reset><id>nosuchsetting</id></reset>", &sts)));
  EXPECT_EQ(OS_STS_FAIL, sts);
  EXPECT_EQ("fail", Status(Command("<reset><id>outputimagecount</id></reset>")));
  EXPECT_EQ("success", Status(Command("<reset><id>customoverride</id></reset>")));
  // The inner Element cuts out the region report and the outer one reads the id within it, so an
  // id elsewhere in the reply cannot satisfy the check.
  EXPECT_EQ("imagecroppingregion",
            Element(Element(Command("<reset><id>imagecroppingregion</id></reset>"), "reportregion"), "id"));
  EXPECT_EQ("fail", Status(Command("<rename><id>window</id><profileitem><text>x</text></profileitem></rename>")));
}

// With the sides alike, a camera setting is reset on both sides.
TEST_F(ResetTest, ACameraSettingIsResetOnBothSides) {
  CDbDatum* front = m_database->FindInBin(DB_BIN_BITONAL_FRONT, DB_ID_BRIGHTNESS);
  CDbDatum* rear = m_database->FindInBin(DB_BIN_BITONAL_REAR, DB_ID_BRIGHTNESS);
  ASSERT_TRUE(front && rear);
  const int value = m_database->GetDefaultLong(front) + m_database->RangeGetCurrentStep(front);
  m_database->SetCurrentLong(front, value, false);
  // The rear side is moved as well; left at its default it would pass the last check without
  // having been reset.
  m_database->SetCurrentLong(rear, value, false);
  // The command names no camera, so reaching both sides is the work of the reset itself.
  EXPECT_EQ("success", Status(Command("<reset><id>" + HostName(DB_ID_BRIGHTNESS) + "</id></reset>")));
  EXPECT_EQ(m_database->GetDefaultLong(front), m_database->GetCurrentLong(front));
  EXPECT_EQ(m_database->GetDefaultLong(rear), m_database->GetCurrentLong(rear));
}

// A reset of everything puts the settings back to the defaults of the
// default profile, each a value its dictionary names.
TEST_F(ResetTest, AResetOfEverythingPutsTheDefaultsBack) {
  CDbDatum* resolution = m_database->Find(DB_ID_XRESOLUTION);
  const int initial = m_database->GetCurrentLong(resolution);
  m_database->SetCurrentLong(resolution, EnumOf(DB_ID_XRESOLUTION, "300_dpi"), false);
  // Guards the test's premise: if the model already started at 300_dpi, the comparison after the
  // reset would prove nothing.
  ASSERT_NE(initial, m_database->GetCurrentLong(resolution));
  const std::string reply = Command("<reset/>");
  // Compared with the value read at the start and not with GetDefaultLong, since the default
  // profile decides what a full reset restores.
  EXPECT_EQ(initial, m_database->GetCurrentLong(resolution));
  EXPECT_EQ("success", Status(reply));
  EXPECT_NE(std::string::npos, reply.find("<id>" + HostName(DB_ID_XRESOLUTION) + "</id>")) << reply;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

// Without a device layer that answers, the resource bracket reports the
// device's failure word.
TEST_F(ResetTest, TheResourceBracketAnswersTheDevicesWord) {
  EXPECT_EQ("fail", Status(Command("<resourcebegin/>")));
  // The end answers success although the begin before it failed, so closing the bracket does not
  // depend on having opened it.
  EXPECT_EQ("success", Status(Command("<resourceend/>")));
}

class CommandsTest : public drvtest::ModelDispatchTest {};

TEST_F(CommandsTest, TheDeviceStatusNoticeTakesTheFileNameAndDefaultsToOffline) {
  // An old name is planted so that the empty string below shows the notice overwrote it; a notice
  // without a file name clears the entry and does not keep it.
  m_database->ConfigSetString("devicefilename", "old", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ("success", Status(Command("<notifydevicestatus/>")));
  EXPECT_STREQ("", m_database->ConfigGetString("devicefilename", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ("success", Status(Command("<notifydevicestatus><deviceonline>true</deviceonline>"
                                      "<devicefilename>usb:2</devicefilename></notifydevicestatus>")));
  EXPECT_STREQ("usb:2", m_database->ConfigGetString("devicefilename", DB_CONFIG_TARGET_SCANNER));
}

TEST_F(CommandsTest, TwainDirectWithoutATaskAnswersFailOfItsOwn) {
  // Planted to show that the profile is cleared even though the command itself fails.
  m_database->SetEncryptionProfile("kept");
  const std::string reply = Command("<twaindirect></twaindirect>");
  EXPECT_EQ("fail", Status(reply));
  // The failure still carries the task number, by which a host matches a reply to its request.
  EXPECT_EQ(m_lTask, drvtest::Field(reply, "reply"));
  EXPECT_STREQ("", m_database->GetEncryptionProfile());
}

// A task is run by the processor, which answers with the data file of its
// reply; the next command without a task clears the encryption profile.
TEST_F(CommandsTest, TwainDirectRunsTheTaskThroughTheProcessor) {
  const std::string reply = Command("<twaindirect><task><![CDATA[{\"actions\":[{\"action\":\"configure\"}]}]]></task>"
                                    "</twaindirect>");
  EXPECT_EQ("success", Status(reply)) << reply;
  EXPECT_NE("", Element(reply, "datasize")) << reply;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

TEST_F(CommandsTest, TheUiBeginWithoutAGuiFailsAndCreatesNothing) {
  m_database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, 2, false);
  // Read back after the set, so the later comparison holds whatever value the database made of the
  // 2.
  const int preview = m_database->GetCurrentLongFromId(DB_ID_PREVIEWMODE);
  EOSSTS sts = OS_STS_SUCCESS;
  EXPECT_EQ("fail", Status(Command("<uibegin><uimode>setup</uimode></uibegin>", &sts)));
  EXPECT_EQ(OS_STS_FAIL, sts);
  EXPECT_EQ(preview, m_database->GetCurrentLongFromId(DB_ID_PREVIEWMODE));
  // Puts the state machine at a known state, so the second begin is not judged by whatever the
  // failed first one left behind.
  m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
  EXPECT_EQ("fail", Status(Command("<uibegin><uimode>nosuchmode</uimode></uibegin>")));
}

TEST_F(CommandsTest, TheUiEndReportsAOneSessionSimulationAsOver) {
  DbSimulation* simulation = m_database->GetSimulation();
  snprintf(simulation->szSimulation, sizeof simulation->szSimulation, "once");
  snprintf(simulation->szModel, sizeof simulation->szModel, "simduplex");
  const std::string reply = Command("<uiend/>");
  EXPECT_EQ("success", Status(reply));
  // The simulation was stored as "once" and is reported as "false", while the model name beside it
  // is reported unchanged.
  EXPECT_EQ("false", Element(Element(reply, "simulate"), "simulation"));
  EXPECT_EQ("simduplex", Element(Element(reply, "simulate"), "simmodel"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

// The sort manager of a model that sorts multifeed documents.
class SortTest : public drvtest::ModelDispatchTest {
 protected:
  // Declares multifeed sorting with two paper destinations and no patch sorting; the test below
  // expects the patch configuration to be refused.
  std::string Inquiry() override {
    return "<sortmultifeed><enum><id>sortmultifeedpaperdestination</id><value>uppertray</value>"
           "<value>lowertray</value></enum></sortmultifeed>";
  }
};

TEST_F(SortTest, TheSortManagerAnswersItsConfigurationAndItsCommands) {
  std::string reply = Get("sortmultifeedconfig");
  EXPECT_EQ("success", Status(reply)) << reply;
  EXPECT_NE("", Element(reply, "sortmgrreport"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
  EXPECT_EQ("fail", Status(Get("sortpatchconfig")));
  // The same configuration is asked for again, this time as a get wrapped in a send, which is
  // answered with a report type.
  reply = Command("<sortmgrsend><sortmgrget><sortmultifeedconfig></sortmultifeedconfig></sortmgrget></sortmgrsend>");
  EXPECT_EQ("success", Status(reply)) << reply;
  EXPECT_NE("", Element(reply, "sortmgrreporttype")) << reply;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
  EXPECT_EQ("fail", Status(Command("<sortmgrsend><sortmgrnosuch/></sortmgrsend>")));
}

// Every setting of a model read, set to its current value and reset: each
// reply a reader accepts, string values that hold "]]>" included.
class EverySettingTest : public drvtest::ModelDispatchTest, public testing::WithParamInterface<const char*> {
 protected:
  const char* Model() override { return GetParam(); }
};

TEST_P(EverySettingTest, RepliesAreWellFormed) {
  {
    int marked = 0;
    // Ids run from 1 to DB_ID_LAST - 1. Find may return null for an id, hence the check before the
    // container type is read.
    for (int id = 1; id < DB_ID_LAST; ++id) {
      CDbDatum* datum = m_database->Find((EDBID)id);
      if (datum && m_database->GetContainerType(datum) == DB_CONTAINERTYPE_STRING &&
          m_database->SetCurrentString(datum, "a]]>b<c>&") == DB_STS_SUCCESS)
        ++marked;
    }
    // The replies are gathered under a single root element, because an XML document may have just
    // one; a single parse then covers them all.
    std::string all = "<replies>";
    for (int id = 1; id < DB_ID_LAST; ++id) {
      const std::string name = HostName((EDBID)id);
      if (name.empty()) continue;
      // The get comes first: its value feeds the set, and a reset before it could remove the
      // planted marker unseen.
      const std::string get = Get(name);
      all += get;
      const std::string value = Element(get, "valuecurrent");
      all += Command("<set><id>" + name + "</id><valuecurrent><![CDATA[" + value + "]]></valuecurrent></set>");
      all += Command("<reset><id>" + name + "</id></reset>");
    }
    all += "</replies>";
    EXPECT_LT(0, marked);
    // A CDATA section cannot contain "]]>", so the marker has to be split across two: the first
    // holds "a]]" and closes, the second opens and goes on with ">b<c>&".
    EXPECT_NE(std::string::npos, all.find("a]]]]><![CDATA[>b<c>&"));
    EXPECT_TRUE(drvtest::WellFormed(m_dir, all));
    // Settings may refuse a set or reset here, but a failed status must not be followed by a
    // further report. The pattern spells out the reply's line breaks and tabs and has to change
    // with that layout.
    EXPECT_EQ(0u, CountOf(all, "<status>fail</status>\n\t</reportstatus>\n\t<report"));
  }
}

// The strings reach the base fixture through Model, so they have to be model names it knows.
INSTANTIATE_TEST_SUITE_P(BothModels, EverySettingTest, testing::Values("simduplex", "simsimplex"));

}  // namespace
