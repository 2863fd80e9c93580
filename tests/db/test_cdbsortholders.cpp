// The sorting rules' value holders: bounds, clamping, the step grid, the
// modified flag and a destruction that runs once.
#include <gtest/gtest.h>

#include <new>

#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortstring.h"
#include "tests/support/platform_test.h"

namespace {

class SortHolders : public testsupport::PlatformTest {
 protected:
  SortHolders() : PlatformTest({"sortholders", "holders.log", 0, nullptr, true, false}) {}
};

TEST_F(SortHolders, SetCurrentRefusesOutOfBoundsUnlessClamped) {
  CDbSortRange range(DB_ACCESS_ENABLED, 20, 10, 30, 1);
  EXPECT_EQ(13, range.SetCurrent(5, false));
  EXPECT_EQ(20, range.GetCurrent());
  EXPECT_FALSE(range.IsModified());
  EXPECT_TRUE(Logged("current is less than minimum..."));
  EXPECT_EQ(13, range.SetCurrent(31, false));
  EXPECT_TRUE(Logged("current is greater than maximum..."));
  EXPECT_EQ(0, range.SetCurrent(5, true));
  EXPECT_EQ(10, range.GetCurrent());
  EXPECT_TRUE(range.IsModified());
  range.ClearModified();
  EXPECT_EQ(0, range.SetCurrent(99, true));
  EXPECT_EQ(30, range.GetCurrent());
  EXPECT_TRUE(range.IsModified());
}

TEST_F(SortHolders, SetCurrentConstraintsChecksBeforeStoringAnything) {
  struct Row {
    int current, min, max, step;
    bool clamp;
    int sts, wantCurrent, wantMin, wantMax, wantStep;
  };
  const Row rows[] = {
      {7, 3, 3, 5, false, 13, 13, 0, 20, 2},  // above the maximum: nothing stored
      {7, 3, 3, 5, true, 0, 3, 3, 3, 0},      // equal bounds: the step test is skipped, step 0
      {4, 0, 10, 0, false, 0, 4, 0, 10, 1},   // step 0 becomes 1
      {4, 0, 3, 5, false, 13, 13, 0, 20, 2},  // step larger than the span
      {4, 9, 3, 1, false, 13, 13, 0, 20, 2},  // min above max
      {-5, 0, 10, 2, true, 0, 0, 0, 10, 2},   // clamped to the minimum
  };
  for (const Row& row : rows) {
    CDbSortRange range(DB_ACCESS_ENABLED, 13, 0, 20, 2);
    EXPECT_EQ(row.sts, range.SetCurrentConstraints(row.current, row.min, row.max, row.step, row.clamp)) << row.current;
    EXPECT_EQ(row.wantCurrent, range.GetCurrent());
    EXPECT_EQ(row.wantMin, range.GetMin());
    EXPECT_EQ(row.wantMax, range.GetMax());
    EXPECT_EQ(row.wantStep, range.GetStep());
    EXPECT_FALSE(range.IsModified());
  }
  EXPECT_TRUE(Logged("step size is too large..."));
  EXPECT_TRUE(Logged("min is greater than max..."));
}

TEST_F(SortHolders, ValidateAcceptsTheBoundsAndTheStepGrid) {
  CDbSortRange range(DB_ACCESS_ENABLED, 1, 1, 9, 3);
  EXPECT_EQ(0, range.Validate(0, 7));
  EXPECT_EQ(4, range.Validate(0, 8));
  EXPECT_EQ(0, range.Validate(0, 9));
  EXPECT_EQ(0, range.Validate(0, 1));
  EXPECT_EQ(4, range.Validate(0, 10));
  CDbSortRange flat;
  flat.InitRangeLong(DB_ACCESS_ENABLED, 2, 1, 9, 0);
  EXPECT_EQ(4, flat.Validate(0, 4));
  EXPECT_EQ(0, flat.Validate(0, 9));
  // Extreme bounds do not overflow the grid test.
  CDbSortRange wide(DB_ACCESS_ENABLED, 0, -2147483647 - 1, 2147483647, 2);
  EXPECT_EQ(0, wide.Validate(0, 0));
}

TEST_F(SortHolders, StringStoresFlagEveryTimeEvenTheSameText) {
  CDbSortString text(DB_ACCESS_DISABLED, "uppertray");
  EXPECT_STREQ("uppertray", text.GetCurrentString());
  EXPECT_EQ(DB_ACCESS_DISABLED, text.GetAccess());
  text.ClearModified();
  EXPECT_EQ(0, text.SetCurrentString("uppertray"));
  EXPECT_TRUE(text.IsModified());
  text.ClearModified();
  EXPECT_EQ(0, text.SetCurrentString(nullptr));
  EXPECT_EQ(nullptr, text.GetCurrentString());
  EXPECT_TRUE(text.IsModified());
  EXPECT_EQ(4, text.Validate(0, nullptr));
  EXPECT_EQ(0, text.Validate(0, ""));
  EXPECT_EQ(DB_ACCESS_DISABLED, text.SetAccess(DB_ACCESS_ENABLED));
}

// A second destruction of the same holder releases nothing twice: the
// destructor runs twice on storage the test owns.
TEST_F(SortHolders, StringDestroyedTwiceReleasesItsTextOnce) {
  alignas(CDbSortString) unsigned char storage[sizeof(CDbSortString)];
  CDbSortString* text = new (storage) CDbSortString(DB_ACCESS_ENABLED, "rearexit");
  text->~CDbSortString();
  text->~CDbSortString();
  EXPECT_EQ(nullptr, text->GetCurrentString());
}

}  // namespace
