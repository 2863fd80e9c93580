// Range settings: narrowing and widening the range, validation on the step
// grid, reset, the device XML and the match across bins.
#include <gtest/gtest.h>

#include <climits>

#include "tests/db/test_dbcatalogue_support.h"

namespace {

class DbRange : public dbtest::CatalogueTest {
 protected:
  // A machine-bin range with the default range 0..10 step 1 and value 5.
  CDbRange* Fresh() {
    CDbRange* r = Range(DB_ID_CONTRAST, DB_BIN_MACHINE);
    // The range object is the same one on each call, so marks left by an earlier case must go, or
    // a refused call could not be shown to mark nothing.
    ClearMarks();
    return r;
  }
};

// Each refusal gives status 13 and logs its reason. The last column is the step read back after
// success, which can differ from the one passed: step 0 over 0..10 is stored as 1, and step 7 over
// 5..5 as 0, since a range of one value has no room for a step.
TEST_F(DbRange, SetCurrentRefusesInOrderAndStoresTheStepRule) {
  struct Case {
    int v, min, max, step;
    int iStatus;
    const char* szLog;
    int iStep;
  } cases[] = {
      {5, 0, 10, 0, 0, nullptr, 1},
      {5, 5, 5, 7, 0, nullptr, 0},
      {0, 0, 0, 20, 0, nullptr, 0},
      {0, 0, 10, 20, 13, "step size is too large...", 0},
      {5, 6, 4, 1, 13, "min is greater than max...", 0},
      {5, -1, 10, 1, 13, "min is less than default minimum...", 0},
      {5, 0, 11, 1, 13, "max is greater than default maximum...", 0},
      {1, 2, 8, 2, 13, "current is less than minimum...", 0},
      {9, 2, 8, 2, 13, "current is greater than maximum...", 0},
      {4, 2, 8, 2, 0, nullptr, 2},
  };
  for (const Case& c : cases) {
    CDbRange* r = Fresh();
    // Puts back 0..10 and value 5, because an accepted case before this one has narrowed the
    // range.
    r->InitRangeLong(DB_ID_CONTRAST, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 5, 0, 10, 1, 5, 0, 10, 1);
    EXPECT_EQ(c.iStatus, r->SetCurrent(c.v, c.min, c.max, c.step)) << c.v << " " << c.min << " " << c.max;
    if (c.szLog) {
      EXPECT_TRUE(Logged(c.szLog)) << c.szLog;
      // A refusal is all or nothing: minimum, maximum and value stay as they were.
      EXPECT_EQ(0, r->GetMin());
      EXPECT_EQ(10, r->GetMax());
      EXPECT_EQ(5, r->GetCurrentLong());
      EXPECT_FALSE(Marked(DB_NOTIFY_CONSTRAINT, r));
    } else {
      EXPECT_EQ(c.min, r->GetMin());
      EXPECT_EQ(c.max, r->GetMax());
      EXPECT_EQ(c.iStep, r->GetStep());
      EXPECT_EQ(c.v, r->GetCurrentLong());
      EXPECT_TRUE(Marked(DB_NOTIFY_CONSTRAINT, r));
    }
  }
}

TEST_F(DbRange, ValidateOnTheStepGrid) {
  CDbRange* r = Fresh();
  ASSERT_EQ(0, r->SetCurrent(0, 0, 10, 3));
  // Grid points count from the minimum: 0, 3, 6, 9. The maximum 10 passes although it is off the
  // grid, while -3 is a multiple of the step but lies below the minimum.
  std::vector<std::pair<int, int>> cases = {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}, {4, 4}, {11, 4}, {-3, 4}};
  for (auto& c : cases) EXPECT_EQ(c.second, r->Validate(0, c.first)) << c.first;
  // The step is stored as 0 here, so the grid test must not divide by it.
  ASSERT_EQ(0, r->SetCurrent(5, 5, 5, 7));
  EXPECT_EQ(0, r->Validate(0, 5));
  EXPECT_EQ(4, r->Validate(0, 6));
  // Access is part of the verdict: the value 5 passed just above and now gives 14.
  r->SetAccess(DB_ACCESS_HIDDEN);
  EXPECT_EQ(14, r->Validate(0, 5));
}

// The width of a range reaching across most of the 32-bit values must not
// wrap when the step rule and the grid test compute it.
TEST_F(DbRange, WideRangesDoNotWrap) {
  CDbRange* r = Fresh();
  // The width is 4294967295, which a signed 32-bit int would turn into -1, making any step look
  // too large.
  r->InitRangeLong(DB_ID_CONTRAST, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 0, 0, 0, 0, 0, INT_MIN, INT_MAX, 1);
  EXPECT_EQ(0, r->SetCurrent(0, INT_MIN, INT_MAX, 1000));
  EXPECT_EQ(0, r->Validate(0, INT_MAX));
  // One above the minimum is off the grid; the first point after it is INT_MIN + 1000.
  EXPECT_EQ(4, r->Validate(0, INT_MIN + 1));
  EXPECT_EQ(0, r->Validate(0, INT_MIN + 1000));
}

TEST_F(DbRange, SetDefaultChecksAndLeavesTheCurrentRange) {
  CDbRange* r = Fresh();
  EXPECT_EQ(13, r->SetDefault(12, 0, 10, 1));
  EXPECT_TRUE(Logged("current is greater than maximum..."));
  EXPECT_EQ(13, r->SetDefault(-1, 0, 10, 1));
  EXPECT_TRUE(Logged("default is less than minimum..."));
  EXPECT_EQ(13, r->SetDefault(1, 0, 10, 11));
  // New defaults may reach beyond the old 0..10, and step 0 is stored as 1.
  EXPECT_EQ(0, r->SetDefault(20, -50, 50, 0));
  EXPECT_EQ(20, r->GetDefaultLong());
  EXPECT_EQ(-50, r->GetDefaultMin());
  EXPECT_EQ(1, r->GetDefaultStep());
  // The current minimum does not follow the default to -50, and nothing is marked.
  EXPECT_EQ(0, r->GetMin());
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_ALL));
}

TEST_F(DbRange, ResetMarksAndFixDefaultResetDoesNot) {
  CDbRange* r = Fresh();
  ASSERT_EQ(0, r->SetCurrent(4, 2, 8, 2));
  ClearMarks();
  r->Reset();
  EXPECT_EQ(0, r->GetMin());
  EXPECT_EQ(10, r->GetMax());
  EXPECT_EQ(1, r->GetStep());
  EXPECT_EQ(5, r->GetCurrentLong());
  EXPECT_TRUE(Marked(DB_NOTIFY_CONSTRAINT, r));
  EXPECT_TRUE(Marked(DB_NOTIFY_VALUE, r));

  ASSERT_EQ(0, r->SetCurrent(4, 2, 8, 2));
  ClearMarks();
  r->FixDefaultReset();
  EXPECT_EQ(0, r->GetMin());
  EXPECT_EQ(5, r->GetCurrentLong());
  // The value went from 4 back to 5 and the 4 is kept as the previous value, all without a mark.
  EXPECT_EQ(4, r->GetPreviousLong());
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_ALL));
}

TEST_F(DbRange, CompareAndCopy) {
  CDbRange* r = Fresh();
  EXPECT_FALSE(r->Compare(3, 3));
  // True means the values differ, by however much.
  EXPECT_TRUE(r->Compare(3, 4));
  EXPECT_TRUE(r->Compare(3, 400));
  r->Copy(7);
  EXPECT_EQ(7, r->GetCurrentLong());
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_ALL));
}

TEST_F(DbRange, MakeXmlWritesTheNumber) {
  StartXml();
  Range(DB_ID_BRIGHTNESS, DB_BIN_MACHINE)->MakeXml(-12, DB_DEVICEDATA_FWADFFLATBED);
  Range(DB_ID_CONTRAST, DB_BIN_MACHINE)->MakeXml(3, DB_DEVICEDATA_FWADFFLATBED);  // flatbed only: not sent
  std::string xml = FinishXml();
  EXPECT_NE(std::string::npos, xml.find("<brightness>-12</brightness>"));
  EXPECT_EQ(std::string::npos, xml.find("contrast"));
  EXPECT_EQ(0, XmlLint(xml)) << xml;
}

TEST_F(DbRange, MatchAcrossBins) {
  EXPECT_TRUE(Range(DB_ID_BRIGHTNESS, DB_BIN_MACHINE)->MatchAcrossBins());
  CDbRange* front = Range(DB_ID_BRIGHTNESS, DB_BIN_BITONAL_FRONT);
  EXPECT_TRUE(front->MatchAcrossBins());
  Range(DB_ID_BRIGHTNESS, DB_BIN_COLOR_FRONT)->SetCurrent(5, 2, 8, 1);
  EXPECT_FALSE(front->MatchAcrossBins());
  // An undefined bin drops out of the comparison, although its range is still 2..8.
  Range(DB_ID_BRIGHTNESS, DB_BIN_COLOR_FRONT)->SetAccess(DB_ACCESS_UNDEFINED);
  EXPECT_TRUE(front->MatchAcrossBins());
  // The first bin taking part must hold its default range.
  front->SetCurrent(5, 1, 10, 1);
  EXPECT_FALSE(front->MatchAcrossBins());
}

}  // namespace
