// The multifeed, ultrasonic sensor, transport time-out and power-off rules
// as rows of the scenario runner, with the device configuration they write.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// Checks which multifeed, sensor, time-out and power-off settings are offered, open or disabled
// after a change, and the time-out values written for the device. The table covers the rules
// through Run, using the short names and value lists below. Two further fixtures take a small
// parameter, build their settings with a row that expects nothing, and then search the captured
// XML. They exist because the same stored time-out is written differently depending on paper
// source, input side or database state.
const EDBID kLength = DB_ID_MULTIFEEDLENGTHENABLED;
const EDBID kSensitivity = DB_ID_ULTRASONICSENSITIVITY;
const EDBID kResponse = DB_ID_MULTIFEEDRESPONSE;
const EDBID kSoundOn = DB_ID_MULTIFEEDSOUNDENABLED;
const EDBID kLeft = DB_ID_ULTRASONICSENSORLEFT;
const EDBID kCenter = DB_ID_ULTRASONICSENSORCENTER;
const EDBID kRight = DB_ID_ULTRASONICSENSORRIGHT;
const EDBID kZone = DB_ID_ULTRASONICSENSORZONEHEIGHT;
// For the switches 1 is off and 2 is on.
const std::vector<int> kOffOn = {1, 2};
// For a sensor 1 is off, 2 on and 3 on while ignoring a zone. Both 2 and 3 count as working, which
// is why the left sensor may go to 1 while the centre one holds 3.
const std::vector<int> kSensor = {1, 2, 3};
// Level 1 is no ultrasonic detection; the rows use it to disable the sensors and the zone height.
const std::vector<int> kLevels = {1, 2, 3, 4};
// Source 1 is feeder and flatbed together, 2 the feeder and 3 the flatbed.
const std::vector<int> kSources = {1, 2, 3};
const EDBACCESS DIS = DB_ACCESS_DISABLED;

// A length limit of 2400 .. 41400 at 20000 and a defined frame in the
// bitonal front camera, on a sheet long enough for any frame height here.
std::vector<Given> Frames() {
  // The bottom edge that counts is offset plus height, and with the offset at 0 the height alone
  // sets it. A height of 30000 raises the limit's minimum to 30000 and pulls the value up from
  // 20000. A height of 45000 passes the maximum, so minimum and value both stop at 41400 and the
  // step becomes 0.
  return {G(DB_ID_PAGESIZELIMIT, {kM}, {2400, 41400, 1}, 20000),
          G(DB_ID_PHYSICALHEIGHTADJUST, {kM}, {0, 50000, 1}, 50000),
          G(DB_ID_CAMERAENABLE, {2}, kOffOn, 2),
          G(DB_ID_CROPPINGMODE, {2}, {1, 2}, 2),
          G(DB_ID_FRAMEYOFFSET, {2}, {0, 50000, 1}, 0),
          G(DB_ID_FRAMEHEIGHT, {2}, {0, 50000, 1}, 1000),
          G(DB_ID_SLEEVEDOCUMENT, {kM}, {1, 2, 3}, 1)};
}

// The order of changes matters in several rows. After a frame of 30000 the sleeve change brings
// the limit's minimum back to 2400, yet the value stays at the 30000 it was lifted to. With a lone
// centre sensor the move to 1 is refused and the next one, to 3, is accepted, as the two statuses
// say. Rows passing true test the model's configuration instead: endofjob and stopfeeder leave the
// list 1 and 3, and since the default 2 is no longer in it, the first entry, 1, takes over.
const Scenario kRows[] = {
    Row("the model's length range takes the profile's default 0 to its minimum",
        "<range><id>multifeedlength</id><rangemin>2400</rangemin><rangemax>30000</rangemax></range>",
        {G(DB_ID_PAGESIZELIMIT, {kM}, {0, 50000, 100}, 0)}, true, {},
        {Range(DB_ID_PAGESIZELIMIT, kM, 2400, 30000, 100), Value(DB_ID_PAGESIZELIMIT, kM, 2400)}),
    Row("a frame bottom edge of 30000 lifts the length limit", "", Frames(), false, {S(DB_ID_FRAMEHEIGHT, 2, 30000)},
        {Range(DB_ID_PAGESIZELIMIT, kM, 30000, 41400, 1), Value(DB_ID_PAGESIZELIMIT, kM, 30000)}),
    Row("a sleeve change returns the limit's minimum to its default", "", Frames(), false,
        {S(DB_ID_FRAMEHEIGHT, 2, 30000), S(DB_ID_SLEEVEDOCUMENT, kM, 3)},
        {Range(DB_ID_PAGESIZELIMIT, kM, 2400, 41400, 1), Value(DB_ID_PAGESIZELIMIT, kM, 30000)}),
    Row("a frame edge below the default minimum changes nothing", "", Frames(), false, {S(DB_ID_FRAMEHEIGHT, 2, 1000)},
        {Range(DB_ID_PAGESIZELIMIT, kM, 2400, 41400, 1), Value(DB_ID_PAGESIZELIMIT, kM, 20000)}),
    Row("a frame taller than the longest page leaves the limit at its maximum", "", Frames(), false,
        {S(DB_ID_FRAMEHEIGHT, 2, 45000)},
        {Range(DB_ID_PAGESIZELIMIT, kM, 41400, 41400, 0), Value(DB_ID_PAGESIZELIMIT, kM, 41400)}),
    Row("turning off the last working sensor is refused", "",
        {G(kSensitivity, {kM}, kLevels, 3), G(kLeft, {kM}, kSensor, 2), G(kCenter, {kM}, kSensor, 1),
         G(kRight, {kM}, kSensor, 1)},
        false, {S(kLeft, kM, 1)}, {Value(kLeft, kM, 2)}, {DB_STS_BADVALUE}),
    Row("a sensor may be turned off while another ignores a zone", "",
        {G(kSensitivity, {kM}, kLevels, 3), G(kLeft, {kM}, kSensor, 2), G(kCenter, {kM}, kSensor, 3)}, false,
        {S(kLeft, kM, 1)}, {Value(kLeft, kM, 1)}, {0}),
    Row("a sensor whose siblings are not offered can never be turned off", "",
        {G(kSensitivity, {kM}, kLevels, 3), G(kCenter, {kM}, kSensor, 2)}, false, {S(kCenter, kM, 1), S(kCenter, kM, 3)},
        {Value(kCenter, kM, 3)}, {DB_STS_BADVALUE, 0}),
    Row("sensitivity none disables every sensor and the zone height", "",
        {G(kSensitivity, {kM}, kLevels, 3), G(kLeft, {kM}, kSensor, 3), G(kCenter, {kM}, kSensor, 2),
         G(kZone, {kM}, {0, 100, 1}, 10)},
        false, {S(kSensitivity, kM, 1)}, {Access(kLeft, kM, DIS), Access(kCenter, kM, DIS), Access(kZone, kM, DIS)}),
    Row("the zone height opens when a sensor ignores a zone", "",
        {G(kSensitivity, {kM}, kLevels, 3), G(kLeft, {kM}, kSensor, 2), G(kCenter, {kM}, kSensor, 2),
         G(kZone, {kM}, {0, 100, 1}, 10, DB_ACCESS_DISABLED)},
        false, {S(kCenter, kM, 3)}, {Access(kZone, kM, kRW)}),
    Row("the flatbed disables detection and its reactions, not the sensors", "",
        {G(DB_ID_PAPERSOURCE, {kM}, kSources, 2), G(kLength, {kM}, kOffOn, 2), G(kSensitivity, {kM}, kLevels, 3),
         G(kResponse, {kM}, {1, 2, 3}, 1), G(kSoundOn, {kM}, kOffOn, 2), G(kLeft, {kM}, kSensor, 2)},
        false, {S(DB_ID_PAPERSOURCE, kM, 3)},
        {Access(kLength, kM, DIS), Access(kSensitivity, kM, DIS), Access(kResponse, kM, DIS), Access(kSoundOn, kM, DIS),
         Access(kLeft, kM, kRW)}),
    Row("the response follows the detection switches", "",
        {G(DB_ID_PAPERSOURCE, {kM}, kSources, 2), G(kLength, {kM}, kOffOn, 2), G(kSensitivity, {kM}, kLevels, 1),
         G(kResponse, {kM}, {1, 2, 3}, 1)},
        false, {S(kLength, kM, 1)}, {Access(kResponse, kM, DIS)}),
    OnSimplex(Row("a response list of one configured word is not offered",
        "<enum><id>multifeedresponse</id><value>continue</value></enum>", {G(kResponse, {kM}, {1, 2, 3}, 1)}, true, {},
        {Access(kResponse, kM, DB_ACCESS_UNDEFINED)})),
    Row("sensors without ignorezone leave no zone height", "",
        {G(kSensitivity, {kM}, kLevels, 3), G(kLeft, {kM}, {1, 2}, 2), G(kZone, {kM}, {0, 100, 1}, 10)}, true, {},
        {Access(kZone, kM, DB_ACCESS_UNDEFINED), Access(kLeft, kM, kRW)}),
    Row("the sensors need the sensitivity", "", {G(kLeft, {kM}, kSensor, 2)}, true, {},
        {Access(kLeft, kM, DB_ACCESS_UNDEFINED)}),
    Row("the feeder time-out and its response follow their switch", "",
        {G(DB_ID_ADFTIMEOUTENABLED, {kM}, kOffOn, 1), G(DB_ID_TRANSPORTTIMEOUT, {kM}, {0, 300, 1}, 30, DIS),
         G(DB_ID_TRANSPORTTIMEOUTRESPONSE, {kM}, {1, 2, 3}, 1, DIS)},
        false, {S(DB_ID_ADFTIMEOUTENABLED, kM, 2)},
        {Access(DB_ID_TRANSPORTTIMEOUT, kM, kRW), Access(DB_ID_TRANSPORTTIMEOUTRESPONSE, kM, kRW)}),
    Row("the response list follows the model in value order",
        "<enum><id>adftimeoutresponse</id><value>endofjob</value><value>stopfeeder</value></enum>",
        {G(DB_ID_TRANSPORTTIMEOUTRESPONSE, {kM}, {1, 2, 3}, 2)}, true, {},
        {List(DB_ID_TRANSPORTTIMEOUTRESPONSE, kM, {1, 3}), Value(DB_ID_TRANSPORTTIMEOUTRESPONSE, kM, 1)}),
    Row("without a model list the profile's response list stays offered", "",
        {G(DB_ID_ADFTIMEOUTENABLED, {kM}, kOffOn, 2), G(DB_ID_TRANSPORTTIMEOUTRESPONSE, {kM}, {1, 2, 3}, 2)}, true, {},
        {Access(DB_ID_TRANSPORTTIMEOUTRESPONSE, kM, kRW), List(DB_ID_TRANSPORTTIMEOUTRESPONSE, kM, {1, 2, 3})}),
    Row("without the switch in the model it is not offered", "",
        {G(DB_ID_POWEROFFTIMEOUTENABLED, {kM}, kOffOn, 2), G(DB_ID_POWEROFFTIMEOUT, {kM}, {0, 240, 1}, 60)}, true, {},
        {Access(DB_ID_POWEROFFTIMEOUTENABLED, kM, DB_ACCESS_UNDEFINED), Access(DB_ID_POWEROFFTIMEOUT, kM, kRW)}),
};

class MultifeedRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(MultifeedRules, Row) { Run(GetParam()); }

// The description of a row goes through this function to become a test name, so two rows must not
// end up with the same one.
INSTANTIATE_TEST_SUITE_P(Rows, MultifeedRules, ::testing::ValuesIn(kRows), dbrules::Name);

// The first page waits for no paper while feeder and flatbed scan together
// from the front; otherwise it waits the time-out itself.
struct FirstPage {
  int iSource;
  int iInput;
  // Database state held during the capture; 0 means that none is set or cleared.
  int iState;
  // Kept as text because it is compared with the XML and never calculated with.
  const char* szFirstPage;
};

class TimeoutXml : public dbscenario::Runner, public ::testing::WithParamInterface<FirstPage> {};

TEST_P(TimeoutXml, FirstPageWait) {
  const FirstPage& c = GetParam();
  // The time-out is 30 in all cases, so a first-page value of 0 has to come from the rule and not
  // from the setting.
  Run(Row("", "",
          {G(DB_ID_PAPERSOURCE, {kM}, kSources, c.iSource), G(DB_ID_INPUTDOCUMENT, {kM}, {1, 2, 3}, c.iInput),
           G(DB_ID_TRANSPORTTIMEOUT, {kM}, {0, 300, 1}, 30)},
          false, {}, {}));
  CDbDatum::DbDatumFind(0, DB_ID_TRANSPORTTIMEOUT, kM)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  // The state is raised after Run, so the settings are built in the normal state and the capture
  // alone sees it.
  if (c.iState) m_database->SetDbState(c.iState);
  std::string xml = CaptureXml({{DB_ID_TRANSPORTTIMEOUT, kM}});
  // Clearing straight after the capture is enough, as the checks below read the finished string.
  if (c.iState) m_database->ClearDbState(c.iState);
  // The test dictionary names the setting's own value after the setting.
  EXPECT_NE(xml.find("<adftimeout>30</adftimeout>"), std::string::npos) << xml;
  // The opening tag in front keeps an expected 0 from matching the end of 30, and the "<" behind
  // keeps 30 from matching 300.
  EXPECT_NE(xml.find(std::string("<adftimeoutfirstpage>") + c.szFirstPage + "<"), std::string::npos) << xml;
}

// The first case meets all conditions for a wait of 0: source 1, input 1 and no state. The other
// three each break one of them, with input 3, source 2 or the learn state, and so expect 30.
INSTANTIATE_TEST_SUITE_P(Cases, TimeoutXml,
                         ::testing::Values(FirstPage{1, 1, 0, "0"}, FirstPage{1, 3, 0, "30"}, FirstPage{2, 1, 0, "30"},
                                           FirstPage{1, 1, DB_STATE_ECDOLEARN, "30"}));

// A power-off time-out from the flatbed of a model without a low-power
// setting of its own is its low-power time; from the feeder it is itself.
class PowerOffXml : public dbscenario::Runner, public ::testing::WithParamInterface<int> {};

TEST_P(PowerOffXml, Arguments) {
  int source = GetParam();
  // The flatbed entry comes from the model's XML here, and no low-power setting is among those
  // given, which is the situation the rule is about.
  Run(Row("", "<string><id>modeldirectoryflatbed</id><value>fb</value></string>",
          {G(DB_ID_PAPERSOURCE, {kM}, kSources, source), G(DB_ID_POWEROFFTIMEOUT, {kM}, {0, 240, 1}, 60)}, false, {},
          {}));
  CDbDatum::DbDatumFind(0, DB_ID_POWEROFFTIMEOUT, kM)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  std::string xml = CaptureXml({{DB_ID_POWEROFFTIMEOUT, kM}});
  // Source 3 is the flatbed; the three checks below turn on this one flag.
  bool flatbed = source == 3;
  // Comparing presence with the flag tests both directions at once. From the flatbed the XML must
  // hold a low-power time of 60 and a power-off time of 0, and must not hold a power-off time of
  // 60. From the feeder all three are reversed.
  EXPECT_EQ(xml.find("<lowpowermodetimeout>60</lowpowermodetimeout>") != std::string::npos, flatbed) << xml;
  EXPECT_EQ(xml.find("<powerofftimeout>0</powerofftimeout>") != std::string::npos, flatbed) << xml;
  EXPECT_EQ(xml.find("<powerofftimeout>60</powerofftimeout>") != std::string::npos, !flatbed) << xml;
}

// The flatbed runs as case 0 and the feeder as case 1, because the tests are numbered by position
// and not by source value.
INSTANTIATE_TEST_SUITE_P(Sources, PowerOffXml, ::testing::Values(3, 2));

}  // namespace
