// Barcode reading as rows of the scenario runner: what the model offers,
// the switch and search area deciding the accesses, the two bins of a side
// kept equal and the search region kept inside the usable sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// The order of the search area words matches the numbers the rows use: 1 is the whole page and 2
// the partial area. The row for a model without barcode reading passes an empty text instead and
// expects access 0.
const char kWords[] =
    "<enum><id>barcodesearcharea</id><value>entiredocument</value><value>partialdocument</value></enum>"
    "<enum><id>barcodesearchmode</id><value>horizontal</value><value>vertical</value></enum>";

// Barcode reading and its search area in every camera bin, the region of
// the given minimum height inside a usable height of 3300.
std::vector<Given> Reading(int a_iOn, int a_iArea, int a_iHeightMin) {
  // The region starts flush with the usable height, 3000 + 300 = 3300, so any growth or downward
  // move has to be corrected. With a minimum of 400 the starting height is raised to 400, as 300
  // would lie below the range. The count is given as disabled and the region as read-write
  // whatever the switch and area say, so other accesses found afterwards come from the pass.
  return {{DB_ID_PHYSICALHEIGHTADJUST, {kM}, DB_ACCESS_READWRITE, {600, 40800, 1}, 3300, nullptr},
          {DB_ID_BARCODEENABLE, kCameraBins, DB_ACCESS_READWRITE, {1, 2}, a_iOn, nullptr},
          {DB_ID_BARCODESEARCHAREA, kCameraBins, DB_ACCESS_READWRITE, {1, 2}, a_iArea, nullptr},
          {DB_ID_BARCODECOUNT, kCameraBins, DB_ACCESS_DISABLED, {1, 6, 1}, 1, nullptr},
          {DB_ID_BARCODESEARCHREGIONOFFSETX, kCameraBins, DB_ACCESS_READWRITE, {0, 10200, 1}, 0, nullptr},
          {DB_ID_BARCODESEARCHREGIONOFFSETY, kCameraBins, DB_ACCESS_READWRITE, {0, 40800, 1}, 3000, nullptr},
          {DB_ID_BARCODESEARCHREGIONWIDTH, kCameraBins, DB_ACCESS_READWRITE, {0, 10200, 1}, 2000, nullptr},
          {DB_ID_BARCODESEARCHREGIONHEIGHT, kCameraBins, DB_ACCESS_READWRITE, {a_iHeightMin, 40800, 1}, std::max(300, a_iHeightMin), nullptr}};
}

// kBF and kCF are the two bins of the front, kBR and kCR those of the rear. A change in one bin is
// expected in its partner, while the other side shows that it stayed as it was.
const int kBF = DB_BIN_BITONAL_FRONT, kBR = DB_BIN_BITONAL_REAR, kCF = DB_BIN_COLOR_FRONT, kCR = DB_BIN_COLOR_REAR;

// The region rows start from offset 3000 and usable height 3300. A height of 600 would end at
// 3600, so it is cut to 3300 - 3000 = 300. With a minimum of 400 that cut is not possible: the
// height becomes 400 and the offset 3300 - 400 = 2900. An offset of 3200 leaves 100 for both rear
// bins, and the front keeps its 300. The requests themselves succeed with status 0, because the
// values lie within their ranges and are only fitted afterwards.
const Scenario kScenarios[] = {
    {"a model without barcode words offers no barcode reading",
     {"simsimplex", ""},
     {},
     {},
     true,
     0,
     {},
     {Access(DB_ID_BARCODEENABLE, kBF, 0), Access(DB_ID_BARCODESEARCHREGIONHEIGHT, kBF, 0),
      Access(DB_ID_BARCODECOUNT, kBF, 0)},
     {},
     {}},
    {"switching reading on in the bitonal front bin switches the colour front bin and enables it there",
     {"simduplex", kWords},
     Reading(1, 1, 0),
     {},
     false,
     0,
     {{0, DB_ID_BARCODEENABLE, kBF, 2, false}},
     {Value(DB_ID_BARCODEENABLE, kCF, 2), Value(DB_ID_BARCODEENABLE, kBR, 1), Value(DB_ID_BARCODEENABLE, kCR, 1),
      Access(DB_ID_BARCODECOUNT, kCF, DB_ACCESS_READWRITE), Access(DB_ID_BARCODESEARCHAREA, kCF, DB_ACCESS_READWRITE),
      Access(DB_ID_BARCODECOUNT, kBR, DB_ACCESS_DISABLED), Access(DB_ID_BARCODESEARCHAREA, kCR, DB_ACCESS_DISABLED),
      Access(DB_ID_BARCODESEARCHREGIONWIDTH, kCF, DB_ACCESS_DISABLED)},
     {},
     {0}},
    {"a partial search area enables the region; the whole page disables it and keeps its values",
     {"simduplex", kWords},
     Reading(2, 1, 0),
     {},
     false,
     0,
     {{0, DB_ID_BARCODESEARCHAREA, kBF, 2, false}},
     {Access(DB_ID_BARCODESEARCHREGIONOFFSETX, kBF, DB_ACCESS_READWRITE),
      Access(DB_ID_BARCODESEARCHREGIONHEIGHT, kCF, DB_ACCESS_READWRITE), Value(DB_ID_BARCODESEARCHAREA, kCF, 2),
      Access(DB_ID_BARCODESEARCHREGIONWIDTH, kBR, DB_ACCESS_DISABLED)},
     {},
     {0}},
    {"the whole page again disables the region and keeps its values",
     {"simduplex", kWords},
     Reading(2, 2, 0),
     {},
     false,
     0,
     {{0, DB_ID_BARCODESEARCHAREA, kBF, 1, false}},
     {Access(DB_ID_BARCODESEARCHREGIONOFFSETY, kBF, DB_ACCESS_DISABLED),
      Access(DB_ID_BARCODESEARCHREGIONHEIGHT, kCF, DB_ACCESS_DISABLED), Value(DB_ID_BARCODESEARCHREGIONOFFSETY, kBF, 3000),
      Value(DB_ID_BARCODESEARCHREGIONWIDTH, kBF, 2000)},
     {},
     {0}},
    {"a height reaching past the usable height is cut to what is left below the offset",
     {"simduplex", kWords},
     Reading(2, 2, 0),
     {},
     false,
     0,
     {{0, DB_ID_BARCODESEARCHREGIONHEIGHT, kBF, 600, false}},
     {Value(DB_ID_BARCODESEARCHREGIONHEIGHT, kBF, 300), Value(DB_ID_BARCODESEARCHREGIONOFFSETY, kBF, 3000),
      Value(DB_ID_BARCODESEARCHREGIONHEIGHT, kCF, 300), Value(DB_ID_BARCODESEARCHREGIONHEIGHT, kBR, 300)},
     {},
     {0}},
    {"a height that cannot shrink below its minimum moves the offset up instead",
     {"simduplex", kWords},
     Reading(2, 2, 400),
     {},
     false,
     0,
     {{0, DB_ID_BARCODESEARCHREGIONHEIGHT, kBF, 600, false}},
     {Value(DB_ID_BARCODESEARCHREGIONHEIGHT, kBF, 400), Value(DB_ID_BARCODESEARCHREGIONOFFSETY, kBF, 2900),
      Value(DB_ID_BARCODESEARCHREGIONHEIGHT, kCF, 400), Value(DB_ID_BARCODESEARCHREGIONOFFSETY, kCF, 2900)},
     {},
     {0}},
    {"an offset moved down shortens the height of both bins of the side",
     {"simduplex", kWords},
     Reading(2, 2, 0),
     {},
     false,
     0,
     {{0, DB_ID_BARCODESEARCHREGIONOFFSETY, kCR, 3200, false}},
     {Value(DB_ID_BARCODESEARCHREGIONOFFSETY, kBR, 3200), Value(DB_ID_BARCODESEARCHREGIONHEIGHT, kBR, 100),
      Value(DB_ID_BARCODESEARCHREGIONHEIGHT, kCR, 100), Value(DB_ID_BARCODESEARCHREGIONHEIGHT, kBF, 300)},
     {},
     {0}},
};

class BarcodeRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

// The region rows depend on the order within Run: the givens must be in place before the change,
// as the fitting works from the stored offset and usable height.
TEST_P(BarcodeRules, Row) { Run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, BarcodeRules, ::testing::ValuesIn(kScenarios));

// A width change in the colour rear bin reaches the bitonal rear bin fitted
// to that bin's own left edge.
class BarcodeRegion : public dbscenario::Runner {};

// Written as steps because the two rear bins must start with different left edges, which the same
// givens for all camera bins cannot express.
TEST_F(BarcodeRegion, AWidthCopiedToTheOtherBinFitsThatBinsOwnOffset) {
  Build({"simduplex", kWords});
  // Reading and the partial area are both switched on, so the region's width is open to change.
  for (const Given& given : Reading(2, 2, 0)) Give(given);
  // Stored directly and not through Apply, so no pass runs and copies 9000 to the colour rear bin,
  // whose offset has to stay 0.
  CDbDatum::DbDatumFind(0, DB_ID_BARCODESEARCHREGIONOFFSETX, kBR)->CopyCurrentLong(9000);
  // At offset 0 a width of 5000 fits the colour rear bin, so it is accepted and kept uncut there.
  EXPECT_EQ(Apply({0, DB_ID_BARCODESEARCHREGIONWIDTH, kCR, 5000, false}), 0);
  EXPECT_EQ(CDbDatum::DbDatumFind(0, DB_ID_BARCODESEARCHREGIONWIDTH, kCR)->GetCurrentLongNoCallback(), 5000);
  // The copy is fitted on its own: 9000 + 5000 would reach 14000, so the width becomes 10200 -
  // 9000 = 1200. A plain copy would leave 5000 here.
  EXPECT_EQ(CDbDatum::DbDatumFind(0, DB_ID_BARCODESEARCHREGIONWIDTH, kBR)->GetCurrentLongNoCallback(), 1200);
  // The front keeps the 2000 it was given, as a rear change stays on its side.
  EXPECT_EQ(CDbDatum::DbDatumFind(0, DB_ID_BARCODESEARCHREGIONWIDTH, kBF)->GetCurrentLongNoCallback(), 2000);
}

}  // namespace
