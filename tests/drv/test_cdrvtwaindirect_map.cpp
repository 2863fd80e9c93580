// Pass 1 of a TWAIN Direct task: what each source, pixel format, attribute
// and value stands for in terms of the settings, on the simulated duplex
// model, without a setting being written.
#include <gtest/gtest.h>

#include "tests/drv/test_cdrvtwaindirect_support.h"

namespace {

using namespace tdtest;

// A copy of what pass 1 left in one value, so that a whole list of values can be compared in one
// EXPECT_EQ. The text is the value as it reads after mapping, which for a resolved keyword is the
// result and not the word sent: "closest" can read "300".
struct Mapped {
  ESWORDSTATUS estatus;
  int iValue;
  std::string text;
  bool operator==(const Mapped& a_other) const {
    return estatus == a_other.estatus && iValue == a_other.iValue && text == a_other.text;
  }
};

// Found by gtest through the namespace of Mapped; without it a failed comparison would print raw
// bytes.
std::ostream& operator<<(std::ostream& a_os, const Mapped& a_mapped) {
  return a_os << "{" << a_mapped.estatus << ", " << a_mapped.iValue << ", \"" << a_mapped.text << "\"}";
}

// Short forms for the tables below. A refused value is expected with settings value 0 and its text
// unchanged.
const ESWORDSTATUS kOk = SWORD_STATUS_PROCESSED;
const ESWORDSTATUS kNo = SWORD_STATUS_IGNORED;

// Runs pass 1 through Map() and then inspects the resulting task objects. Defaults and current
// values that a mapping depends on have to be set before Map() is called, since the mapping reads
// them.
class TwainDirectMap : public TwainDirectTest {
 protected:
  // The values of one attribute after pass 1: status, settings value, text.
  std::vector<Mapped> MapValues(const std::string& a_source, const std::string& a_pixelformat,
                                const std::string& a_attribute, const std::vector<std::string>& a_values,
                                const std::string& a_extra = "") {
    // The values are pasted in as JSON, so a string brings its own quotes: {"300"} is a number and
    // {"\"300\""} a string. The extra text follows other members of the attribute object and
    // therefore starts with a comma.
    Map(Configure({Stream({Source(a_source, {PixelFormat(a_pixelformat, {Attribute(a_attribute, a_values, a_extra)})})})}));
    std::vector<Mapped> mapped;
    // A fatal assertion inside Map() leaves only Map(), so this stops the walk below from using a
    // task that was not built.
    if (HasFatalFailure()) return mapped;
    for (CSwordValue* value = AttributeAt(0)->GetFirstValue(); value; value = value->GetNext())
      mapped.push_back({value->GetStatus(), value->GetDbValueLong(), value->GetValue()});
    return mapped;
  }
  // Changes the default only; the current value is left to SetCurrent().
  void SetDefault(EDBID a_edbid, int a_iBin, int a_iValue) {
    CDbDatum::DbDatumFind(0, a_edbid, a_iBin)->SetDefaultLong(a_iValue);
  }
  // Opens the setting for writing before putting the value in, and leaves it open afterwards.
  void SetCurrent(EDBID a_edbid, int a_iBin, int a_iValue) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, a_iBin);
    datum->SetAccess(DB_ACCESS_READWRITE);
    datum->CopyCurrentLong(a_iValue);
  }
};

TEST_F(TwainDirectMap, AOneSidedFeederSourceAndAGreyPixelFormat) {
  Map(Configure({Stream({Source("feederRear", {PixelFormat("gray8")})})}));
  EXPECT_EQ(SWORD_STATUS_PROCESSED, ActionAt(0)->GetStatus());
  // The source alone gives the bitonal bin of its side; the pixel format then has a bin of its
  // own, here the grey one of the same side.
  EXPECT_EQ(TD_BIN_FEEDERREAR_BW, SourceAt(0)->GetBin());
  EXPECT_EQ(TD_BIN_FEEDERREAR_GRAY, PixelFormatAt(0)->GetBin());
  EXPECT_EQ("adf", BuiltIn(DB_ID_PAPERSOURCE));
  EXPECT_EQ("onesidedrear", BuiltIn(DB_ID_INPUTDOCUMENT));
  EXPECT_EQ("gray_8", BuiltIn(DB_ID_IMAGEFORMAT));
  EXPECT_EQ("<none>", BuiltIn(DB_ID_AUTOCOLORCONTENT));
  EXPECT_STREQ("stream0", StreamAt(0)->GetName());
  EXPECT_STREQ("source0", SourceAt(0)->GetName());
  EXPECT_STREQ("pixelFormat0", PixelFormatAt(0)->GetName());
  // Their settings: the built-in values are dictionary words of our own.
  EXPECT_EQ(DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR,
            PixelFormatAt(0)->GetAttribute(DB_ID_INPUTDOCUMENT, false)->GetFirstValue()->GetDbValueLong());
  // Both values of the flag find the same object, so the image format is held once for this pixel
  // format.
  EXPECT_EQ(PixelFormatAt(0)->GetAttribute(DB_ID_IMAGEFORMAT, false),
            PixelFormatAt(0)->GetAttribute(DB_ID_IMAGEFORMAT, true));
}

TEST_F(TwainDirectMap, AnySourceWithAColourDefaultTurnsAutomaticColourOn) {
  // Pixel format "any" takes its kind from this default, so the source and its first pixel format
  // land in the colour bin. The bw1 after it names its own kind and gets the bitonal bin, without
  // automatic colour.
  SetDefault(DB_ID_IMAGEFORMAT, DB_BIN_BITONAL_FRONT, DB_ID_IMAGEFORMAT_ENUM_RGB_24);
  for (const char* source : {"any", ""}) {
    SCOPED_TRACE(source);
    Map(Configure({Stream({Source(source, {PixelFormat("any"), PixelFormat("bw1")})})}));
    EXPECT_EQ(TD_BIN_ANY_COLOR, SourceAt(0)->GetBin());
    EXPECT_STREQ("any", SourceAt(0)->GetSource());
    EXPECT_EQ(TD_BIN_ANY_COLOR, PixelFormatAt(0)->GetBin());
    EXPECT_EQ("low", BuiltIn(DB_ID_AUTOCOLORCONTENT));
    EXPECT_EQ("rgb_24", BuiltIn(DB_ID_IMAGEFORMAT));
    EXPECT_EQ(TD_BIN_ANY_BW, PixelFormatAt(1)->GetBin());
    EXPECT_EQ("<none>", BuiltIn(DB_ID_AUTOCOLORCONTENT, 1));
  }
}

// With "ignore" the unknown source is marked ignored but reads as "any", and its pixel format is
// still processed. With "fail" the task is read but not run, and the reply names the offending key
// by its full path.
TEST_F(TwainDirectMap, AnUnknownSourceFollowsItsException) {
  Map(Configure({Stream({Source("glass", {PixelFormat("bw1")}, ",\"exception\":\"ignore\"")})}));
  EXPECT_EQ(SWORD_STATUS_IGNORED, SourceAt(0)->GetStatus());
  EXPECT_STREQ("any", SourceAt(0)->GetSource());
  EXPECT_EQ(SWORD_STATUS_PROCESSED, PixelFormatAt(0)->GetStatus());

  Outcome outcome = Run(Configure({Stream({Source("glass", {PixelFormat("bw1")}, ",\"exception\":\"fail\"")})}).c_str());
  EXPECT_TRUE(outcome.blRead);
  EXPECT_FALSE(outcome.blRan);
  EXPECT_EQ("{\"actions\":[{\"action\":\"configure\",\"results\":{\"code\":\"invalidValue\",\"jsonKey\":"
            "\"actions[0].streams[0].sources[0].source\",\"success\":false}}]}",
            Jq(outcome.reply));
}

// "feeder" drops the platen from a combined default: ELEVATOR500PLATEN becomes ELEVATOR500. AUTO
// becomes ADF, and a default of FLATBED stays as it is. "flatbed" keeps the default paper source
// unchanged in each case and differs only in its bin.
TEST_F(TwainDirectMap, TheFeederStandsForTheFeederSideOfTheDefaultPaperSource) {
  struct Case {
    int iDefault;
    int iFeeder;
  } cases[] = {{DB_ID_PAPERSOURCE_ENUM_ELEVATOR500PLATEN, DB_ID_PAPERSOURCE_ENUM_ELEVATOR500},
               {DB_ID_PAPERSOURCE_ENUM_FLATBED, DB_ID_PAPERSOURCE_ENUM_FLATBED},
               {DB_ID_PAPERSOURCE_ENUM_ELEVATOR300PLATEN, DB_ID_PAPERSOURCE_ENUM_ELEVATOR300},
               {DB_ID_PAPERSOURCE_ENUM_AUTO, DB_ID_PAPERSOURCE_ENUM_ADF}};
  for (const Case& c : cases) {
    SetDefault(DB_ID_PAPERSOURCE, DB_BIN_MACHINE, c.iDefault);
    // Both sources sit in one stream, so each default is checked against both words in a single
    // pass.
    Map(Configure({Stream({Source("feeder", {PixelFormat("bw1")}), Source("flatbed", {PixelFormat("bw1")})})}));
    EXPECT_EQ(c.iFeeder, SourceAt(0)->GetPaperSource()) << c.iDefault;
    EXPECT_EQ(TD_BIN_FEEDER_BW, SourceAt(0)->GetBin());
    EXPECT_EQ(c.iDefault, SourceAt(1)->GetPaperSource());
    EXPECT_EQ(TD_BIN_FLATBED_BW, SourceAt(1)->GetBin());
  }
}

// With our vendor, one word carries both parts: "elevator250Rear" gives paper source ELEVATOR250
// and a one-sided rear document. Pixel formats then use the dictionary's words, "bw" and
// "rgb_24_raster", in place of "bw1" and "rgb24".
TEST_F(TwainDirectMap, OurOwnSourcesNameAPaperSourceAndASide) {
  std::string own = std::string(",\"vendor\":\"") + kTwainDirectVendorOwn + "\"";
  Map(Configure({Stream({Source("elevator250Rear", {PixelFormat("bw")}, own),
                         Source("flatbed", {PixelFormat("rgb_24_raster")}, own),
                         Source("adfFront", {PixelFormat("gray8")}, own)})}));
  EXPECT_EQ(DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR, SourceAt(0)->GetInputDocument());
  EXPECT_EQ(DB_ID_PAPERSOURCE_ENUM_ELEVATOR250, SourceAt(0)->GetPaperSource());
  EXPECT_EQ(TD_BIN_FEEDERREAR_BW, SourceAt(0)->GetBin());
  // The indexes run from the inside out: pixel format 0 of source 1.
  EXPECT_EQ(TD_BIN_FLATBED_COLOR, PixelFormatAt(0, 1)->GetBin());
  EXPECT_EQ(TD_BIN_FEEDERFRONT_BW, SourceAt(2)->GetBin());
  // A standard pixel-format word is not one of ours.
  EXPECT_EQ(SWORD_STATUS_IGNORED, PixelFormatAt(0, 2)->GetStatus());
}

// "autoVersion1" resolves by bin: for bw1 it gives 6, the same as "group4", and for gray8 it gives
// 7, the same as "jpeg". The text keeps the word that was sent.
TEST_F(TwainDirectMap, CompressionDependsOnTheBin) {
  EXPECT_EQ((std::vector<Mapped>{{kOk, 6, "autoVersion1"}, {kOk, 1, "none"}, {kOk, 6, "group4"}, {kOk, 7, "jpeg"},
                                 {kNo, 0, "zip"}}),
            MapValues("feederFront", "bw1", "compression", {"\"autoVersion1\"", "\"none\"", "\"group4\"",
                                                            "\"jpeg\"", "\"zip\""}));
  EXPECT_EQ((std::vector<Mapped>{{kOk, 7, "autoVersion1"}}),
            MapValues("feederFront", "gray8", "compression", {"\"autoVersion1\""}));
}

// A number must be whole and in range: "1x" and "2a" are refused, not read as 1 and 2. Contrast
// takes 100 but not 101. The same threshold of 128 is accepted for bw1 and refused for gray8, so
// the range depends on the bin as well.
TEST_F(TwainDirectMap, NumbersAreReadWithinTheirRanges) {
  EXPECT_EQ((std::vector<Mapped>{{kNo, 0, "300"}, {kOk, 128, "128"}, {kNo, 0, "-1"}, {kNo, 0, "1x"}}),
            MapValues("feederFront", "bw1", "threshold", {"300", "128", "-1", "\"1x\""}));
  EXPECT_EQ((std::vector<Mapped>{{kNo, 0, "128"}}), MapValues("feederFront", "gray8", "threshold", {"128"}));
  EXPECT_EQ((std::vector<Mapped>{{kOk, 100, "100"}, {kNo, 0, "101"}}),
            MapValues("feeder", "bw1", "contrast", {"100", "101"}));
  // "maximum" is stored as -1, yet a -1 sent by the host is refused, so the stored marker can't be
  // reached as a number. 99999999999 does not fit 32 bits and must be refused, not wrapped into
  // some smaller count.
  EXPECT_EQ((std::vector<Mapped>{{kNo, 0, "0"},
                                 {kNo, 0, "-1"},
                                 {kNo, 0, "2a"},
                                 {kNo, 0, ""},
                                 {kOk, -1, "maximum"},
                                 {kOk, 25, "25"},
                                 {kNo, 0, "99999999999"}}),
            MapValues("feeder", "bw1", "numberOfSheets",
                      {"0", "-1", "\"2a\"", "\"\"", "\"maximum\"", "25", "99999999999"}));
}

TEST_F(TwainDirectMap, WordsMapToTheirSettingValues) {
  EXPECT_EQ((std::vector<Mapped>{{kOk, 3, "on"}, {kOk, 1, "off"}, {kNo, 0, "medium"}}),
            MapValues("feeder", "bw1", "doubleFeedDetectionSensitivity", {"\"on\"", "\"off\"", "\"medium\""}));
  EXPECT_EQ((std::vector<Mapped>{{kOk, 3, "90"}, {kOk, 2, "automatic"}, {kNo, 0, "45"}}),
            MapValues("feeder", "bw1", "rotation", {"\"90\"", "\"automatic\"", "45"}));
  // Known attributes without a converter are accepted without a value.
  EXPECT_EQ((std::vector<Mapped>{{kOk, 0, "40"}}), MapValues("feeder", "bw1", "offsetX", {"40"}));
  EXPECT_EQ(DB_ID_FRAMEXOFFSET, AttributeAt(0)->GetEdbid());
  // The kind tells "accepted without a settings value" apart from a real value of 0, which
  // GetDbValueLong() alone can't do.
  EXPECT_EQ(SWORD_DBVALUE_NONE, ValueAt(0)->GetDbValueKind());
}

// A "closest" word is measured from the value before it, even a refused one: 310 is refused, then
// "closest" gives 300. For 350, midway between 300 and 400, the tie goes up to 400. With nothing
// on the wanted side the nearest end is taken: below 50 gives 100, above 5000 gives 600. With no
// value before it, "closest" gives 200. An unknown word is no reference: after 200 and "foo" the
// result is 200. Numbers named outright are not held to that span, so 75 and 19200 are accepted.
TEST_F(TwainDirectMap, ResolutionKeywordsPickFromWhatTheScannerOffers) {
  struct Case {
    std::vector<std::string> values;
    std::vector<Mapped> mapped;
  } cases[] = {
      {{"310", "\"closest\""}, {{kNo, 0, "310"}, {kOk, 8, "300"}}},
      {{"300", "\"closest\""}, {{kOk, 8, "300"}, {kOk, 8, "300"}}},
      {{"350", "\"closest\""}, {{kNo, 0, "350"}, {kOk, 9, "400"}}},
      {{"350", "\"closestLessThan\""}, {{kNo, 0, "350"}, {kOk, 8, "300"}}},
      {{"50", "\"closestGreaterThan\""}, {{kNo, 0, "50"}, {kOk, 2, "100"}}},
      {{"50", "\"closestLessThan\""}, {{kNo, 0, "50"}, {kOk, 2, "100"}}},
      {{"5000", "\"closestGreaterThan\""}, {{kNo, 0, "5000"}, {kOk, 11, "600"}}},
      {{"\"closest\""}, {{kOk, 4, "200"}}},
      {{"\"maximum\"", "\"closest\""}, {{kOk, 11, "600"}, {kOk, 11, "600"}}},
      {{"\"minimum\"", "200", "\"foo\"", "\"closest\""}, {{kOk, 2, "100"}, {kOk, 4, "200"}, {kNo, 0, "foo"},
                                                        {kOk, 4, "200"}}},
      {{"\"preview\"", "\"19200\"", "75"}, {{kOk, 3, "150"}, {kOk, 17, "19200"}, {kOk, 1, "75"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values[0] + " " + (c.values.size() > 1 ? c.values[1] : ""));
    EXPECT_EQ(c.mapped, MapValues("feeder", "bw1", "resolution", c.values));
  }
}

// "optical" depends on the current native resolution, not on a default, and can go past what
// "maximum" gives above: a native value of 4 yields 1200 where "maximum" stops at 600.
TEST_F(TwainDirectMap, OpticalResolutionFollowsTheNativeResolution) {
  struct Case {
    int iNative;
    Mapped mapped;
  } cases[] = {{4, {kOk, 12, "1200"}}, {1, {kOk, 4, "200"}}, {9, {kOk, 11, "600"}}};
  for (const Case& c : cases) {
    // Set on the bitonal front camera, which the bw1 pixel format below is mapped against.
    SetCurrent(DB_ID_XNATIVERESOLUTION, DB_BIN_BITONAL_FRONT, c.iNative);
    EXPECT_EQ(std::vector<Mapped>{c.mapped}, MapValues("feeder", "bw1", "resolution", {"\"optical\""})) << c.iNative;
  }
}

// A dictionary setting takes either the plain number or the dictionary's own word: 300 maps to 8
// and "400_dpi" to 9. A number without an entry, such as 301, is refused.
TEST_F(TwainDirectMap, OurOwnAttributesAreNamedByTheDictionary) {
  std::string own = std::string(",\"vendor\":\"") + kTwainDirectDomainOwn + "\"";
  EXPECT_EQ((std::vector<Mapped>{{kOk, 8, "300"}, {kOk, 9, "400_dpi"}, {kNo, 0, "301"}}),
            MapValues("feeder", "bw1", "imageresolutionx", {"300", "\"400_dpi\"", "301"}, own));
  EXPECT_EQ((std::vector<Mapped>{{kOk, 128, "128"}}), MapValues("feeder", "bw1", "binarizationthreshold", {"128"}, own));
  EXPECT_EQ((std::vector<Mapped>{{kOk, DB_ID_AUTOCOLORCONTENT_ENUM_HIGH, "high"}, {kNo, 0, "loud"}}),
            MapValues("feeder", "bw1", "autocolorcontent", {"\"high\"", "\"loud\""}, own));
  // A standard name is not one of the dictionary's.
  MapValues("feeder", "bw1", "resolution", {"300"}, own);
  // Here the attribute itself is refused, so its status is checked and the list from MapValues()
  // is dropped.
  EXPECT_EQ(SWORD_STATUS_IGNORED, AttributeAt(0)->GetStatus());
}

// Both attribute names lead to the ultrasonic sensitivity setting. Looking the setting up finds
// the first attribute, though the second is still converted: its "off" maps to 1.
TEST_F(TwainDirectMap, TheFirstAttributeOfASettingTakesItsPlace) {
  Map(Configure({Stream({Source("feeder", {PixelFormat("bw1", {Attribute("doubleFeedDetection", {"\"on\""}),
                                                               Attribute("doubleFeedDetectionSensitivity",
                                                                         {"\"off\""})})})})}));
  EXPECT_EQ(AttributeAt(0), PixelFormatAt(0)->GetAttribute(DB_ID_ULTRASONICSENSITIVITY, true));
  EXPECT_EQ(1, ValueAt(0, 1)->GetDbValueLong());
}

// A refusal ends where the exception says: the next stream, the next
// action (with its error) or the whole task.
TEST_F(TwainDirectMap, ExceptionsDecideHowFarARefusalReaches) {
  // "huge" is neither a number nor a known keyword, so the attribute has no acceptable value and
  // the refusal travels upwards.
  std::string refused = Source("feeder", {PixelFormat("bw1", {Attribute("resolution", {"\"huge\""})})});
  Map("{\"actions\":[{\"action\":\"configure\",\"streams\":[" + Stream({refused}) + "," +
      Stream({Source("feeder", {})}) + "]},{\"action\":\"configure\",\"exception\":\"nextAction\",\"streams\":[" +
      Stream({refused}) + "]}]}");
  // With no exception given, the refusal stops at the stream, and the action stays processed
  // because its other stream is still usable.
  EXPECT_EQ(SWORD_STATUS_NEXTSTREAM, StreamAt(0)->GetStatus());
  EXPECT_EQ(SWORD_STATUS_PROCESSED, StreamAt(1)->GetStatus());
  EXPECT_EQ(SWORD_STATUS_PROCESSED, ActionAt(0)->GetStatus());
  // With "nextAction" on the action, the stream and the action both take that status and the
  // action records the error.
  EXPECT_EQ(SWORD_STATUS_NEXTACTION, ActionAt(1)->GetStatus());
  EXPECT_EQ(SWORD_STATUS_NEXTACTION, Nth(ActionAt(1)->GetFirstStream(), 0)->GetStatus());
  EXPECT_STREQ("invalidValue", ActionAt(1)->GetSwordTaskResponse()->GetErrorCode());
  EXPECT_FALSE(ActionAt(0)->GetSwordTaskResponse()->HasError());

  // An action that is itself refused has no stream to move on to, so "nextStream" ends as next
  // action, without an error. The same action without an exception, below, does record one.
  Map("{\"actions\":[{\"action\":\"scan\",\"exception\":\"nextStream\"},{\"action\":\"scan\"}]}");
  EXPECT_EQ(SWORD_STATUS_NEXTACTION, ActionAt(0)->GetStatus());
  EXPECT_FALSE(ActionAt(0)->GetSwordTaskResponse()->HasError());
  EXPECT_EQ(SWORD_STATUS_IGNORED, ActionAt(1)->GetStatus());
  Map("{\"actions\":[{\"action\":\"scan\"},{\"action\":\"scan\"}]}");
  EXPECT_EQ(SWORD_STATUS_NEXTACTION, ActionAt(0)->GetStatus());
  EXPECT_TRUE(ActionAt(0)->GetSwordTaskResponse()->HasError());

  // The exception is given on the stream, yet it governs the unknown attribute inside it and also
  // reaches the action above, so one bad name fails the whole task.
  Map(Configure({Stream({Source("feeder", {PixelFormat("bw1", {Attribute("sparkle", {"1"})})})},
                        ",\"exception\":\"fail\"")}));
  EXPECT_EQ(SWORD_STATUS_FAIL, ActionAt(0)->GetStatus());
  EXPECT_EQ(SWORD_STATUS_FAIL, AttributeAt(0)->GetStatus());
}

}  // namespace
