// The output image format rules as rows of the scenario runner: compression
// and its twins, JPEG quality and pixel-flavour codes following the
// compression of their bin, the preview substitutes, the image format per
// window and the colour tables.
#include <gtest/gtest.h>

#include <cstring>

#include "db/db_dbrecords.h"
#include "db/id/db_id_compression.h"
#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbscenario;
using namespace dbrules;

// Tests the compression a camera bin offers and the settings that follow it, and then the text
// that these settings produce for the device. Table rows compare lists, values and accesses after
// a model load or a change. The step tests use Run to fill the store, then either call the setting
// objects directly or mark cells with Emit, capture their XML and search it with Has. Bins 2 and 3
// are the bitonal cameras and 4 and 5 the colour ones, so the first two offer group4 where the
// others offer jpeg. Preview and other database states alter what is written without changing the
// stored value.
const EDBACCESS kOff = DB_ACCESS_DISABLED;
const int kNone = DB_ID_COMPRESSION_ENUM_NONE;
const int kGroup4 = DB_ID_COMPRESSION_ENUM_GROUP4;
const int kJpeg = DB_ID_COMPRESSION_ENUM_JPEG;
// Text without this key leaves compression allowed, as the row with an empty configuration shows
// by keeping its list.
const char kNoCompression[] = "<enum><id>compressionallowed</id><value>false</value></enum>";

// One list serves all the bins passed in. Bitonal and colour bins offer different compressions, so
// a row that covers both kinds calls this twice.
Given Compression(std::vector<int> a_bins, std::vector<int> a_items, int a_iValue) {
  return {DB_ID_COMPRESSION, a_bins, kRW, a_items, a_iValue, nullptr};
}

// Rules that follow compression work per bin: with bins 2, 3 and 4 disabled at the start, group4
// in bin 2 makes the pixel-flavour codes of bin 2 read-write, bin 3 stays off, and jpeg in bin 4
// does not enable them either. The image format works per bin across windows: changing bin 4 from
// 3 to 2 in window 1 also sets it to 2 in window 2, while bin 2 keeps 1 in both. The state column
// lets a row run as if a profile were being applied, and then JPEG quality keeps its access
// although jpeg is chosen.
const Scenario kRows[] = {
    {"compression forbidden by the host leaves only none in every camera bin",
     {"simduplex", kNoCompression},
     {Compression({2, 3}, {kNone, kGroup4}, kGroup4), Compression({4, 5}, {kNone, kJpeg}, kJpeg)},
     {},
     true,
     0,
     {},
     {{0, DB_ID_COMPRESSION, 2, dbscenario::kList, {kNone}},
      {0, DB_ID_COMPRESSION, 5, dbscenario::kList, {kNone}},
      {0, DB_ID_COMPRESSION, 4, dbscenario::kValue, {kNone}}},
     {},
     {}},
    {"compression allowed keeps the lists",
     {"simduplex", ""},
     {Compression({2}, {kNone, kGroup4}, kGroup4)},
     {},
     true,
     0,
     {},
     {{0, DB_ID_COMPRESSION, 2, dbscenario::kList, {kNone, kGroup4}}},
     {},
     {}},
    {"group4 enables the pixel-flavour codes of its own bin only, none disables them",
     {},
     {Compression({2, 3}, {kNone, kGroup4}, kNone), Compression({4}, {kNone, kJpeg}, kNone),
      {DB_ID_PIXELFLAVORCODES, {2, 3, 4}, kOff, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_COMPRESSION, 2, kGroup4, false}, {0, DB_ID_COMPRESSION, 4, kJpeg, false}},
     {Access(DB_ID_PIXELFLAVORCODES, 2, kRW), Access(DB_ID_PIXELFLAVORCODES, 3, kOff),
      Access(DB_ID_PIXELFLAVORCODES, 4, kOff)},
     {},
     {0, 0}},
    {"none after group4 disables the codes again",
     {},
     {Compression({2}, {kNone, kGroup4}, kGroup4), {DB_ID_PIXELFLAVORCODES, {2}, kRW, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_COMPRESSION, 2, kNone, false}},
     {Access(DB_ID_PIXELFLAVORCODES, 2, kOff)},
     {},
     {0}},
    {"jpeg in the colour front makes its JPEG quality read-write, the rear follows its own",
     {},
     {Compression({4, 5}, {kNone, kJpeg}, kNone), {DB_ID_JPEGQUALITY, {4, 5}, kOff, {10, 12}, 12, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_COMPRESSION, 4, kJpeg, false}},
     {Access(DB_ID_JPEGQUALITY, 4, kRW), Access(DB_ID_JPEGQUALITY, 5, kOff)},
     {},
     {0}},
    {"JPEG quality is left alone while a profile is applied",
     {},
     {Compression({4}, {kNone, kJpeg}, kNone), {DB_ID_JPEGQUALITY, {4}, kOff, {10, 12}, 12, nullptr}},
     {},
     false,
     DB_STATE_PROFILELOAD,
     {{0, DB_ID_COMPRESSION, 4, kJpeg, false}},
     {Access(DB_ID_JPEGQUALITY, 4, kOff)},
     {},
     {0}},
    {"a bitonal model loses grey from the image format list",
     {"simsimplex", ""},
     {{DB_ID_IMAGEFORMAT, {2}, kRW, {1, 2}, 1, nullptr}},
     {},
     true,
     0,
     {},
     {{0, DB_ID_IMAGEFORMAT, 2, dbscenario::kList, {1}}},
     {},
     {}},
    {"the image format of window 0 reaches the other windows at model load",
     {"simduplex", ""},
     {{DB_ID_WINDOW, {1}, kRW, {0, 1, 2}, 0, nullptr}, {DB_ID_IMAGEFORMAT, {4}, kRW, {2, 3}, 2, nullptr}},
     {},
     true,
     0,
     {},
     {{1, DB_ID_IMAGEFORMAT, 4, dbscenario::kValue, {2}}, {2, DB_ID_IMAGEFORMAT, 4, dbscenario::kValue, {2}}},
     {},
     {}},
    {"a format chosen in one window reaches the other windows of its bin, not of other bins",
     {"simduplex", ""},
     {{DB_ID_WINDOW, {1}, kRW, {0, 1, 2}, 0, nullptr}, {DB_ID_IMAGEFORMAT, {2}, kRW, {1}, 1, nullptr},
      {DB_ID_IMAGEFORMAT, {4}, kRW, {2, 3}, 3, nullptr}},
     {},
     true,
     0,
     {{1, DB_ID_IMAGEFORMAT, 4, 2, false}},
     {{2, DB_ID_IMAGEFORMAT, 4, dbscenario::kValue, {2}}, {1, DB_ID_IMAGEFORMAT, 2, dbscenario::kValue, {1}},
      {2, DB_ID_IMAGEFORMAT, 2, dbscenario::kValue, {1}}},
     {},
     {0}},
    {"a colour model offers the three built-in colour tables, text with pictures first chosen",
     {"simduplex", ""},
     {{DB_ID_COLORTABLE, {4, 5}, kRW, {3, 4, 5}, 3, nullptr}},
     {},
     true,
     0,
     {},
     {{0, DB_ID_COLORTABLE, 4, dbscenario::kList, {3, 4, 5}}, {0, DB_ID_COLORTABLE, 4, dbscenario::kValue, {5}}},
     {},
     {}},
    {"a model without colour has no colour table",
     {"simsimplex", ""},
     {{DB_ID_COLORTABLE, {4, 5}, kRW, {3, 4, 5}, 3, nullptr}},
     {},
     true,
     0,
     {},
     {Access(DB_ID_COLORTABLE, 4, DB_ACCESS_UNDEFINED), Access(DB_ID_COLORTABLE, 5, DB_ACCESS_UNDEFINED)},
     {},
     {}},
};

class FormatRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(FormatRules, Row) { Run(GetParam()); }

// Both suites that use the prefix Rows with an array of this name live in unnamed namespaces, and
// the fixture name keeps their test names apart.
INSTANTIATE_TEST_SUITE_P(Rows, FormatRules, ::testing::ValuesIn(kRows));

class FormatSteps : public dbscenario::Runner {
 protected:
  // Works on window 0 and needs a setting that Run has already put in the store, because the
  // result of the search is used without a test. Call it before CaptureXml for each cell whose
  // text is to be checked.
  void Emit(EDBID a_edbid, int a_iBin) {
    CDbDatum::DbDatumFind(0, a_edbid, a_iBin)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  }
  // Matches the whole element with both tags, so a value that merely begins with the expected word
  // does not pass. It searches the entire text and cannot tell bins apart, so capture one bin at a
  // time.
  static bool Has(const std::string& a_xml, const std::string& a_name, const std::string& a_value) {
    return a_xml.find("<" + a_name + ">" + a_value + "</" + a_name + ">") != std::string::npos;
  }
};

// Group4 and jpeg are treated as one choice, "compressed", expressed in the form that fits the
// bin. This is what lets a bitonal bin and a colour bin be compared and copied to each other.
TEST_F(FormatSteps, GroupFourAndJpegCompareAlikeAndTranslateWhenCopied) {
  Run({"", {}, {Compression({2}, {kNone, kGroup4}, kNone), Compression({4}, {kNone, kJpeg}, kNone)},
       {}, false, 0, {}, {}, {}, {}});
  // The casts are unchecked and rely on compression settings being CCOMPRESSION objects. They are
  // needed to reach Compare and Copy with plain values.
  CCOMPRESSION* bitonal = static_cast<CCOMPRESSION*>(CDbDatum::DbDatumFind(0, DB_ID_COMPRESSION, 2));
  CCOMPRESSION* color = static_cast<CCOMPRESSION*>(CDbDatum::DbDatumFind(0, DB_ID_COMPRESSION, 4));
  // Compare answers true for a difference. The twins must count as equal in both orders, and none
  // against jpeg must still differ.
  EXPECT_FALSE(bitonal->Compare(kGroup4, kJpeg));
  EXPECT_FALSE(bitonal->Compare(kJpeg, kGroup4));
  EXPECT_FALSE(bitonal->Compare(kNone, kNone));
  EXPECT_TRUE(bitonal->Compare(kNone, kJpeg));
  // The colour bin is handed the bitonal word and has to store jpeg, its own twin.
  color->Copy(kGroup4);
  EXPECT_EQ(color->GetCurrentLong(), kJpeg);
  bitonal->Copy(kJpeg);
  EXPECT_EQ(bitonal->GetCurrentLong(), kGroup4);
  bitonal->Copy(kNone);
  EXPECT_EQ(bitonal->GetCurrentLong(), kNone);
  // The previous value is group4 and not the jpeg that was passed in, so the translation takes
  // place before the value is stored.
  EXPECT_EQ(bitonal->GetPreviousLong(), kGroup4);
}

TEST_F(FormatSteps, ForbiddenCompressionDisablesJpegQualityWhateverTheCompression) {
  // The flag is false, so no model-load pass runs and JPEG quality is still read-write when its
  // access rule is called below.
  Run({"", {"simduplex", kNoCompression},
       {Compression({4}, {kNone, kJpeg}, kJpeg), {DB_ID_JPEGQUALITY, {4}, kRW, {10, 12}, 12, nullptr}},
       {}, false, 0, {}, {}, {}, {}});
  // Calls the access rule directly. Compression is jpeg in this bin, which would otherwise make
  // the quality read-write, so the disabled result can come only from the ban.
  static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, DB_ID_JPEGQUALITY, 4))->FixAccess();
  // Observe uses the setting, bin and kind of its argument. The 0 is a filler, and the real
  // expectation is the second operand.
  EXPECT_EQ(Observe(Access(DB_ID_JPEGQUALITY, 4, 0)), std::vector<int>{kOff});
}

TEST_F(FormatSteps, SaneTwainVersionForbidsCompression) {
  // Has to come before Run, because the model-load pass inside Run is what cuts the list down. The
  // model text is empty, so this entry is the sole source of the ban.
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SANETWAINVERSION, "1");
  Run({"", {"simduplex", ""}, {Compression({2}, {kNone, kGroup4}, kGroup4)}, {}, true, 0, {},
       {{0, DB_ID_COMPRESSION, 2, dbscenario::kList, {kNone}}}, {}, {}});
}

TEST_F(FormatSteps, PreviewSendsNoCompressionAndTheLowResolution) {
  // Preview mode 2 is on. The stored values are group4 and resolution 8, which outside preview go
  // out as group4 and 300_dpi.
  Run({"", {}, {{DB_ID_PREVIEWMODE, {1}, kRW, {1, 2}, 2, nullptr}, Compression({2}, {kNone, kGroup4}, kGroup4),
                {DB_ID_XRESOLUTION, {2}, kRW, {3, 4, 8}, 8, nullptr}},
       {}, false, 0, {}, {}, {}, {}});
  Emit(DB_ID_COMPRESSION, 2);
  Emit(DB_ID_XRESOLUTION, 2);
  std::string xml = CaptureXml({{DB_ID_COMPRESSION, 2}, {DB_ID_XRESOLUTION, 2}});
  EXPECT_TRUE(Has(xml, "compressionmode", "none")) << xml;
  EXPECT_TRUE(Has(xml, "imageresolutionx", "150_dpi")) << xml;
  // The learning state raises the preview resolution from 150_dpi to 200_dpi. It is held for one
  // capture and then cleared.
  m_database->SetDbState(DB_STATE_ECDOLEARN);
  xml = CaptureXml({{DB_ID_XRESOLUTION, 2}});
  m_database->ClearDbState(DB_STATE_ECDOLEARN);
  EXPECT_TRUE(Has(xml, "imageresolutionx", "200_dpi")) << xml;
}

TEST_F(FormatSteps, HighPreviewQualitySendsTheCurrentResolution) {
  // Preview is on as in the test before, but quality 2 switches off the substitute resolution, so
  // 8 is written as 300_dpi.
  Run({"", {}, {{DB_ID_PREVIEWMODE, {1}, kRW, {1, 2}, 2, nullptr}, {DB_ID_PREVIEWQUALITY, {1}, kRW, {1, 2}, 2, nullptr},
                {DB_ID_XRESOLUTION, {2}, kRW, {3, 4, 8}, 8, nullptr}},
       {}, false, 0, {}, {}, {}, {}});
  Emit(DB_ID_XRESOLUTION, 2);
  EXPECT_TRUE(Has(CaptureXml({{DB_ID_XRESOLUTION, 2}}), "imageresolutionx", "300_dpi"));
}

TEST_F(FormatSteps, OutsidePreviewTheValuesGoOutAsTheyAre) {
  // The counterpart of the preview tests: the same compression and resolution with no preview mode
  // given, so neither value is replaced.
  Run({"", {}, {Compression({2}, {kNone, kGroup4}, kGroup4), {DB_ID_XRESOLUTION, {2}, kRW, {3, 4, 8}, 8, nullptr}},
       {}, false, 0, {}, {}, {}, {}});
  Emit(DB_ID_COMPRESSION, 2);
  Emit(DB_ID_XRESOLUTION, 2);
  std::string xml = CaptureXml({{DB_ID_COMPRESSION, 2}, {DB_ID_XRESOLUTION, 2}});
  EXPECT_TRUE(Has(xml, "compressionmode", "group4")) << xml;
  EXPECT_TRUE(Has(xml, "imageresolutionx", "300_dpi")) << xml;
}

TEST_F(FormatSteps, GroupFourWritesTheFlavourCombinedWithTheCodes) {
  struct Case {
    int iCompression, iFlavor, iCodes;
    const char* szWritten;  // null: nothing written
  };
  // Under group4 the result is true when flavour and codes differ: 1 with 2 gives true, 2 with 2
  // gives false. With no compression the codes do not count, so 2 with 2 gives true. Codes of 3
  // suppress the element altogether.
  const Case kCases[] = {{kGroup4, 2, 2, "false"}, {kGroup4, 1, 2, "true"}, {kGroup4, 1, 1, "false"},
                         {kGroup4, 2, 1, "true"},  {kNone, 2, 2, "true"},  {kGroup4, 2, 3, nullptr}};
  Run({"", {}, {Compression({2}, {kNone, kGroup4}, kGroup4), {DB_ID_PIXELFLAVOR, {2}, kRW, {1, 2}, 1, nullptr},
                {DB_ID_PIXELFLAVORCODES, {2}, kRW, {1, 2, 3}, 1, nullptr}},
       {}, false, 0, {}, {}, {}, {}});
  // Just the flavour is marked and captured. Compression and codes are inputs to its text, and one
  // mark serves all the passes of the loop.
  Emit(DB_ID_PIXELFLAVOR, 2);
  for (const Case& c : kCases) {
    // All three values are set on each pass because they outlast it: the fifth case switches
    // compression to none and the sixth needs group4 again.
    CDbDatum::DbDatumFind(0, DB_ID_COMPRESSION, 2)->SetCurrentLong(c.iCompression);
    CDbDatum::DbDatumFind(0, DB_ID_PIXELFLAVOR, 2)->SetCurrentLong(c.iFlavor);
    CDbDatum::DbDatumFind(0, DB_ID_PIXELFLAVORCODES, 2)->SetCurrentLong(c.iCodes);
    std::string xml = CaptureXml({{DB_ID_PIXELFLAVOR, 2}});
    if (c.szWritten)
      EXPECT_TRUE(Has(xml, "invertcolor", c.szWritten)) << xml;
    else
      EXPECT_EQ(xml.find("<invertcolor>"), std::string::npos) << xml;
  }
}

TEST_F(FormatSteps, TheColourTableHeaderHoldsTheBuiltInTables) {
  // The model-load flag must be true, since the tables are built for a colour model during that
  // pass.
  Run({"", {"simduplex", ""}, {{DB_ID_COLORTABLE, {4}, kRW, {3, 4, 5}, 3, nullptr}}, {}, true, 0, {}, {}, {}, {}});
  DbColorTableHeader* header = m_database->DeviceGetColorTableHeader();
  EXPECT_STREQ(header->aentry[0].szName, "(unknown)");
  // In the leading entry this field holds the value of the default table, 5. In the table's own
  // entry, below, it is a mark of 1.
  EXPECT_EQ(header->aentry[0].u32Default, 5u);
  EXPECT_EQ(header->aentry[1].u32Value, 3u);
  EXPECT_STREQ(header->aentry[3].szName, "Text with Pictures");
  EXPECT_EQ(header->aentry[3].u32Default, 1u);
  // Checks that a label exists, not what it says.
  EXPECT_NE(header->aentry[2].szLabel[0], 0);
  // Three tables fill entries 1 to 3, and a value of 0 follows the last of them.
  EXPECT_EQ(header->aentry[4].u32Value, 0u);
}

}  // namespace
