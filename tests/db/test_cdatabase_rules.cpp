// The operations the setting rules call: lists from the model
// configuration, printing switched with the indexing format, the printer
// template tests, the stamp graphic size check, frames and barcode regions
// stored in one call, window reset, edge fill and meter access.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/db/test_dbroad_support.h"

namespace {

using dbroad::kCameras;
using dbroad::kMachine;

// Adds nothing to RoadTest; it gives these tests their own suite name and serves as the base of
// Printing below.
class Rules : public dbroad::RoadTest {};

// A setting's own values are intersected with the words the model configuration lists. Both the
// default list and the current list are rewritten, and a current or default value that dropped out
// moves to the first remaining item.
TEST_F(Rules, DefaultListFromTheFeederListAndTheFlatbedList) {
  Enum(DB_ID_XRESOLUTION, kCameras, DB_ACCESS_READWRITE, {100, 200, 300, 600}, 300);
  // The words "none" and "1200" match no value of the setting, so they add nothing to the result:
  // of 100, 200, 300 and 600 only 200 and 600 are named.
  m_db->ConfigEnumAdd("xresolution", "none", DB_CONFIG_TARGET_ADF);
  m_db->ConfigEnumAdd("xresolution", "200", DB_CONFIG_TARGET_ADF);
  m_db->ConfigEnumAdd("xresolution", "600", DB_CONFIG_TARGET_ADF);
  m_db->ConfigEnumAdd("xresolution", "1200", DB_CONFIG_TARGET_ADF);
  CDbEnum* datum = EnumAt(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT);
  m_db->BuildDefaultEnumFromDbConfig(datum, nullptr, true);
  // With true, Items reads the default list, with false the current one; both have to be checked
  // because the build rewrites both.
  EXPECT_EQ((std::vector<int>{200, 600}), Items(datum, true));
  EXPECT_EQ((std::vector<int>{200, 600}), Items(datum, false));
  // The former default 300 is gone: the first item takes its place.
  EXPECT_EQ(200, datum->GetCurrentLongNoCallback());
  EXPECT_EQ(200, datum->GetDefaultLong());
  EXPECT_EQ(DB_ACCESS_READWRITE, datum->GetAccess());

  // With a flatbed only what both units offer.
  m_db->ConfigAdd("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
  // The feeder still lists 200 and 600 while the flatbed lists 600 alone, so the common part is
  // 600.
  m_db->ConfigEnumAdd("xresolution", "600", DB_CONFIG_TARGET_FLATBED);
  m_db->BuildDefaultEnumFromDbConfig(datum, nullptr, true);
  EXPECT_EQ((std::vector<int>{600}), Items(datum, true));

  // A prefixed list that names none of the values: unsupported.
  m_db->ConfigEnumAdd("app_xresolution", "none", DB_CONFIG_TARGET_ADF);
  // The prefix is joined to the list name with an underscore, giving "app_xresolution". The plain
  // list still names 600, so undefined access shows that the prefixed list replaces the plain one
  // instead of adding to it.
  m_db->BuildDefaultEnumFromDbConfig(datum, "app", true);
  EXPECT_EQ(DB_ACCESS_UNDEFINED, datum->GetAccess());
  m_db->BuildDefaultEnumFromDbConfig(nullptr, nullptr, true);
  EXPECT_TRUE(Logged("a_hdbdatum is NULL"));
}

// Unlike the build above, this trim reads one named target. No names are given for the values, so
// the configuration words match them by their decimal text: "3" keeps value 3.
TEST_F(Rules, DefaultListTrimmedToTheModelsWords) {
  std::vector<int> items;
  for (int i = 1; i <= 20; i++) items.push_back(i);
  Enum(DB_ID_BACKGROUND, kCameras, DB_ACCESS_READWRITE, items, 1);
  m_db->ConfigEnumAdd("background", "3", DB_CONFIG_TARGET_SCANNER);
  m_db->ConfigEnumAdd("background", "17", DB_CONFIG_TARGET_SCANNER);
  // The rear list has its own key, the setting's name with "rear" appended. It holds a value the
  // front list lacks, so a mix-up of the two would show in either result.
  m_db->ConfigEnumAdd("backgroundrear", "5", DB_CONFIG_TARGET_SCANNER);
  CDbEnum* front = EnumAt(DB_ID_BACKGROUND, DB_BIN_BITONAL_FRONT);
  m_db->FixDefaultEnumFromDbConfig(front, DB_CONFIG_TARGET_SCANNER, nullptr);
  EXPECT_EQ((std::vector<int>{3, 17}), Items(front, true));
  EXPECT_EQ((std::vector<int>{3, 17}), Items(front, false));
  // The rear bins read their own list.
  CDbEnum* rear = EnumAt(DB_ID_BACKGROUND, DB_BIN_COLOR_REAR);
  m_db->FixDefaultEnumFromDbConfig(rear, DB_CONFIG_TARGET_SCANNER, nullptr);
  EXPECT_EQ((std::vector<int>{5}), Items(rear, true));
  // A value the dictionary does not know ends the trim untouched.
  CDbEnum* other = EnumAt(DB_ID_BACKGROUND, DB_BIN_BITONAL_REAR);
  // Only the default list gets the 99, making 20 + 1 = 21 items. The rear list would have cut them
  // to 5 alone, so a size of 21 proves that nothing was removed before the unknown value stopped
  // the trim.
  other->AddDefaultItem(99);
  m_db->FixDefaultEnumFromDbConfig(other, DB_CONFIG_TARGET_SCANNER, nullptr);
  EXPECT_EQ(21u, Items(other, true).size());
  EXPECT_TRUE(Logged("pdblookupenum is NULL for the Id = 14; Value = 99"));
}

// The configuration names "fourth" before "onesidedfront", yet the result is 2, 4, because the
// order comes from the setting's values and not from the configuration. The initial value 3,
// "onesidedrear", is not offered, so the current value becomes 2.
TEST_F(Rules, OrderedListFollowsTheDictionaryOrder) {
  Enum(DB_ID_INPUTDOCUMENT, kMachine, DB_ACCESS_READWRITE, {1, 2, 3, 4, 5}, 3,
       {"twosided", "onesidedfront", "onesidedrear", "fourth", "fifth"});
  m_db->ConfigEnumAdd("sides", "fourth", DB_CONFIG_TARGET_ADF);
  m_db->ConfigEnumAdd("sides", "onesidedfront", DB_CONFIG_TARGET_ADF);
  CDbEnum* datum = EnumAt(DB_ID_INPUTDOCUMENT, DB_BIN_MACHINE);
  EXPECT_EQ(DB_STS_SUCCESS, m_db->BuildOrderedListFromDbConfig(datum, 1, 5, "sides", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ((std::vector<int>{2, 4}), Items(datum, true));
  EXPECT_EQ((std::vector<int>{2, 4}), Items(datum, false));
  EXPECT_EQ(2, datum->GetCurrentLongNoCallback());
  // A value still offered survives the rebuild.
  datum->CopyCurrentLong(4);
  // The first item is 2, so a rebuild that simply reset the current value would lose the 4 set
  // just before.
  m_db->BuildOrderedListFromDbConfig(datum, 1, 5, "sides", DB_CONFIG_TARGET_ADF);
  EXPECT_EQ(4, datum->GetCurrentLongNoCallback());
  EXPECT_EQ(DB_STS_FAIL, m_db->BuildOrderedListFromDbConfig(nullptr, 1, 5, "sides", DB_CONFIG_TARGET_ADF));
}

// Each test compares the first iCount characters with a pattern: all Z, an E followed by Z, or "E
// F" followed by Z. A count of zero or less leaves nothing to compare and passes all three, while
// a text shorter than its count fails them. "E" with count 1 matches both E patterns, because they
// differ only from the second character on.
TEST_F(Rules, PrinterTemplateTests) {
  struct Case {
    const char* szText;
    int iCount;
    bool blEmpty, blE, blEF;
  } cases[] = {
      {"ZZZZ", 4, true, false, false},   {"EZZZ", 4, false, true, false}, {"E FZZ", 5, false, false, true},
      {"EFZZZ", 5, false, false, false}, {"E F", 2, false, false, true},  {"", 0, true, true, true},
      {"ZZ", 4, false, false, false},    {"E", 1, false, true, true},     {"AZZZ", -1, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.blEmpty, CDatabase::IsPrintStringEmpty(c.szText, c.iCount)) << c.szText << " " << c.iCount;
    EXPECT_EQ(c.blE, CDatabase::IsPrintStringE(c.szText, c.iCount)) << c.szText << " " << c.iCount;
    EXPECT_EQ(c.blEF, CDatabase::IsPrintStringEF(c.szText, c.iCount)) << c.szText << " " << c.iCount;
  }
  // StringContains counts occurrences within the given length only: five characters of "AZBZC"
  // hold two Z, the first three, "AZB", hold one.
  EXPECT_EQ(2, CDatabase::StringContains("AZBZC", 5, 'Z'));
  EXPECT_EQ(1, CDatabase::StringContains("AZBZC", 3, 'Z'));
  EXPECT_EQ(0, CDatabase::StringContains("ZZ", 0, 'Z'));
  // Order does not matter but repetition does. Every value of c also occurs in a, so looking up
  // c's values in a would not be enough to tell the lists apart; the 3 that c lacks is what
  // differs.
  long a[] = {1, 2, 3}, b[] = {3, 1, 2}, c[] = {1, 1, 2};
  EXPECT_TRUE(CDatabase::IsSameList(a, 3, b, 3));
  EXPECT_FALSE(CDatabase::IsSameList(a, 3, c, 3));
  EXPECT_FALSE(CDatabase::IsSameList(a, 3, b, 2));
  EXPECT_TRUE(CDatabase::IsSameList(nullptr, 0, nullptr, 0));
}

// Fixture for the printing switches: all three start off, with 1 for false and 2 for true. No
// printing device is configured here, so each test adds the key it needs, "printer" or
// "printonimage".
class Printing : public Rules {
 protected:
  void SetUp() override {
    // The base setup comes first because the switches and the template below are placed in the
    // database and settings it prepares.
    Rules::SetUp();
    for (EDBID id : {DB_ID_PRINTERENABLED, DB_ID_PRINTONIMAGEFRONT, DB_ID_PRINTONIMAGEREAR})
      Enum(id, kMachine, DB_ACCESS_READWRITE, {1, 2}, 1, {"false", "true"});
    CDbDatum* sequence = At(0, DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE);
    // With a maximum of eight characters, a quarter of the template is two characters, which the
    // image address test relies on.
    sequence->SetSizetMaxString(8);
    sequence->SetAccess(DB_ACCESS_READWRITE);
  }
  void Template(const char* a_szText) {
    At(0, DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE)->CopyCurrentString(a_szText);
  }
  CDbDatum* Switch(EDBID a_edbid) { return At(0, a_edbid, DB_BIN_MACHINE); }
};

// The indexing format and the template decide together. A format that prints an index turns a
// configured switch on; without one, the switch goes off only if the template has nothing else to
// print.
TEST_F(Printing, IndexingTurnsTheCallersSwitchOnAndOff) {
  m_db->ConfigAdd("printer", DB_CONFIG_TARGET_SCANNER);
  Template("ZZZZZZZZ");
  // Multiple-page indexing with every switch off: the printer comes on.
  m_db->TurnPrintingOnOff(DB_ID_PRINTERENABLED, Switch(DB_ID_PRINTERENABLED), 3);
  EXPECT_EQ(2, Switch(DB_ID_PRINTERENABLED)->GetCurrentLongNoCallback());
  // Print-on-image is not configured: its switch stays off.
  m_db->TurnPrintingOnOff(DB_ID_PRINTONIMAGEFRONT, Switch(DB_ID_PRINTONIMAGEFRONT), 3);
  EXPECT_EQ(1, Switch(DB_ID_PRINTONIMAGEFRONT)->GetCurrentLongNoCallback());
  // No indexing and a template that prints nothing: off again.
  m_db->TurnPrintingOnOff(DB_ID_PRINTERENABLED, Switch(DB_ID_PRINTERENABLED), 1);
  EXPECT_EQ(1, Switch(DB_ID_PRINTERENABLED)->GetCurrentLongNoCallback());
  // A template that prints something keeps the printer on.
  Switch(DB_ID_PRINTERENABLED)->CopyCurrentLong(2);
  // The "AB" is neither filler nor an index code, so format 5 must leave the switch at the 2 set
  // just above.
  Template("ABZZZZZZ");
  m_db->TurnPrintingOnOff(DB_ID_PRINTERENABLED, Switch(DB_ID_PRINTERENABLED), 5);
  EXPECT_EQ(2, Switch(DB_ID_PRINTERENABLED)->GetCurrentLongNoCallback());
}

// Once the image address setting is accessible, only the last quarter of the template is examined.
// The rear switch can be kept on or turned off here, but an indexing format does not turn it on.
TEST_F(Printing, ImageAddressLooksAtTheFourthQuarterAndTheRearIsNeverTurnedOn) {
  m_db->ConfigAdd("printonimage", DB_CONFIG_TARGET_SCANNER);
  At(0, DB_ID_IMAGEADDRESS, DB_BIN_MACHINE)->SetAccess(DB_ACCESS_READWRITE);
  m_db->TurnPrintingOnOff(DB_ID_PRINTONIMAGEREAR, Switch(DB_ID_PRINTONIMAGEREAR), 2);
  EXPECT_EQ(1, Switch(DB_ID_PRINTONIMAGEREAR)->GetCurrentLongNoCallback());
  Switch(DB_ID_PRINTONIMAGEREAR)->CopyCurrentLong(2);
  // The last quarter is "AZ", which still prints something, so the switch stays on even with
  // format 1.
  Template("ABCDEFAZ");
  m_db->TurnPrintingOnOff(DB_ID_PRINTONIMAGEREAR, Switch(DB_ID_PRINTONIMAGEREAR), 1);
  EXPECT_EQ(2, Switch(DB_ID_PRINTONIMAGEREAR)->GetCurrentLongNoCallback());
  // Now the last quarter is "EZ", an index code and filler. With format 1 that counts as nothing
  // to print and the switch goes off, although "ABCDEF" before it would print.
  Template("ABCDEFEZ");
  m_db->TurnPrintingOnOff(DB_ID_PRINTONIMAGEREAR, Switch(DB_ID_PRINTONIMAGEREAR), 1);
  EXPECT_EQ(1, Switch(DB_ID_PRINTONIMAGEREAR)->GetCurrentLongNoCallback());
}

// A PNG signature and header chunk of the given size, cut to a_iBytes.
void WritePng(const std::string& a_path, uint32_t a_u32Width, uint32_t a_u32Height, int a_iBytes = 33) {
  // The layout is the 8-byte signature, the chunk length 13, the name IHDR at offset 12, width at
  // 16 and height at 20. The remaining bytes, checksum included, stay zero; the size check accepts
  // such a file, so it does not verify them.
  unsigned char bytes[33] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int i = 0; i < 4; i++) {
    // PNG stores numbers with the highest byte first: a width of 200 becomes 0, 0, 0, 200.
    bytes[16 + i] = (unsigned char)(a_u32Width >> (24 - 8 * i));
    bytes[20 + i] = (unsigned char)(a_u32Height >> (24 - 8 * i));
  }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the size check opens it.
  std::ofstream(a_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), a_iBytes);
}

TEST_F(Rules, StampGraphicSizeWithinTheModelsMaximum) {
  std::string path = m_dir / "logo.png";
  // Even a small, well-formed header is refused while no maximum is configured.
  WritePng(path, 100, 100);
  EXPECT_FALSE(m_db->IsStampGraphicSizeValid(path.c_str()));
  EXPECT_TRUE(Logged("Stamp Graphic Max Size was not found. Graphic size is not valid"));
  m_db->ConfigRangeSetMax("stampgraphicsize", 40000, DB_CONFIG_TARGET_SCANNER);
  // The limit of 40000 is an inclusive pixel count: 200 x 200 meets it exactly, 200 x 201 gives
  // 40200 and fails. Both 65536 x 65536 and 0x80000000 x 2 equal 2^32, which would wrap to 0 in 32
  // bits and seem to fit. The height ends at byte 24, so 24 bytes suffice and 23 do not.
  struct Case {
    uint32_t u32Width, u32Height;
    int iBytes;
    bool blValid;
  } cases[] = {
      {200, 200, 33, true},      {200, 201, 33, false},   {65536, 65536, 33, false}, {0, 100, 33, false},
      {0x80000000u, 2, 33, false}, {100, 100, 10, false}, {100, 100, 23, false},     {100, 100, 24, true},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 33, false},  // the product of the largest words overflows a signed 64
  };
  for (const Case& c : cases) {
    WritePng(path, c.u32Width, c.u32Height, c.iBytes);
    EXPECT_EQ(c.blValid, m_db->IsStampGraphicSizeValid(path.c_str()))
        << c.u32Width << "x" << c.u32Height << " in " << c.iBytes << " bytes";
  }
  std::string jpeg = m_dir / "logo.jpg";
  // The content is longer than the 24 bytes a PNG header needs, so the refusal comes from the
  // unrecognized type and not from a short read.
  std::ofstream(jpeg, std::ios::binary) << "\xFF\xD8\xFF\xE0 not a png at all, but long enough";
  EXPECT_FALSE(m_db->IsStampGraphicSizeValid(jpeg.c_str()));
  EXPECT_TRUE(Logged("Unrecognized image file type..." + jpeg));
  EXPECT_FALSE(m_db->IsStampGraphicSizeValid((m_dir / "missing.png").c_str()));
  EXPECT_TRUE(Logged("Stamp Graphic file does not exist.."));
}

// Both calls store a group of values for one window and bin but differ in the passes they cause:
// the frame call runs one for all five values, the barcode call one for each of its four.
TEST_F(Rules, FrameAndRegionStoredInOneCallOfAWindow) {
  for (EDBID id : {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET, DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT, DB_ID_IMAGESKEWANGLE})
    Range(id, kCameras, DB_ACCESS_READWRITE, 0, 100000, 1, 0);
  // This setting takes no part in the stored values; its iFixCurrent counter shows how many passes
  // over the settings have run.
  dbobjtest::CountingRange* pass = AddRange(DB_ID_BRIGHTNESS, 0x4);
  // Stored without validation: the angle is outside its range.
  m_db->SetFrameAngle(2, DB_BIN_COLOR_FRONT, 10, 20, 300, 400, -5);
  EXPECT_EQ(10, Value(2, DB_ID_FRAMEXOFFSET, DB_BIN_COLOR_FRONT));
  EXPECT_EQ(20, Value(2, DB_ID_FRAMEYOFFSET, DB_BIN_COLOR_FRONT));
  EXPECT_EQ(300, Value(2, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_FRONT));
  EXPECT_EQ(400, Value(2, DB_ID_FRAMEHEIGHT, DB_BIN_COLOR_FRONT));
  EXPECT_EQ(-5, Value(2, DB_ID_IMAGESKEWANGLE, DB_BIN_COLOR_FRONT));
  // Window 0 is read back to show that the store stays within the window named in the call.
  EXPECT_EQ(0, Value(0, DB_ID_FRAMEXOFFSET, DB_BIN_COLOR_FRONT));
  EXPECT_EQ(1, pass->iFixCurrent);
  // No such window or bin: nothing stored, no pass.
  m_db->SetFrameAngle(11, DB_BIN_COLOR_FRONT, 1, 1, 1, 1, 1);
  // Window 1 is valid here, so it is the bin, one past the last, that gets the call refused.
  m_db->SetFrameAngle(1, DB_BIN_LAST, 1, 1, 1, 1, 1);
  EXPECT_EQ(1, pass->iFixCurrent);

  // The height's own rule keeps the region within the usable sheet.
  Range(DB_ID_PHYSICALHEIGHTADJUST, kMachine, DB_ACCESS_READWRITE, 0, 100000, 1, 50000);
  // The sheet height of 50000 is far above the region height of 10, so that value comes back
  // unchanged.
  Range(DB_ID_BARCODESEARCHREGIONOFFSETX, kCameras, DB_ACCESS_READWRITE, 0, 100000, 1, 0);
  Range(DB_ID_BARCODESEARCHREGIONHEIGHT, kCameras, DB_ACCESS_READWRITE, 0, 100000, 1, 0);
  m_db->SetBarcodeSearchRegion(0, DB_BIN_BITONAL_REAR, 7, 8, 9, 10);
  EXPECT_EQ(7, Value(0, DB_ID_BARCODESEARCHREGIONOFFSETX, DB_BIN_BITONAL_REAR));
  EXPECT_EQ(10, Value(0, DB_ID_BARCODESEARCHREGIONHEIGHT, DB_BIN_BITONAL_REAR));
  // One pass per stored value.
  EXPECT_EQ(5, pass->iFixCurrent);
}

// The reset switches the camera off, zeroes the x offset and sets the frame width and height to
// 1200 in every window but window 0.
TEST_F(Rules, DeleteAllWindowsLeavesWindowZero) {
  Enum(DB_ID_CAMERAENABLE, kCameras, DB_ACCESS_READWRITE, {1, 2}, 2, {"false", "true"});
  for (EDBID id : {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT})
    Range(id, kCameras, DB_ACCESS_READWRITE, 0, 100000, 1, 5000);
  // Window 0 gets the same values as the others, so any difference afterwards comes from the reset
  // alone.
  for (int window = 0; window < DB_WINDOW_COUNT; window++) {
    Put(window, DB_ID_CAMERAENABLE, DB_BIN_COLOR_REAR, 2);
    Put(window, DB_ID_FRAMEXOFFSET, DB_BIN_COLOR_REAR, 5000);
  }
  EXPECT_EQ(DB_STS_SUCCESS, m_db->DeleteAllWindows());
  EXPECT_EQ(2, Value(0, DB_ID_CAMERAENABLE, DB_BIN_COLOR_REAR));
  EXPECT_EQ(5000, Value(0, DB_ID_FRAMEXOFFSET, DB_BIN_COLOR_REAR));
  for (int window = 1; window < DB_WINDOW_COUNT; window++) {
    EXPECT_EQ(1, Value(window, DB_ID_CAMERAENABLE, DB_BIN_COLOR_REAR)) << window;
    EXPECT_EQ(0, Value(window, DB_ID_FRAMEXOFFSET, DB_BIN_COLOR_REAR)) << window;
    // Width and height are read on bins the loop above never wrote, so the reset must reach more
    // than the color rear bin.
    EXPECT_EQ(1200, Value(window, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT)) << window;
    EXPECT_EQ(1200, Value(window, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_REAR)) << window;
  }
}

// A side setting depends on the edge fill of its own bin: the fill is trimmed to the configured
// words first, and if only "none" remains, both the fill and the side become undefined.
TEST_F(Rules, EdgeFillOfNoneOnlyTakesTheSidesWithIt) {
  Enum(DB_ID_IMAGEEDGEFILL, kCameras, DB_ACCESS_READWRITE, {1, 2, 3}, 1, {"none", "white", "black"});
  // The lexicon name is the key under which the fill's words are looked up in the configuration.
  m_lookups[DB_ID_IMAGEEDGEFILL].szDriverLexicon = "edgefill";
  Range(DB_ID_IMAGEEDGEBOTTOM, kCameras, DB_ACCESS_READWRITE, 0, 100, 1, 0);
  Range(DB_ID_IMAGEEDGETOP, kCameras, DB_ACCESS_READWRITE, 0, 100, 1, 0);
  // Without an edgefill list the side keeps its access.
  CDbDatum* top = At(0, DB_ID_IMAGEEDGETOP, DB_BIN_BITONAL_FRONT);
  EXPECT_EQ(DB_ACCESS_READWRITE, m_db->FixAccessEdgeFill(top));
  m_db->ConfigEnumAdd("edgefill", "none", DB_CONFIG_TARGET_SCANNER);
  CDbDatum* bottom = At(0, DB_ID_IMAGEEDGEBOTTOM, DB_BIN_BITONAL_FRONT);
  EXPECT_EQ(DB_ACCESS_UNDEFINED, m_db->FixAccessEdgeFill(bottom));
  EXPECT_EQ(DB_ACCESS_UNDEFINED, bottom->GetAccess());
  EXPECT_EQ(DB_ACCESS_UNDEFINED, At(0, DB_ID_IMAGEEDGEFILL, DB_BIN_BITONAL_FRONT)->GetAccess());
  // By now the bottom side has already made this bin's fill undefined; the top side, which kept
  // its access earlier, must follow it.
  EXPECT_EQ(DB_ACCESS_UNDEFINED, m_db->FixAccessEdgeFill(top));
  EXPECT_EQ(DB_ACCESS_UNDEFINED, top->GetAccess());
  // Another bin whose fill keeps two words keeps its sides.
  m_db->ConfigEnumAdd("edgefill", "white", DB_CONFIG_TARGET_SCANNER);
  // The front fill is already undefined, so a different bin is needed to see a fill trimmed
  // afresh, here to values 1 and 2.
  CDbDatum* rear = At(0, DB_ID_IMAGEEDGEBOTTOM, DB_BIN_BITONAL_REAR);
  EXPECT_EQ(DB_ACCESS_READWRITE, m_db->FixAccessEdgeFill(rear));
  EXPECT_EQ((std::vector<int>{1, 2}), Items(EnumAt(DB_ID_IMAGEEDGEFILL, DB_BIN_BITONAL_REAR), true));
  EXPECT_EQ(DB_ACCESS_UNDEFINED, m_db->FixAccessEdgeFill(nullptr));
}

// The firmware setting selects which unit's configuration keys are read. Value 2, "flatbed",
// applies until the last step switches to the feeder.
TEST_F(Rules, MeterAndDiagnosticAccessFollowTheUnit) {
  Enum(DB_ID_FIRMWARE, kMachine, DB_ACCESS_READWRITE, {1, 2, 3}, 2, {"adf", "flatbed", "both"});
  EXPECT_EQ(DB_FIRMWARE_FLATBED, m_db->GetFirmware());
  CDbDatum* meter = At(0, DB_ID_METERPAGECOUNT, DB_BIN_MACHINE);
  // A feeder-only meter on the flatbed without the key: hidden.
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetAccessMeters(meter, "pagecount", true));
  EXPECT_EQ(DB_ACCESS_HIDDEN, meter->GetAccess());
  m_db->SetAccessMeters(meter, "pagecount", false);
  EXPECT_EQ(DB_ACCESS_READWRITE, meter->GetAccess());
  // With the key the list alone decides.
  m_db->ConfigAdd("metertypeenabled", DB_CONFIG_TARGET_FLATBED);
  // The key is present but no list names the meter, so it is hidden although it is not limited to
  // the feeder.
  m_db->SetAccessMeters(meter, "pagecount", false);
  EXPECT_EQ(DB_ACCESS_HIDDEN, meter->GetAccess());
  m_db->ConfigEnumAdd("metertype", "pagecount", DB_CONFIG_TARGET_FLATBED);
  // Being on the list outweighs the feeder-only mark, which hid the same meter on the flatbed
  // before the key was added.
  m_db->SetAccessMeters(meter, "pagecount", true);
  EXPECT_EQ(DB_ACCESS_READWRITE, meter->GetAccess());
  EXPECT_EQ(DB_STS_BADARGUMENT, m_db->SetAccessMeters(nullptr, "pagecount", true));

  CDbDatum* diag = At(0, DB_ID_DIAGFLATBED, DB_BIN_MACHINE);
  // A diagnostic needs to be named in the unit's "diagnostictype" list; with no such list it is
  // hidden.
  m_db->SetAccessDiag(diag, "flatbed");
  EXPECT_EQ(DB_ACCESS_HIDDEN, diag->GetAccess());
  m_db->ConfigEnumAdd("diagnostictype", "flatbed", DB_CONFIG_TARGET_FLATBED);
  m_db->SetAccessDiag(diag, "flatbed");
  EXPECT_EQ(DB_ACCESS_READWRITE, diag->GetAccess());
  // The feeder reads its own keys.
  Put(0, DB_ID_FIRMWARE, DB_BIN_MACHINE, 1);
  m_db->SetAccessDiag(diag, "flatbed");
  EXPECT_EQ(DB_ACCESS_HIDDEN, diag->GetAccess());
}

}  // namespace

namespace {

// A color counts as multiple only if its entry is found before the table's end and carries
// "vmcdo".
TEST_F(Rules, EcdoTableAndLastErrors) {
  DbEcdoHeader* table = m_db->DeviceGetEcdoHeader();
  // Entry 2 is left unfilled and ends the table. Color 8 in entry 3 is therefore not found, even
  // though its "vmcdo" would otherwise make the answer true.
  table->aentry[0] = DbEcdoEntry{5, "red", "", "", "vmcdo"};
  table->aentry[1] = DbEcdoEntry{6, "green", "", "", "cdo"};
  table->aentry[3] = DbEcdoEntry{8, "past the end", "", "", "vmcdo"};
  EXPECT_TRUE(m_db->IsEcdoMultipleColor(5));
  EXPECT_FALSE(m_db->IsEcdoMultipleColor(6));
  EXPECT_FALSE(m_db->IsEcdoMultipleColor(7));
  EXPECT_FALSE(m_db->IsEcdoMultipleColor(8));
  // A full table without an end.
  for (int i = 0; i < DB_ECDO_ENTRIES; i++) table->aentry[i] = DbEcdoEntry{(unsigned int)i + 100, "x", "", "", "cdo"};
  // No entry marks the end now and 99 is not in the table, so the search has to stop at
  // DB_ECDO_ENTRIES.
  EXPECT_FALSE(m_db->IsEcdoMultipleColor(99));

  m_db->SetLastPrinterError("NoSuchLabel");
  EXPECT_STREQ("???", m_db->GetLastPrinterError());
  m_db->SetLastPrinterError("");
  EXPECT_STREQ("", m_db->GetLastPrinterError());
  m_db->SetLastImageAddressError("NoSuchLabel");
  EXPECT_STREQ("???", m_db->GetLastImageAddressError());
  m_db->SetLastImageAddressError(nullptr);
  EXPECT_STREQ("", m_db->GetLastImageAddressError());
}

}  // namespace
