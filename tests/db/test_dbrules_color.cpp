// The auto colour detection, colour adjustment and colour dropout rules as
// rows of the scenario runner.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

const std::vector<int> kCameras = {2, 3, 4, 5};
const std::vector<int> kLevels = {1, 2, 3, 4, 5};
const std::vector<int> kOffOn = {1, 2};
const EDBACCESS DIS = DB_ACCESS_DISABLED;
const EDBACCESS RWD = DB_ACCESS_READWRITEDISABLED;
const EDBACCESS RWH = DB_ACCESS_READWRITEHIDDEN;

std::vector<Given> AutoColor(int a_iLevel) {
  return {G(DB_ID_AUTOCOLORAMOUNT, kCameras, {0, 200, 1}, 50), G(DB_ID_AUTOCOLORCONTENT, kCameras, kLevels, a_iLevel),
          G(DB_ID_AUTOCOLORTHRESHOLD, kCameras, {0, 100, 1}, 50),
          G(DB_ID_AUTOCOLORIGNOREBACKGROUND, kCameras, kOffOn, 1)};
}
std::vector<Given> With(std::vector<Given> a_given, std::vector<Given> a_more) {
  a_given.insert(a_given.end(), a_more.begin(), a_more.end());
  return a_given;
}

const Scenario kRows[] = {
    Row("content level low on the front colour camera presets both front bins", "", AutoColor(5), false,
        {S(DB_ID_AUTOCOLORCONTENT, 4, 2)},
        {Value(DB_ID_AUTOCOLORAMOUNT, 4, 9), Value(DB_ID_AUTOCOLORAMOUNT, 2, 9), Value(DB_ID_AUTOCOLORTHRESHOLD, 4, 20),
         Value(DB_ID_AUTOCOLORTHRESHOLD, 2, 20), Value(DB_ID_AUTOCOLORCONTENT, 2, 2),
         Value(DB_ID_AUTOCOLORCONTENT, 3, 5), Value(DB_ID_AUTOCOLORAMOUNT, 3, 50),
         Access(DB_ID_AUTOCOLORAMOUNT, 4, DIS), Access(DB_ID_AUTOCOLORTHRESHOLD, 4, DIS),
         Access(DB_ID_AUTOCOLORIGNOREBACKGROUND, 4, RW)}),
    Row("custom keeps the values and opens them; none restores the defaults", "", AutoColor(3), false,
        {S(DB_ID_AUTOCOLORCONTENT, 4, 5), S(DB_ID_AUTOCOLORAMOUNT, 4, 77)},
        {Value(DB_ID_AUTOCOLORAMOUNT, 4, 77), Value(DB_ID_AUTOCOLORAMOUNT, 2, 77), Access(DB_ID_AUTOCOLORAMOUNT, 4, RW),
         Access(DB_ID_AUTOCOLORTHRESHOLD, 4, RW)}),
    Row("level none sets amount and threshold back", "", AutoColor(4), false, {S(DB_ID_AUTOCOLORCONTENT, 5, 1)},
        {Value(DB_ID_AUTOCOLORAMOUNT, 5, 50), Value(DB_ID_AUTOCOLORTHRESHOLD, 3, 50),
         Access(DB_ID_AUTOCOLORIGNOREBACKGROUND, 5, DIS)}),
    Row("a bitonal front camera in window 3 beside the colour one switches detection off", "",
        With(AutoColor(3), {G(DB_ID_CAMERAENABLE, kCameras, kOffOn, 1)}), false,
        {S(DB_ID_CAMERAENABLE, 4, 2), S(DB_ID_CAMERAENABLE, 2, 2, 3)},
        {Value(DB_ID_AUTOCOLORCONTENT, 2, 1), Value(DB_ID_AUTOCOLORCONTENT, 4, 1),
         Value(DB_ID_AUTOCOLORCONTENT, 3, 3)}),
    Row("one-sided front input switches detection off on the front only", "",
        With(AutoColor(3), {G(DB_ID_CAMERAENABLE, kCameras, kOffOn, 2), G(DB_ID_INPUTDOCUMENT, {M}, {1, 2, 3}, 1)}),
        false, {S(DB_ID_INPUTDOCUMENT, M, 2)},
        {Value(DB_ID_AUTOCOLORCONTENT, 2, 1), Value(DB_ID_AUTOCOLORCONTENT, 4, 1), Value(DB_ID_AUTOCOLORCONTENT, 3, 3),
         Value(DB_ID_AUTOCOLORCONTENT, 5, 3)}),
    Row("two-sided input with both image kinds switches every camera off", "",
        With(AutoColor(3), {G(DB_ID_CAMERAENABLE, {2, 5}, kOffOn, 2), G(DB_ID_INPUTDOCUMENT, {M}, {1, 2, 3}, 2)}),
        false, {S(DB_ID_INPUTDOCUMENT, M, 1)},
        {Value(DB_ID_AUTOCOLORCONTENT, 2, 1), Value(DB_ID_AUTOCOLORCONTENT, 3, 1), Value(DB_ID_AUTOCOLORCONTENT, 4, 1),
         Value(DB_ID_AUTOCOLORCONTENT, 5, 1)}),
    Row("ignore background exists only where the model names it", "", AutoColor(3), true, {},
        {Access(DB_ID_AUTOCOLORIGNOREBACKGROUND, 4, DB_ACCESS_UNDEFINED)}),
    Row("gray output disables the colour balance", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 3), G(DB_ID_COLORBALANCEMODE, {4}, {1, 2, 3, 4}, 2),
         G(DB_ID_COLORBALANCERED, {4}, {0, 255, 1}, 128), G(DB_ID_COLORBALANCEBLUE, {4}, {0, 255, 1}, 128),
         G(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, {4}, {0, 10, 1}, 5)},
        false, {S(DB_ID_IMAGEFORMAT, 4, 2)},
        {Access(DB_ID_COLORBALANCEMODE, 4, DIS), Access(DB_ID_COLORBALANCERED, 4, DIS),
         Access(DB_ID_COLORBALANCEBLUE, 4, DIS), Access(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, 4, DIS)}),
    Row("manual balance opens red, green and blue; automatic its strength", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 3), G(DB_ID_COLORBALANCEMODE, {4}, {1, 2, 3, 4}, 1),
         G(DB_ID_COLORBALANCERED, {4}, {0, 255, 1}, 128), G(DB_ID_COLORBALANCEGREEN, {4}, {0, 255, 1}, 128),
         G(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, {4}, {0, 10, 1}, 5)},
        false, {S(DB_ID_COLORBALANCEMODE, 4, 2)},
        {Access(DB_ID_COLORBALANCERED, 4, RW), Access(DB_ID_COLORBALANCEGREEN, 4, RW),
         Access(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, 4, DIS)}),
    Row("automatic balance disables the hand values and opens the strength", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 3), G(DB_ID_COLORBALANCEMODE, {4}, {1, 2, 3, 4}, 2),
         G(DB_ID_COLORBALANCERED, {4}, {0, 255, 1}, 128),
         G(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, {4}, {0, 10, 1}, 5)},
        false, {S(DB_ID_COLORBALANCEMODE, 4, 4)},
        {Access(DB_ID_COLORBALANCERED, 4, RWD), Access(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, 4, RW)}),
    Row("bitonal contrast only with the contrast halftones", "",
        {G(DB_ID_HALFTONES, {2, 3}, {2, 3, 9, 24}, 2), G(DB_ID_CONTRAST, {2, 3}, {0, 100, 1}, 50)}, false,
        {S(DB_ID_HALFTONES, 2, 24), S(DB_ID_HALFTONES, 3, 3)},
        {Access(DB_ID_CONTRAST, 2, RW), Access(DB_ID_CONTRAST, 3, DIS)}),
    Row("colour brightness and contrast follow the manual brightness mode", "",
        {G(DB_ID_COLORBRIGHTNESSMODE, {4}, {1, 2, 3}, 1), G(DB_ID_BRIGHTNESS, {4}, {0, 100, 1}, 50),
         G(DB_ID_CONTRAST, {4}, {0, 100, 1}, 50)},
        false, {S(DB_ID_COLORBRIGHTNESSMODE, 4, 2), S(DB_ID_COLORBRIGHTNESSMODE, 4, 3)},
        {Access(DB_ID_BRIGHTNESS, 4, RWD), Access(DB_ID_CONTRAST, 4, RWD)}),
    Row("the background modes follow the model in value order",
        "<enum><id>backgroundadjustmode</id><value>3</value><value>1</value></enum>",
        {G(DB_ID_BACKGROUNDADJUSTMODE, {4}, {1, 2, 3, 4}, 4)}, true, {},
        {List(DB_ID_BACKGROUNDADJUSTMODE, 4, {1, 3}), Value(DB_ID_BACKGROUNDADJUSTMODE, 4, 1)}),
    Row("a background list naming no mode leaves no background adjustment",
        "<enum><id>backgroundadjustmode</id><value>9</value></enum>",
        {G(DB_ID_BACKGROUNDADJUSTMODE, {4}, {1, 2, 3, 4}, 1)}, true, {},
        {Access(DB_ID_BACKGROUNDADJUSTMODE, 4, DB_ACCESS_UNDEFINED)}),
    Row("change to white opens apply-to and the strength", "",
        {G(DB_ID_BACKGROUNDADJUSTMODE, {4}, {1, 2, 3, 4}, 1), G(DB_ID_BACKGROUNDADJUSTAPPLYTO, {4}, {1, 2, 3}, 1, DIS),
         G(DB_ID_BACKGROUNDADJUSTAGGRESSIVENESS, {4}, {0, 10, 1}, 5, DIS)},
        false, {S(DB_ID_BACKGROUNDADJUSTMODE, 4, 4)},
        {Access(DB_ID_BACKGROUNDADJUSTAPPLYTO, 4, RW), Access(DB_ID_BACKGROUNDADJUSTAGGRESSIVENESS, 4, RW)}),
    Row("include non-dropped is hidden on a colour camera without gray output", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 2), G(DB_ID_ECDO, {2, 4}, {2, 3}, 3),
         G(DB_ID_ECDOINCLUDENONDROPPED, {2, 4}, kOffOn, 1)},
        false, {S(DB_ID_IMAGEFORMAT, 4, 3), S(DB_ID_ECDO, 2, 2)},
        {Access(DB_ID_ECDOINCLUDENONDROPPED, 4, RWH), Access(DB_ID_ECDOINCLUDENONDROPPED, 2, RWH)}),
    Row("a dropout chosen opens include non-dropped", "",
        {G(DB_ID_ECDO, {2}, {2, 3}, 2), G(DB_ID_ECDOINCLUDENONDROPPED, {2}, kOffOn, 1, RWH)}, false,
        {S(DB_ID_ECDO, 2, 3)}, {Access(DB_ID_ECDOINCLUDENONDROPPED, 2, RW)}),
    Row("the two bitonal cameras keep one filter processing", "", {G(DB_ID_FILTERPROCESSING, {2, 3, 4}, kOffOn, 2)},
        false, {S(DB_ID_FILTERPROCESSING, 2, 1)},
        {Value(DB_ID_FILTERPROCESSING, 3, 1), Value(DB_ID_FILTERPROCESSING, 4, 2)}),
    Row("the filter background of a colour camera follows gray output", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 2), G(DB_ID_FILTERBACKGROUND, {2, 4}, {0, 255, 1}, 10)}, false,
        {S(DB_ID_IMAGEFORMAT, 4, 3)}, {Access(DB_ID_FILTERBACKGROUND, 4, DIS), Access(DB_ID_FILTERBACKGROUND, 2, RW)}),
    Row("without dropout entries the learning settings are not offered", "",
        {G(DB_ID_ECDOCUSTOMCLEARDATA, {M}, kOffOn, 1), G(DB_ID_ECDOTREATASCOLOR, {2}, kOffOn, 1)}, true, {},
        {Access(DB_ID_ECDOCUSTOMCLEARDATA, M, DB_ACCESS_UNDEFINED)}),
};

class ColorRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ColorRules, Row) { Run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ColorRules, ::testing::ValuesIn(kRows), dbrules::Name);

// What the device is told of automatic colour detection.
TEST_F(ColorRules, AutoColorDetectArgument) {
  Run(Row("", "",
          With(AutoColor(3), {G(DB_ID_CAMERAENABLE, kCameras, kOffOn, 1), G(DB_ID_PREVIEWMODE, {M}, kOffOn, 1)}), false,
          {}, {}));
  CDbDatum::DbDatumFind(0, DB_ID_AUTOCOLORCONTENT, 4)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  EXPECT_NE(CaptureXml({{DB_ID_AUTOCOLORCONTENT, 4}}).find("<autocolordetect>on<"), std::string::npos);
  CDbDatum::DbDatumFind(0, DB_ID_CAMERAENABLE, 2)->CopyCurrentLong(2);
  CDbDatum::DbDatumFind(0, DB_ID_CAMERAENABLE, 4)->CopyCurrentLong(2);
  EXPECT_NE(CaptureXml({{DB_ID_AUTOCOLORCONTENT, 4}}).find("<autocolordetect>detectonly<"), std::string::npos);
  CDbDatum::DbDatumFind(0, DB_ID_PREVIEWMODE, M)->CopyCurrentLong(2);
  EXPECT_NE(CaptureXml({{DB_ID_AUTOCOLORCONTENT, 4}}).find("<autocolordetect>off<"), std::string::npos);
}

}  // namespace
