// The window, window-bin, camera, input document, image linkage and count
// rules as rows of the scenario runner on a simulated model.
#include <gtest/gtest.h>

#include "db/id/db_id_windowbin.h"
#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbscenario;
using namespace dbrules;

// Both ends are included, so Span(0, 10) has eleven values; a last value below the first gives an
// empty list.
std::vector<int> Span(int a_iFirst, int a_iLast) {
  std::vector<int> items;
  for (int i = a_iFirst; i <= a_iLast; i++) items.push_back(i);
  return items;
}

// The window and window-bin settings with every value, as the host sees
// them after a model with eleven windows is loaded.
Given Windows(int a_iWindow) { return {DB_ID_WINDOW, {kM}, kRW, Span(0, 10), a_iWindow, nullptr}; }
// Eleven windows of four cameras make 44 values, 0 to 43. A value divided by 4 gives the window
// and the remainder the camera: 0 bitonal front, 1 bitonal rear, 2 colour front, 3 colour rear. So
// 6 is the colour front camera of window 1.
Given WindowBins(int a_iWindowBin) { return {DB_ID_WINDOWBIN, {kM}, kRW, Span(0, 43), a_iWindowBin, nullptr}; }
// In the rows, 1 stands for a two-sided document, 2 for one-sided front and 3 for one-sided rear.
Given Input(int a_iValue) { return {DB_ID_INPUTDOCUMENT, {kM}, kRW, {1, 2, 3}, a_iValue, nullptr}; }
// In the rows, 2 is the folded sleeve, 3 the two-sided one, 4 a one-sided one and 5 the one-sided
// rear one; 1 is where they start, so that each set is a real change.
Given Sleeve(int a_iValue) { return {DB_ID_SLEEVEDOCUMENT, {kM}, kRW, Span(1, 5), a_iValue, nullptr}; }

Expect WindowBinIs(int a_iValue) { return {0, DB_ID_WINDOWBIN, kM, dbscenario::kValue, {a_iValue}}; }
Expect WindowIs(int a_iValue) { return {0, DB_ID_WINDOW, kM, dbscenario::kValue, {a_iValue}}; }

// Each row gives the settings, whether the default pass runs, the sets, what must hold afterwards
// and the result of each set. Following the numbers: window 3 with window-bin 6 gives 3 * 4 + 2 =
// 14, and window-bin 9 lies in window 9 / 4 = 2. A change of side swaps the two values of a pair,
// 4 with 5 or 2 with 3, and keeps window and kind. Where the new place would be outside the table,
// the set still returns 0 and the window-bin stays as it was.
const Scenario kWindowRows[] = {
    {"choosing window 3 keeps the camera: window-bin 6 becomes 14",
     {},
     {Windows(1), WindowBins(6)},
     {},
     false,
     0,
     {{0, DB_ID_WINDOW, kM, 3, false}},
     {WindowIs(3), WindowBinIs(14)},
     {},
     {0}},
    {"choosing window-bin 9 chooses window 2",
     {},
     {Windows(0), WindowBins(0)},
     {},
     false,
     0,
     {{0, DB_ID_WINDOWBIN, kM, 9, false}},
     {WindowIs(2), WindowBinIs(9)},
     {},
     {0}},
    {"one-sided front input moves a rear camera to the front: 5 becomes 4",
     {},
     {Windows(1), WindowBins(5), Input(1)},
     {},
     false,
     0,
     {{0, DB_ID_INPUTDOCUMENT, kM, 2, false}},
     {WindowBinIs(4)},
     {},
     {0}},
    {"a forced window-bin outside the table has no other side and stays",
     {},
     {Windows(1), WindowBins(50), Input(1)},
     {},
     false,
     0,
     {{0, DB_ID_INPUTDOCUMENT, kM, 2, false}},
     {WindowBinIs(50)},
     {},
     {0}},
    {"one-sided rear input moves a front camera to the rear: 4 becomes 5",
     {},
     {Windows(1), WindowBins(4), Input(1)},
     {},
     false,
     0,
     {{0, DB_ID_INPUTDOCUMENT, kM, 3, false}},
     {WindowBinIs(5)},
     {},
     {0}},
    {"a folded sleeve moves the colour rear camera to the colour front",
     {},
     {Windows(0), WindowBins(3), Sleeve(1)},
     {},
     false,
     0,
     {{0, DB_ID_SLEEVEDOCUMENT, kM, 2, false}},
     {WindowBinIs(2)},
     {},
     {0}},
    {"a two-sided sleeve moves the colour rear camera to the colour front",
     {},
     {Windows(0), WindowBins(3), Sleeve(1)},
     {},
     false,
     0,
     {{0, DB_ID_SLEEVEDOCUMENT, kM, 3, false}},
     {WindowBinIs(2)},
     {},
     {0}},
    {"a one-sided sleeve leaves the camera alone without an input document",
     {},
     {Windows(0), WindowBins(1), Sleeve(1)},
     {},
     false,
     0,
     {{0, DB_ID_SLEEVEDOCUMENT, kM, 4, false}},
     {WindowBinIs(1)},
     {},
     {0}},
    {"a one-sided sleeve leaves the camera alone with a two-sided document",
     {},
     {Windows(0), WindowBins(1), Sleeve(1), Input(1)},
     {},
     false,
     0,
     {{0, DB_ID_SLEEVEDOCUMENT, kM, 4, false}},
     {WindowBinIs(1)},
     {},
     {0}},
    {"a one-sided rear sleeve with a one-sided document moves to the rear",
     {},
     {Windows(0), WindowBins(2), Sleeve(1), Input(2)},
     {},
     false,
     0,
     {{0, DB_ID_SLEEVEDOCUMENT, kM, 5, false}},
     {WindowBinIs(3)},
     {},
     {0}},
    {"an input document outside its values changes nothing",
     {},
     {Windows(0), WindowBins(1), {DB_ID_INPUTDOCUMENT, {kM}, kRW, {1, 2, 3, 4}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_INPUTDOCUMENT, kM, 4, false}},
     {WindowBinIs(1)},
     {},
     {0}},
    {"a window past the last one keeps the window-bin instead of storing 44",
     {},
     {{DB_ID_WINDOW, {kM}, kRW, Span(0, 11), 0, nullptr}, WindowBins(6)},
     {},
     false,
     0,
     {{0, DB_ID_WINDOW, kM, 11, false}},
     {WindowBinIs(6)},
     {},
     {0}},
    {"a window-bin past the last one is kept when the window changes",
     {},
     {Windows(0), {DB_ID_WINDOWBIN, {kM}, kRW, Span(0, 50), 50, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_WINDOW, kM, 1, false}},
     {WindowBinIs(50)},
     {},
     {0}},
    {"a duplex model with both kinds keeps all four cameras of its one window",
     {"simduplex", ""},
     {{DB_ID_WINDOW, {kM}, kRW, {0}, 0, nullptr}, {DB_ID_WINDOWBIN, {kM}, kRW, {0, 2, 1, 3}, 0, nullptr}},
     {},
     true,
     0,
     {},
     {{0, DB_ID_WINDOWBIN, kM, dbscenario::kDefaultList, {0, 2, 1, 3}},
      {0, DB_ID_WINDOWBIN, kM, dbscenario::kList, {0, 2, 1, 3}}},
     {},
     {}},
    {"a bitonal model without duplex keeps only the bitonal front camera",
     {"simsimplex", ""},
     {{DB_ID_WINDOW, {kM}, kRW, {0, 1}, 0, nullptr}, {DB_ID_WINDOWBIN, {kM}, kRW, {0, 2, 1, 3, 4, 6, 5, 7}, 0, nullptr}},
     {},
     true,
     0,
     {},
     {{0, DB_ID_WINDOWBIN, kM, dbscenario::kList, {0, 4}}},
     {},
     {}},
};

class WindowRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(WindowRules, Row) { Run(GetParam()); }

// No name function is given, so the cases are named by their position in the table; a row put in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rows, WindowRules, ::testing::ValuesIn(kWindowRows));

class WindowSteps : public dbscenario::Runner {};

// The count is that of the list's items, here 0, 1 and 2, and is set by the default pass that Run
// performs before the check.
TEST_F(WindowSteps, TheDefaultPassSetsTheWindowCountFromTheWindowList) {
  Run({"", {}, {{DB_ID_WINDOW, {kM}, kRW, {0, 1, 2}, 0, nullptr}}, {}, true, 0, {}, {}, {}, {}});
  EXPECT_EQ(CDbDatum::GetWindowCount(), 3);
}

// The default pass first fixes the list that later ones are compared with. A new value alone must
// leave no profile notice; a new value after the list has lost an item must leave one.
TEST_F(WindowSteps, OnlyAChangedListMarksTheWindowBinAsDifferentFromTheProfile) {
  Run({"",
       {"simduplex", ""},
       {{DB_ID_WINDOW, {kM}, kRW, {0}, 0, nullptr}, {DB_ID_WINDOWBIN, {kM}, kRW, {0, 2, 1, 3}, 0, nullptr}},
       {},
       true,
       0,
       {{0, DB_ID_WINDOWBIN, kM, 2, false}},
       {WindowBinIs(2)},
       {},
       {0}});
  CDbDatum* windowbin = CDbDatum::DbDatumFind(0, DB_ID_WINDOWBIN, kM);
  ASSERT_NE(windowbin, nullptr);
  // The library's dictionary puts the window bin in the window group.
  ASSERT_NE(windowbin->GetLookup2()->u32TwainGroup & DB_GROUP_WINDOW, 0u);
  // The value really changes, from 2 to 0, while the list is still the default one, so nothing may
  // be recorded for the profiles.
  EXPECT_EQ(Apply({0, DB_ID_WINDOWBIN, kM, 0, false}), 0);
  EXPECT_EQ(m_database->NotifyGet(DB_NOTIFY_PROFILES, 0, (EDBBIN)kM, DB_ID_WINDOWBIN), nullptr);
  // Item 2 is not the current value, so the removal changes only the list. The set that follows
  // picks 1, which is still listed, and this is when the difference is noticed.
  static_cast<CDbEnum*>(windowbin)->DeleteCurrentItem(2);
  EXPECT_EQ(Apply({0, DB_ID_WINDOWBIN, kM, 1, false}), 0);
  EXPECT_EQ(m_database->NotifyGet(DB_NOTIFY_PROFILES, 0, (EDBBIN)kM, DB_ID_WINDOWBIN), windowbin);
}

// Within each window both front cameras come before both rear ones, and the kind of the current
// value leads each pair. Value 6 is a colour camera, so window 0 reads 2, 0, 3, 1 and window 1 the
// same plus 4. Only the windows in the window list count: two windows leave eight of the 44
// values.
TEST_F(WindowSteps, OrderWindowCameraPutsTheCurrentKindFirstInEveryWindow) {
  Run({"", {}, {{DB_ID_WINDOW, {kM}, kRW, {0, 1}, 0, nullptr}, WindowBins(6)}, {}, false, 0, {}, {}, {}, {}});
  CWINDOWBIN* windowbin = static_cast<CWINDOWBIN*>(CDbDatum::DbDatumFind(0, DB_ID_WINDOWBIN, kM));
  OrderWindowCamera(windowbin);
  EXPECT_EQ(Observe({0, DB_ID_WINDOWBIN, kM, dbscenario::kList, {}}), (std::vector<int>{2, 0, 3, 1, 6, 4, 7, 5}));
  // Value 5 is bitonal and rear. Its kind puts the bitonal cameras first, but its side changes
  // nothing: the fronts still lead.
  windowbin->SetCurrentLong(5);
  OrderWindowCamera(windowbin);
  EXPECT_EQ(Observe({0, DB_ID_WINDOWBIN, kM, dbscenario::kList, {}}), (std::vector<int>{0, 2, 1, 3, 4, 6, 5, 7}));
}

TEST(WindowBinValues, FrontAndOppositeSide) {
  struct Case {
    int iValue;
    bool blFront;
    int iOpposite;
  };
  // Even values are fronts, and the other side is the neighbour in the pair, 2 with 3 or 40 with
  // 41. The range is tested first: 44 is even but past the last value 43, so it is no front and
  // has no opposite, which is reported as -1, as for -1 itself.
  const Case kCases[] = {{0, true, 1}, {1, false, 0}, {2, true, 3}, {41, false, 40}, {42, true, 43},
                         {43, false, 42}, {44, false, -1}, {-1, false, -1}};
  for (const Case& c : kCases) {
    EXPECT_EQ(IsFront(c.iValue), c.blFront) << c.iValue;
    EXPECT_EQ(GetOppositeSide(c.iValue), c.iOpposite) << c.iValue;
  }
}

}  // namespace
