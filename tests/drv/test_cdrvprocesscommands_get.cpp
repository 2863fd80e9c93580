// The <get> command over the duplex model: setting reports with their
// current and default forms, answers for settings the current camera does
// not have, the change report, and the fixed reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drv/driverentry.h"
#include "tests/drv/test_drv_model_support.h"

using drvtest::Element;
using drvtest::Status;
using testsupport::CountOf;

namespace {

class GetTest : public drvtest::ModelDispatchTest {
 protected:
  // A setting with a host name that the current camera bin lacks and the
  // other side or the other image kind has.
  EDBID OnlyElsewhere() {
    for (int id = 1; id < DB_ID_LAST; ++id) {
      if (HostName((EDBID)id).empty() || m_database->Find((EDBID)id)) continue;
      if (m_database->FindInBin(DB_BIN_BITONAL_REAR, (EDBID)id) || m_database->FindInBin(DB_BIN_COLOR_REAR, (EDBID)id))
        return (EDBID)id;
    }
    return (EDBID)0;
  }
};

// The model's default pass with the library's own resources: the sheet
// length the host may adjust starts at the model's longest sheet, and the
// frames and the printer position take their ranges from the model with
// no error line.
TEST_F(GetTest, TheDefaultPassTakesTheModelsSheetLengthWithoutAnErrorLine) {
  EXPECT_EQ(40800, m_database->GetCurrentLongFromId(DB_ID_PHYSICALHEIGHTADJUST));
  const std::string height = Get(HostName(DB_ID_PHYSICALHEIGHTADJUST));
  EXPECT_EQ("40800", Element(height, "valuecurrent")) << height;
  for (const char* line : {" VE min is greater than max...", " VA cfg>>> getmin printerposition_rangemin",
                           " VA cfg>>> getmax printerposition_rangemax"})
    EXPECT_FALSE(Logged(line)) << line;
  EXPECT_EQ(40800, m_database->RangeGetCurrentMax(m_database->Find(DB_ID_PRINTERPOSITION)));
}

TEST_F(GetTest, ACameraSettingReportsItsCurrentAndDefaultForms) {
  const std::string reply = Get(HostName(DB_ID_XRESOLUTION));
  EXPECT_EQ("success", Status(reply));
  const std::string current = Element(reply, "reportenum"), initial = Element(reply, "reportenumdefault");
  EXPECT_EQ(HostName(DB_ID_XRESOLUTION), Element(current, "id"));
  EXPECT_EQ("frontbitonal_00", Element(current, "windowtag"));
  EXPECT_EQ("false", Element(current, "readonly"));
  EXPECT_EQ("$bitonal", Element(current, "context"));
  EXPECT_NE(std::string::npos, current.find("<validcontext>$bitonal</validcontext>"));
  EXPECT_EQ(std::string::npos, initial.find("validcontext"));
  // The current value is one of the listed values, by its host name.
  EXPECT_NE(std::string::npos, Element(current, "enum").find("<value>" + Element(current, "valuecurrent") + "</value>"));
  EXPECT_LT(reply.find("<reportenum>"), reply.find("<reportenumdefault>"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

TEST_F(GetTest, AMachineSettingCarriesNoWindowTag) {
  const std::string reply = Get(HostName(DB_ID_PAPERSOURCE));
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ("", Element(reply, "windowtag"));
  EXPECT_EQ("$configuration", Element(reply, "context"));
  EXPECT_NE(std::string::npos, reply.find("<validcontext>$configuration</validcontext>"));
}

TEST_F(GetTest, ASettingOnlyOnTheOtherSideIsNotAvailableUnderTheTag) {
  const EDBID elsewhere = OnlyElsewhere();
  ASSERT_NE(0, (int)elsewhere) << "the duplex model has no setting of the rear or colour bins only";
  EXPECT_EQ("notavailable", Status(Get(HostName(elsewhere))));
  m_cfg->Set(DRV_CFGSECTION_DSIDENTITY, DRV_CFGTAG_FORCEUSENOTAVAILABLE, "0");
  EXPECT_EQ("fail", Status(Get(HostName(elsewhere))));
  m_cfg->Set(DRV_CFGSECTION_DSIDENTITY, DRV_CFGTAG_FORCEUSENOTAVAILABLE, "1");
  EXPECT_EQ("fail", Status(Get("nosuchsetting")));
}

TEST_F(GetTest, HiddenAndDisabledSettings) {
  CDbDatum* datum = m_database->Find(DB_ID_BRIGHTNESS);
  ASSERT_NE(nullptr, datum);
  m_database->SetAccess(datum, DB_ACCESS_DISABLED);
  std::string reply = Get(HostName(DB_ID_BRIGHTNESS));
  EXPECT_EQ("notavailable", Status(reply));
  EXPECT_EQ("true", Element(Element(reply, "reportrange"), "readonly"));
  EXPECT_NE("", Element(reply, "reportrangedefault"));
  m_database->SetAccess(datum, DB_ACCESS_HIDDEN);
  reply = Get(HostName(DB_ID_BRIGHTNESS));
  EXPECT_EQ("notavailable", Status(reply));
  EXPECT_EQ(std::string::npos, reply.find("reportrange"));
}

// The change report opens with the image format, changed or not, and
// reports a setting whose value and constraints both changed once.
TEST_F(GetTest, TheChangeReportLeadsWithTheImageFormatAndReportsEachChangeOnce) {
  CDbDatum* brightness = m_database->Find(DB_ID_BRIGHTNESS);
  ASSERT_NE(nullptr, brightness);
  m_database->NotifySet(DB_NOTIFY_VALUE, brightness);
  m_database->NotifySet(DB_NOTIFY_CONSTRAINT, brightness);
  // The window list form answers with the changes without clearing them.
  const std::string reply =
      Command("<set><id>windowenabledlist</id><list><value>frontbitonal_00</value></list></set>");
  ASSERT_EQ("success", Status(reply)) << reply;
  EXPECT_EQ(HostName(DB_ID_IMAGEFORMAT), Element(Element(reply, "reportenum"), "id"));
  EXPECT_EQ(1u, CountOf(reply, "<reportrange>\n\t\t<id>" + HostName(DB_ID_BRIGHTNESS) + "</id>\n\t\t<windowtag>frontbitonal_00"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

TEST_F(GetTest, TheSupportedSettingListNamesOnlySettingsWithHostNames) {
  const std::string reply = Get("idlist");
  EXPECT_EQ("success", Status(reply));
  size_t items = 0;
  for (int id = 1; id < DB_ID_LAST; ++id) {
    const std::string name = HostName((EDBID)id);
    const bool listed = reply.find("<id>" + name + "</id>") != std::string::npos;
    if (name.empty() || !m_database->IsIdSupported((EDBID)id)) continue;
    EXPECT_TRUE(listed) << name;
    ++items;
  }
  EXPECT_EQ(items, CountOf(reply, "<iditem>"));
  EXPECT_EQ(0u, CountOf(reply, "<id></id>"));
}

TEST_F(GetTest, RegionsAndTheOutputImageCount) {
  std::string reply = Get("imagecroppingregion");
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ("imagecroppingregion", Element(Element(reply, "reportregion"), "id"));
  EXPECT_EQ(std::string::npos, reply.find("valuecurrent"));
  EXPECT_NE("", Element(Element(reply, "reportregiondefault"), "imageskewangle"));
  reply = Get("barcodesearchregion");
  EXPECT_EQ("barcodesearchregion", Element(Element(reply, "reportregion"), "id"));
  EXPECT_EQ(std::string::npos, reply.find("imageskewangle"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;

  reply = Get("outputimagecount");
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ("0", Element(Element(reply, "reportrangedefault"), "valuecurrent"));
  EXPECT_EQ("true", Element(Element(reply, "reportrange"), "readonly"));
}

// Forms with nothing of their own to report still answer with a reply of
// their own, never the previous task's.
TEST_F(GetTest, FixedFormsAnswerForThemselves) {
  struct Case {
    const char* szId;
    const char* szStatus;
  } cases[] = {{"colortablelist", "fail"}, {"customoverride", "fail"}, {"supported", "success"},
               {"ecdolist", "success"},    {"windowlist", "fail"},     {"sortsizeconfig", "fail"}};
  for (const Case& c : cases) {
    const std::string reply = Get(c.szId);
    EXPECT_EQ(c.szStatus, Status(reply)) << c.szId;
    EXPECT_EQ(m_database->GetTaskId(), drvtest::Field(reply, "id")) << c.szId;
  }
  EXPECT_EQ("rulogprogress", Element(Element(Get("supported"), "supported"), "id"));
}

TEST_F(GetTest, TheProfileReportsPassTheProfileListsText) {
  std::string reply = Get("profilelist");
  EXPECT_EQ("success", Status(reply));
  EXPECT_NE(std::string::npos, reply.find("<reportprofilelist>"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
  reply = Get("profile");
  EXPECT_EQ("success", Status(reply));
  EXPECT_NE(std::string::npos, reply.find("<reportprofileitem>"));
  EXPECT_EQ(std::string::npos, reply.find("<reportprofilelist>"));
}

// A task of 4 MB made of 150,000 <get> commands: each is answered in turn
// and the task answers with the last one's report, whole, as a task of one
// <get> does.  The log is quiet, as a host's driver usually runs.
TEST_F(GetTest, AFourMegabyteTaskOfGetsAnswersWithAReplyThatParses) {
  const std::string one = Get("contrast");
  ASSERT_EQ("success", Status(one)) << one;
  m_log->SetDebugLevel(0);
  const std::string get = "<get><id>contrast</id></get>";
  std::string body;
  while (body.size() + get.size() <= (4u << 20)) body += get;
  EOSSTS sts = OS_STS_FAIL;
  const std::string reply = Command(body, &sts);
  EXPECT_EQ(OS_STS_SUCCESS, sts);
  EXPECT_EQ("success", Status(reply));
  const std::string report = one.substr(one.find("<report"));
  EXPECT_EQ(report, reply.substr(reply.find("<report"))) << reply;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

}  // namespace
