// The bitonal conversion, document type and blank-page rules as rows of the
// scenario runner, with the device configuration they write.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// Checks how a change to one image setting of a simulated scanner alters the access, value or
// offered list of related settings, and what the device is then told. Small builders return the
// starting settings, and the table combines them with changes and the results expected after them.
// The parameterised test hands each row to Run. The later fixtures also call Run, with a row that
// has no expectations, purely to fill the database; they then adjust settings or configuration by
// hand and search the XML from CaptureXml. Run therefore has to come before any lookup of a datum
// in those tests.
const std::vector<int> kHalftones = {1, 2, 3, 9, 24, 25};
// Two kinds of disabled are kept apart and are not interchangeable in an expectation. With no edge
// fill the widths become DIS, while with all sides on the bottom, left and right widths, which
// still carry the top's value, become RWD.
const EDBACCESS DIS = DB_ACCESS_DISABLED;
const EDBACCESS RWD = DB_ACCESS_READWRITEDISABLED;

// The halftone is the one value a caller picks, so a row can start on either side of the change it
// tests: 2 before a move to the dither 9, or 9 before a move to the fixed threshold 3.
std::vector<Given> Bitonal(int a_iHalftone) {
  // Both bitonal cameras get the same start, which lets a row change one and use the other as a
  // control: setting halftone 24 in bin 3 must disable the threshold there and leave it read-write
  // in bin 2.
  return {G(DB_ID_HALFTONES, {2, 3}, kHalftones, a_iHalftone), G(DB_ID_THRESHOLD, {2, 3}, {0, 255, 1}, 90),
          G(DB_ID_IMAGEFILTER, {2, 3}, {1, 2, 3}, 1), G(DB_ID_NOISEFILTER, {2, 3}, {1, 2, 3}, 1)};
}

// Both lists arrive by value, so the append works on a private copy and the caller's lists stay as
// they were. Duplicates are not filtered; the rows here add cropping and deskew settings, which
// Edges does not contain.
std::vector<Given> With(std::vector<Given> a_given, std::vector<Given> a_more) {
  a_given.insert(a_given.end(), a_more.begin(), a_more.end());
  return a_given;
}

// The edge settings of the two bitonal cameras with widths of 100.
std::vector<Given> Edges(int a_iFill, int a_iAllSides) {
  // Fill 1 is none, 2 white and 4 automatic; for the all-sides switch 1 is off and 2 on. Because
  // the four widths start at 100, a side that reads 250 or 300 later must have been written by a
  // rule. The bottom range reaches 50000 where the others stop at 3000, which leaves room for the
  // 4000 used in EdgeWidthClampedToTheSheet.
  return {G(DB_ID_IMAGEEDGEFILL, {2, 3}, {1, 2, 3, 4, 5}, a_iFill),
          G(DB_ID_IMAGEEDGEFILLALLSIDES, {2, 3}, {1, 2}, a_iAllSides),
          G(DB_ID_IMAGEEDGEFILLALLSIZE, {2, 3}, {1, 2}, 1),
          G(DB_ID_IMAGEEDGETOP, {2, 3}, {0, 3000, 1}, 100),
          G(DB_ID_IMAGEEDGEBOTTOM, {2, 3}, {0, 50000, 1}, 100),
          G(DB_ID_IMAGEEDGELEFT, {2, 3}, {0, 3000, 1}, 100),
          G(DB_ID_IMAGEEDGERIGHT, {2, 3}, {0, 3000, 1}, 100)};
}

// A frame of the given width (height 1000) in bins 2 and 3 of a sheet
// 10200 wide and 14000 high, with the cropping mode given. No page size is
// chosen, so a change of cropping mode keeps the frame.
std::vector<Given> Turned(int a_iWidth, int a_iCropping) {
  // The width decides whether the frame can be turned: turned by a quarter, 20000 would have to
  // fit in the sheet height of 14000 and does not, while 1000 does. In the rows below cropping 2
  // is fixed, 3 relative and 5 long paper. Bin 3 starts equal to bin 2, so the rows can tell a
  // change that spreads to the other camera from one that stays in its own bin.
  return {
      G(DB_ID_SUPPORTEDSIZES, {kM}, {1, 2}, 1),
      G(DB_ID_ORIENTATION, {2, 3}, {1, 2, 3, 4}, 1),          G(DB_ID_CROPPINGMODE, {2, 3}, {1, 2, 3, 5}, a_iCropping),
      G(DB_ID_FRAMEXOFFSET, {2, 3}, {0, 50000, 1}, 0),        G(DB_ID_FRAMEYOFFSET, {2, 3}, {0, 50000, 1}, 0),
      G(DB_ID_FRAMEWIDTH, {2, 3}, {100, 50000, 1}, a_iWidth), G(DB_ID_FRAMEHEIGHT, {2, 3}, {100, 50000, 1}, 1000),
      G(DB_ID_PHYSICALWIDTH, {kM}, {0, 50000, 1}, 10200),      G(DB_ID_PHYSICALHEIGHTADJUST, {kM}, {0, 50000, 1}, 14000)};
}

// Changes run in the order written and the expectations describe the state after the last one.
// Where a status list follows, it has one entry per change: in the first turned-frame row
// orientation 4 is refused, then 2, 3 and the new cropping mode are accepted, so the orientation
// ends at 3. The first row switches all sides to 1 before 2 because Edges(2, 2) already holds 2
// and the second step would otherwise change nothing. Rows passing true make no change and check
// what the model's configuration leaves: a thin and thicken default of 5 in a range of -2 to 3
// becomes 3.
const Scenario kRows[] = {
    Row("white fill with all sides on: the others follow the top width", "", Edges(2, 2), false,
        {S(DB_ID_IMAGEEDGEFILLALLSIDES, 2, 1), S(DB_ID_IMAGEEDGEFILLALLSIDES, 2, 2), S(DB_ID_IMAGEEDGETOP, 2, 250)},
        {Access(DB_ID_IMAGEEDGETOP, 2, kRW), Access(DB_ID_IMAGEEDGEBOTTOM, 2, RWD), Access(DB_ID_IMAGEEDGELEFT, 2, RWD),
         Access(DB_ID_IMAGEEDGERIGHT, 2, RWD), Value(DB_ID_IMAGEEDGEBOTTOM, 2, 250), Value(DB_ID_IMAGEEDGELEFT, 2, 250),
         Value(DB_ID_IMAGEEDGERIGHT, 2, 250), Value(DB_ID_IMAGEEDGEFILLALLSIZE, 2, 2)}),
    Row("turning all sides on takes the top width in that bin only", "", Edges(2, 1), false,
        {S(DB_ID_IMAGEEDGETOP, 2, 300), S(DB_ID_IMAGEEDGEFILLALLSIDES, 2, 2)},
        {Value(DB_ID_IMAGEEDGEBOTTOM, 2, 300), Value(DB_ID_IMAGEEDGELEFT, 2, 300), Value(DB_ID_IMAGEEDGERIGHT, 2, 300),
         Value(DB_ID_IMAGEEDGEBOTTOM, 3, 100), Value(DB_ID_IMAGEEDGEFILLALLSIZE, 2, 2),
         Value(DB_ID_IMAGEEDGEFILLALLSIZE, 3, 1)}),
    Row("no fill disables the widths and switches", "", Edges(2, 1), false, {S(DB_ID_IMAGEEDGEFILL, 2, 1)},
        {Access(DB_ID_IMAGEEDGETOP, 2, DIS), Access(DB_ID_IMAGEEDGEBOTTOM, 2, DIS), Access(DB_ID_IMAGEEDGELEFT, 2, DIS),
         Access(DB_ID_IMAGEEDGEFILLALLSIDES, 2, DIS), Access(DB_ID_IMAGEEDGEFILLALLSIZE, 2, DIS)}),
    Row("automatic fill needs automatic cropping", "",
        With(Edges(4, 1), {G(DB_ID_CROPPINGMODE, {2, 3}, {1, 2}, 1), G(DB_ID_AUTOMATICDESKEW, {2, 3}, {1, 2}, 2)}),
        false, {S(DB_ID_CROPPINGMODE, 2, 2)}, {Value(DB_ID_IMAGEEDGEFILL, 2, 1), Value(DB_ID_IMAGEEDGEFILL, 3, 4)}),
    Row("a white fill stays when cropping changes", "",
        With(Edges(2, 1), {G(DB_ID_CROPPINGMODE, {2}, {1, 2}, 1), G(DB_ID_AUTOMATICDESKEW, {2}, {1, 2}, 2)}), false,
        {S(DB_ID_CROPPINGMODE, 2, 2)}, {Value(DB_ID_IMAGEEDGEFILL, 2, 2)}),
    Row("a model whose edge fill offers only none has no edge fill", "<enum><id>edgefill</id><value>none</value></enum>",
        Edges(2, 1), true, {},
        {Access(DB_ID_IMAGEEDGEFILL, 2, DB_ACCESS_UNDEFINED), Access(DB_ID_IMAGEEDGEBOTTOM, 2, DB_ACCESS_UNDEFINED),
         Access(DB_ID_IMAGEEDGETOP, 2, DB_ACCESS_UNDEFINED)}),
    Row("a turned frame that does not fit refuses rot270 and disables orientation", "", Turned(20000, 3), false,
        {S(DB_ID_ORIENTATION, 2, 4), S(DB_ID_ORIENTATION, 2, 2), S(DB_ID_ORIENTATION, 2, 3),
         S(DB_ID_CROPPINGMODE, 2, 2)},
        {Value(DB_ID_ORIENTATION, 2, 3), Access(DB_ID_ORIENTATION, 2, RWD)}, {DB_STS_NOTAVAILABLE, 0, 0, 0}),
    Row("a turned frame that fits leaves orientation read-write", "", Turned(1000, 2), false,
        {S(DB_ID_ORIENTATION, 2, 4), S(DB_ID_CROPPINGMODE, 2, 3)}, {Access(DB_ID_ORIENTATION, 2, kRW)}, {0, 0}),
    Row("long paper in one bin sets the orientation access of the others", "", Turned(20000, 2), false,
        {S(DB_ID_CROPPINGMODE, 2, 5)}, {Access(DB_ID_ORIENTATION, 3, RWD), Access(DB_ID_ORIENTATION, 2, RWD)}),
    Row("fixed to relative in one bin leaves the other bins", "", Turned(20000, 2), false,
        {S(DB_ID_CROPPINGMODE, 2, 3)}, {Access(DB_ID_ORIENTATION, 3, kRW), Access(DB_ID_ORIENTATION, 2, RWD)}),
    Row("lumacut on the rear camera disables the threshold and opens the filters", "", Bitonal(2), false,
        {S(DB_ID_HALFTONES, 3, 24)},
        {Access(DB_ID_THRESHOLD, 3, DIS), Access(DB_ID_IMAGEFILTER, 3, kRW), Access(DB_ID_NOISEFILTER, 3, kRW),
         Access(DB_ID_THRESHOLD, 2, kRW)}),
    Row("a dither disables the filters and the threshold", "", Bitonal(2), false, {S(DB_ID_HALFTONES, 2, 9)},
        {Access(DB_ID_THRESHOLD, 2, DIS), Access(DB_ID_IMAGEFILTER, 2, DIS), Access(DB_ID_NOISEFILTER, 2, DIS)}),
    Row("fixed thresholding opens the threshold", "", Bitonal(9), false, {S(DB_ID_HALFTONES, 2, 3)},
        {Access(DB_ID_THRESHOLD, 2, kRW), Access(DB_ID_IMAGEFILTER, 2, kRW)}),
    Row("the quality-checked lumacut needs the host's support", "", Bitonal(25), true, {},
        {List(DB_ID_HALFTONES, 2, {1, 2, 3, 9, 24})}),
    Row("the host's support keeps the quality-checked lumacut",
        "<enum><id>app_binarizationmode</id><value>lumacutwithqualitycheck</value></enum>"
        "<enum><id>app_binarizationmode_action</id><value>support</value></enum>",
        Bitonal(25), true, {}, {List(DB_ID_HALFTONES, 2, kHalftones)}),
    Row("thin and thicken take the model's range, the default clamped",
        "<range><id>thinthickenamount</id><rangemin>-2</rangemin><rangemax>3</rangemax></range>",
        {G(DB_ID_THINTHICKENAMOUNT, {2}, {-10, 10, 1}, 5)}, true, {},
        {Range(DB_ID_THINTHICKENAMOUNT, 2, -2, 3, 1), Value(DB_ID_THINTHICKENAMOUNT, 2, 3)}),
    Row("without the model's range there is no thin and thicken", "",
        {G(DB_ID_THINTHICKENAMOUNT, {2}, {-10, 10, 1}, 5)}, true, {},
        {Access(DB_ID_THINTHICKENAMOUNT, 2, DB_ACCESS_UNDEFINED)}),
    Row("the noise filters follow the model; a default it drops becomes the first",
        "<enum><id>filternoise</id><value>none</value><value>lonepixel</value></enum>",
        {G(DB_ID_NOISEFILTER, {2}, {1, 2, 3, 4, 5}, 2)}, true, {},
        {List(DB_ID_NOISEFILTER, 2, {1, 3}), Value(DB_ID_NOISEFILTER, 2, 1)}),
    Row("text enhancement only where the model names it", "", {G(DB_ID_TEXTENHANCEMENT, {2}, {1, 2}, 1)}, true, {},
        {Access(DB_ID_TEXTENHANCEMENT, 2, DB_ACCESS_UNDEFINED)}),
    Row("streak removal strength follows its switch", "",
        {G(DB_ID_STREAKREMOVALENABLED, {2}, {1, 2}, 1), G(DB_ID_STREAKREMOVALAGGRESSIVENESS, {2}, {0, 10, 1}, 5, DIS)},
        false, {S(DB_ID_STREAKREMOVALENABLED, 2, 2)}, {Access(DB_ID_STREAKREMOVALAGGRESSIVENESS, 2, kRW)}),
    Row("per side (as the simulated models keep them), only the same side's other camera follows", "",
        {G(DB_ID_MEDIATYPE, kCameraBins, {1, 2, 3, 4}, 1)}, false, {S(DB_ID_MEDIATYPE, 4, 3)},
        {Value(DB_ID_MEDIATYPE, 2, 3), Value(DB_ID_MEDIATYPE, 3, 1), Value(DB_ID_MEDIATYPE, 5, 1)}),
    Row("colour table 4 means text on plain paper", "",
        {G(DB_ID_COLORTABLE, {4}, {1, 2, 3, 4, 5}, 1), G(DB_ID_DEVICEDLL, {kM}, {}, 0),
         G(DB_ID_DOCUMENTTYPE, {4}, {1, 2, 3}, 1), G(DB_ID_MEDIATYPE, {4}, {1, 2, 4}, 1)},
        false, {S(DB_ID_COLORTABLE, 4, 4)}, {Value(DB_ID_DOCUMENTTYPE, 4, 3), Value(DB_ID_MEDIATYPE, 4, 4)}),
    Row("colour table 3 means a photo on glossy paper, not while a profile loads", "",
        {G(DB_ID_COLORTABLE, {4}, {1, 2, 3, 4, 5}, 1), G(DB_ID_DEVICEDLL, {kM}, {}, 0),
         G(DB_ID_DOCUMENTTYPE, {4}, {1, 2, 3}, 3), G(DB_ID_MEDIATYPE, {4}, {1, 2, 4}, 4)},
        false, {S(DB_ID_COLORTABLE, 4, 3)}, {Value(DB_ID_DOCUMENTTYPE, 4, 3), Value(DB_ID_MEDIATYPE, 4, 4)}, {},
        DB_STATE_PROFILELOAD),
    Row("blank pages by size: size threshold open, content threshold disabled", "",
        {G(DB_ID_BLANKPAGEMODE, {4}, {1, 2, 3}, 2), G(DB_ID_BLANKPAGESIZE, {4}, {0, 100, 1}, 5),
         G(DB_ID_BLANKPAGECONTENT, {4}, {0, 100, 1}, 5)},
        false, {S(DB_ID_BLANKPAGEMODE, 4, 1)},
        {Access(DB_ID_BLANKPAGESIZE, 4, kRW), Access(DB_ID_BLANKPAGECONTENT, 4, DIS)}),
    Row("blank pages by content; a size change disables the content threshold", "",
        {G(DB_ID_BLANKPAGEMODE, {4}, {1, 2, 3}, 2), G(DB_ID_BLANKPAGESIZE, {4}, {0, 100, 1}, 5),
         G(DB_ID_BLANKPAGECONTENT, {4}, {0, 100, 1}, 5), G(DB_ID_BLANKPAGECONTENT, {2}, {0, 100, 1}, 5)},
        false, {S(DB_ID_BLANKPAGEMODE, 4, 3), S(DB_ID_BLANKPAGESIZE, 4, 7)},
        {Access(DB_ID_BLANKPAGESIZE, 4, DB_ACCESS_READWRITEDISABLED), Access(DB_ID_BLANKPAGECONTENT, 4, DIS),
         Access(DB_ID_BLANKPAGECONTENT, 2, kRW)}),
};

// Serves both the table and the hand-written TEST_F cases further down. GetParam belongs to the
// TEST_P body; a TEST_F on this fixture has no parameter and must not call it.
class ImageRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ImageRules, Row) { Run(GetParam()); }

// The name function turns a row into its test name. GoogleTest accepts letters, digits and
// underscores there and insists on distinct names, so a new row needs a description that stays
// distinct after the conversion.
INSTANTIATE_TEST_SUITE_P(Rows, ImageRules, ::testing::ValuesIn(kRows), dbrules::Name);

// Detection by size is the driver's own: the device hears "none" and no
// content threshold; by content it hears both.
TEST_F(ImageRules, BlankPageArguments) {
  // Mode 1 is detection by size. The content threshold of 42 is given all the same, so its absence
  // from the first XML shows that the mode suppressed it and not that no value existed.
  Run(Row("", "", {G(DB_ID_BLANKPAGEMODE, {4}, {1, 2, 3}, 1), G(DB_ID_BLANKPAGECONTENT, {4}, {0, 100, 1}, 42)}, false,
          {}, {}));
  // The tests that capture XML give each captured setting this device data value before the
  // capture.
  CDbDatum::DbDatumFind(0, DB_ID_BLANKPAGEMODE, 4)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  CDbDatum::DbDatumFind(0, DB_ID_BLANKPAGECONTENT, 4)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  // Mode and threshold go into one capture because the result for the threshold depends on the
  // mode beside it.
  std::string xml = CaptureXml({{DB_ID_BLANKPAGEMODE, 4}, {DB_ID_BLANKPAGECONTENT, 4}});
  // The closing "<" in the search text pins the end of the value, so a longer word that merely
  // begins with "none" would not match.
  EXPECT_NE(xml.find("<blankimagemode>none<"), std::string::npos) << xml;
  // The whole element has to be missing, not just empty or zero, hence the search for the bare
  // opening tag.
  EXPECT_EQ(xml.find("<blankimagecontent>"), std::string::npos) << xml;
  // Mode 3 is detection by content. The value is written on the datum itself rather than through
  // Apply, and the threshold is left alone, so the second capture differs from the first by the
  // mode.
  CDbDatum::DbDatumFind(0, DB_ID_BLANKPAGEMODE, 4)->CopyCurrentLong(3);
  // The earlier string is a snapshot and does not follow the datum, so the XML has to be captured
  // again.
  xml = CaptureXml({{DB_ID_BLANKPAGEMODE, 4}, {DB_ID_BLANKPAGECONTENT, 4}});
  EXPECT_NE(xml.find("<blankimagemode>content<"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<blankimagecontent>42<"), std::string::npos) << xml;
}

// A model that does not keep the document type per side carries one value
// on all cameras.
TEST_F(ImageRules, DocumentTypeOnAllCameras) {
  // All cameras start at 2, so a 3 found later can only come from the change made below.
  Run(Row("", "", {G(DB_ID_DOCUMENTTYPE, kCameraBins, {1, 2, 3, 4}, 2)}, false, {}, {}));
  // The simulated model keeps the type per side, as the media type row in the table shows, where a
  // change in bin 4 reaches bin 2 but not bins 3 and 5. Removing the key turns that off; it must
  // happen after Run has set up the database and before the change.
  m_database->ConfigDelete("documentmediatypeperside", DB_CONFIG_TARGET_SCANNER);
  // One bin is changed and the loop below then looks at all of them. The assertion stops the test
  // on a refusal, since the loop would otherwise report one failure per camera for a single cause.
  ASSERT_EQ(Apply(S(DB_ID_DOCUMENTTYPE, 4, 3)), 0);
  for (int bin : kCameraBins) EXPECT_EQ(CDbDatum::DbDatumFind(0, DB_ID_DOCUMENTTYPE, bin)->GetCurrentLong(), 3) << bin;
}

// A document type named by the host's override command is what the device
// hears, whatever the setting holds.
TEST_F(ImageRules, DocumentTypeOverride) {
  Run(Row("", "", {G(DB_ID_DOCUMENTTYPE, {4}, {1, 2, 3}, 2)}, false, {}, {}));
  CDbDatum::DbDatumFind(0, DB_ID_DOCUMENTTYPE, 4)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  // Taken without an override as a baseline: the setting's own 2 is sent as textwithgraphics.
  EXPECT_NE(CaptureXml({{DB_ID_DOCUMENTTYPE, 4}}).find("<documenttype>textwithgraphics<"), std::string::npos);
  // The datum still holds 2, so the switch from textwithgraphics to text in the next capture can
  // come from nothing but this field.
  m_database->GetOverride()->u32DocumentType = 3;
  EXPECT_NE(CaptureXml({{DB_ID_DOCUMENTTYPE, 4}}).find("<documenttype>text<"), std::string::npos);
  // Returns the field to 0 so that the override does not outlast the check.
  m_database->GetOverride()->u32DocumentType = 0;
}

// The device receives a width no larger than the sheet of the unit that
// scans: the feeder's 3500 cuts 4000, the flatbed's larger sheet does not.
TEST_F(ImageRules, EdgeWidthClampedToTheSheet) {
  // The width is stored as 4000, above the feeder's sheet height and below the flatbed's, so one
  // value tests both the cut and the uncut case.
  Run(Row("", "", Edges(2, 1), false, {S(DB_ID_IMAGEEDGEBOTTOM, 2, 4000)}, {}));
  CDbDatum::DbDatumFind(0, DB_ID_IMAGEEDGEBOTTOM, 2)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  // The bottom width is compared with the sheet height of the scanning unit. For the feeder the
  // smaller of 4000 and 3500 is sent, which is 3500; for the flatbed the smaller of 4000 and 14040
  // is 4000.
  m_database->ConfigRangeSetMax("sheetheight", 3500, DB_CONFIG_TARGET_ADF);
  m_database->ConfigRangeSetMax("sheetheight", 14040, DB_CONFIG_TARGET_FLATBED);
  EXPECT_NE(CaptureXml({{DB_ID_IMAGEEDGEBOTTOM, 2}}).find("<edgefillbottom>3500<"), std::string::npos);
  // The flatbed entry is added after the feeder capture, so that the first result is taken on a
  // model without it.
  m_database->ConfigSetString("modeldirectoryflatbed", "fb", DB_CONFIG_TARGET_SCANNER);
  // Selects the flatbed as the unit the next capture is written for, which brings its own sheet
  // limit into play.
  m_database->SetEdbidFirmwareForceDownload(DB_FIRMWARE_FLATBED);
  // The setting was not written again after the first capture, so getting 4000 here also proves
  // that the cut to 3500 applied to the XML and left the stored value intact.
  EXPECT_NE(CaptureXml({{DB_ID_IMAGEEDGEBOTTOM, 2}}).find("<edgefillbottom>4000<"), std::string::npos);
  // Undoes the forced unit, which would otherwise go on steering later captures from this
  // database.
  m_database->SetEdbidFirmwareForceDownload(DB_FIRMWARE_NONE);
}

}  // namespace
