// What a model offers of barcode reading: the default passes of the barcode
// settings on the model's own lists and on the image-processing component's
// lists, with and without a flatbed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/id/db_id_classes.h"
#include "tests/db/test_dbroad_support.h"

namespace {

using dbroad::kCameras;

// The position of a word gives its enum value: Offered pairs the values 1 to 21 with these 21
// words, so "code3of9" is 1, "code128" is 5 and "qrcode" is 21. Adding or dropping a word shifts
// the values of the words after it, and the loop in Offered that counts to 21 has to change with
// the list.
const std::vector<std::string> kTypeWords = {
    "code3of9", "interleaved2of5", "2of5noninterleaved", "code93", "code128", "ucc128", "codabar",
    "upca", "upce", "ean8", "ean13", "postnet", "pdf417", "2of5industrial", "2of5matrix", "2of5datalogic",
    "2of5iata", "3of9fullascii", "codabarwithstartstop", "maxicode", "qrcode"};

// A test calls Offered first, then adds the model's own words, and then runs Default on the
// settings it checks. Words added after Default would come too late for that pass.
class BarcodeModel : public dbroad::RoadTest {
 protected:
  // A two-sided model with bitonal and colour images and every barcode
  // setting offered by the default profile.
  void Offered() {
    m_db->ConfigEnumAdd("imageformat", "bw", DB_CONFIG_TARGET_SCANNER);
    m_db->ConfigEnumAdd("imageformat", "rgb_24", DB_CONFIG_TARGET_SCANNER);
    m_db->ConfigAdd("duplex", DB_CONFIG_TARGET_SCANNER);
    m_db->ConfigRangeSetMax("sheetwidth", 10200, DB_CONFIG_TARGET_SCANNER);
    m_db->ConfigRangeSetMax("sheetheight", 40800, DB_CONFIG_TARGET_SCANNER);
    Enum(DB_ID_BARCODEENABLE, kCameras, DB_ACCESS_READWRITE, {1, 2}, 1, {"false", "true"});
    Enum(DB_ID_BARCODESEARCHAREA, kCameras, DB_ACCESS_READWRITE, {1, 2}, 1, {"entiredocument", "partialdocument"});
    Enum(DB_ID_BARCODESEARCHMODE, kCameras, DB_ACCESS_READWRITE, {1, 2, 3}, 1,
         {"horizontal", "vertical", "horizontalandvertical"});
    std::vector<int> types;
    for (int i = 1; i <= 21; i++) types.push_back(i);
    Enum(DB_ID_BARCODETYPE, kCameras, DB_ACCESS_READWRITE, types, 1, kTypeWords);
    Range(DB_ID_BARCODECOUNT, kCameras, DB_ACCESS_READWRITE, 0, 100, 1, 0);
    // The four region settings start with a range of 0 to 100, so a maximum of 40800 found later
    // comes from the default pass and not from this setup.
    for (EDBID id : {DB_ID_BARCODESEARCHREGIONOFFSETX, DB_ID_BARCODESEARCHREGIONOFFSETY,
                     DB_ID_BARCODESEARCHREGIONWIDTH, DB_ID_BARCODESEARCHREGIONHEIGHT})
      Range(id, kCameras, DB_ACCESS_READWRITE, 0, 100, 1, 0);
  }
  static EDBACCESS Access(EDBID a_edbid, int a_iBin) { return At(0, a_edbid, a_iBin)->GetAccess(); }
  // Runs the default pass of one setting in window 0. The container type picks the cast, and
  // whatever is not an enum is treated as a range, so only enum and range settings may be passed.
  static void Default(EDBID a_edbid, int a_iBin) {
    CDbDatum* datum = At(0, a_edbid, a_iBin);
    if (datum->GetContainerType() == DB_CONTAINERTYPE_ENUM)
      static_cast<CDbEnum*>(datum)->FixDefault();
    else
      static_cast<CDbRange*>(datum)->FixDefault();
  }
};

TEST_F(BarcodeModel, AComponentTypeTheFlatbedLacksOffersNoReading) {
  Offered();
  // This entry makes the difference to the next test, which lists the same component type without
  // it and gets barcode reading offered.
  m_db->ConfigAdd("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
  m_db->ConfigEnumAdd("zibro_barcodetype", "code128", DB_CONFIG_TARGET_ADF);
  Default(DB_ID_BARCODEENABLE, DB_BIN_BITONAL_FRONT);
  EXPECT_EQ(Access(DB_ID_BARCODEENABLE, DB_BIN_BITONAL_FRONT), DB_ACCESS_UNDEFINED);
}

TEST_F(BarcodeModel, WithoutAFlatbedTheComponentsTypesAreOfferedButNoRegion) {
  Offered();
  m_db->ConfigEnumAdd("zibro_barcodetype", "code128", DB_CONFIG_TARGET_ADF);
  m_db->ConfigEnumAdd("barcodesearcharea", "partialdocument", DB_CONFIG_TARGET_ADF);
  // The component's list has to reach bitonal and colour cameras alike, so each bin is checked,
  // and the trace names the bin that fails.
  for (int bin : kCameras) {
    SCOPED_TRACE(bin);
    for (EDBID id : {DB_ID_BARCODEENABLE, DB_ID_BARCODETYPE, DB_ID_BARCODESEARCHREGIONHEIGHT}) Default(id, bin);
    EXPECT_EQ(Access(DB_ID_BARCODEENABLE, bin), DB_ACCESS_READWRITE);
    EXPECT_EQ(Value(0, DB_ID_BARCODEENABLE, bin), DB_ID_BARCODEENABLE_ENUM_FALSE);
    // With one type left there is nothing to choose, so the access is read-write disabled; the
    // last test has three types left and expects plain read-write.
    EXPECT_EQ(Access(DB_ID_BARCODETYPE, bin), DB_ACCESS_READWRITEDISABLED);
    EXPECT_EQ(Items(EnumAt(DB_ID_BARCODETYPE, bin), true), std::vector<int>{DB_ID_BARCODETYPE_ENUM_CODE128});
    // The region stays undefined although "partialdocument" was listed above.
    EXPECT_EQ(Access(DB_ID_BARCODESEARCHREGIONHEIGHT, bin), DB_ACCESS_UNDEFINED);
  }
}

TEST_F(BarcodeModel, OnlyNoneListedOffersNothing) {
  Offered();
  m_db->ConfigEnumAdd("barcodetype", "none", DB_CONFIG_TARGET_ADF);
  m_db->ConfigEnumAdd("barcodesearcharea", "partialdocument", DB_CONFIG_TARGET_ADF);
  // The type and the region are passed as well as the enable, because the checks below expect each
  // of them to be withdrawn.
  for (EDBID id : {DB_ID_BARCODEENABLE, DB_ID_BARCODETYPE, DB_ID_BARCODESEARCHREGIONWIDTH})
    Default(id, DB_BIN_COLOR_FRONT);
  EXPECT_EQ(Access(DB_ID_BARCODEENABLE, DB_BIN_COLOR_FRONT), DB_ACCESS_UNDEFINED);
  EXPECT_EQ(Access(DB_ID_BARCODESEARCHREGIONWIDTH, DB_BIN_COLOR_FRONT), DB_ACCESS_UNDEFINED);
  EXPECT_TRUE(Items(EnumAt(DB_ID_BARCODETYPE, DB_BIN_COLOR_FRONT), true).empty());
  EXPECT_EQ(Access(DB_ID_BARCODETYPE, DB_BIN_COLOR_FRONT), DB_ACCESS_UNDEFINED);
}

TEST_F(BarcodeModel, TheModelsListsAndRangesAndTheRegionWithinTheSheet) {
  Offered();
  m_db->ConfigAdd("barcodeenhancement", DB_CONFIG_TARGET_SCANNER);
  // The words are added out of value order on purpose: the list expected below runs code3of9,
  // code128, qrcode, as the enum values do.
  for (const char* word : {"code128", "qrcode", "code3of9"}) m_db->ConfigEnumAdd("barcodetype", word, DB_CONFIG_TARGET_ADF);
  for (const char* word : {"vertical", "horizontal"}) m_db->ConfigEnumAdd("barcodesearchmode", word, DB_CONFIG_TARGET_ADF);
  m_db->ConfigEnumAdd("barcodesearcharea", "partialdocument", DB_CONFIG_TARGET_ADF);
  m_db->ConfigRangeSetMin("barcodecount", 1, DB_CONFIG_TARGET_ADF);
  m_db->ConfigRangeSetMax("barcodecount", 10, DB_CONFIG_TARGET_ADF);
  const int bin = DB_BIN_COLOR_REAR;
  for (EDBID id : {DB_ID_BARCODEENABLE, DB_ID_BARCODETYPE, DB_ID_BARCODESEARCHMODE, DB_ID_BARCODESEARCHAREA,
                   DB_ID_BARCODECOUNT, DB_ID_BARCODESEARCHREGIONWIDTH, DB_ID_BARCODESEARCHREGIONHEIGHT,
                   DB_ID_BARCODESEARCHREGIONOFFSETX, DB_ID_BARCODESEARCHREGIONOFFSETY})
    Default(id, bin);
  EXPECT_EQ(Items(EnumAt(DB_ID_BARCODETYPE, bin), true),
            (std::vector<int>{DB_ID_BARCODETYPE_ENUM_CODE3OF9, DB_ID_BARCODETYPE_ENUM_CODE128,
                              DB_ID_BARCODETYPE_ENUM_QRCODE}));
  EXPECT_EQ(Access(DB_ID_BARCODETYPE, bin), DB_ACCESS_READWRITE);
  // "vertical" was added before "horizontal", yet the list is 1, 2; value 3,
  // "horizontalandvertical", drops out because the model does not name it.
  EXPECT_EQ(Items(EnumAt(DB_ID_BARCODESEARCHMODE, bin), true), (std::vector<int>{1, 2}));
  EXPECT_EQ(Items(EnumAt(DB_ID_BARCODESEARCHAREA, bin), true), (std::vector<int>{2}));
  // The stored default 0 is kept inside the model's count range.
  EXPECT_EQ(RangeAt(DB_ID_BARCODECOUNT, bin)->GetMin(), 1);
  EXPECT_EQ(RangeAt(DB_ID_BARCODECOUNT, bin)->GetMax(), 10);
  EXPECT_EQ(Value(0, DB_ID_BARCODECOUNT, bin), 1);
  EXPECT_EQ(RangeAt(DB_ID_BARCODESEARCHREGIONHEIGHT, bin)->GetMax(), 40800);
  // The width, too, is bounded by the sheet height maximum of 40800 and not by the sheet width
  // maximum of 10200.
  EXPECT_EQ(RangeAt(DB_ID_BARCODESEARCHREGIONWIDTH, bin)->GetMax(), 40800);
  EXPECT_EQ(RangeAt(DB_ID_BARCODESEARCHREGIONOFFSETY, bin)->GetMax(), 40800);
  EXPECT_EQ(Access(DB_ID_BARCODESEARCHREGIONOFFSETY, bin), DB_ACCESS_READWRITE);
}

}  // namespace
