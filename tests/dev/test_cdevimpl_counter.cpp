// The scan counters' arithmetic: the statistics of delivered images with
// the time of each delivery given, the images a scan is expected to give,
// and the printer index written back into its setting.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dev/dev_cdev.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_scanstatistics.h"
#include "tests/dev/test_dev_support.h"

namespace {

// One delivered image: its size, its number and the second it came.
struct Delivery {
  long long i64Size;
  int iImage;
  long long i64Now;
};

// One row: the start time, the deliveries in order, and the statistics expected after the last of
// them.
struct StatisticsCase {
  const char* szWhat;
  long long i64Start;
  std::vector<Delivery> deliveries;
  // The last delivery's time less the start: 1004 - 1000 gives 4.
  int iElapsed;
  // Total bytes over elapsed seconds in whole numbers: 10 bytes in 3 seconds give 3. With no
  // second elapsed the total itself is expected, so 10000 bytes at the start give 10000.
  long long i64BytesPerSecond;
  // A smallest size of 0 counts as not yet set, so sizes 0 and then 500 give 500.
  long long i64Smallest;
  long long i64Largest;
  // The total is divided by the last image's number, not by the count of deliveries: 1500 bytes at
  // image 3 give 500. Number 0 divides as 1 would.
  long long i64Average;
};

TEST(ScanStatistics, SizesAndThroughputFollowTheDeliveriesAndTheirTimes) {
  const StatisticsCase cases[] = {
      {"the first image at the start", 1000, {{10000, 1, 1000}}, 0, 10000, 10000, 10000, 10000},
      {"two images four seconds on", 1000, {{10000, 1, 1002}, {30000, 2, 1004}}, 4, 10000, 10000, 30000, 20000},
      {"throughput rounds down", 50, {{10, 1, 53}}, 3, 3, 10, 10, 10},
      {"a smaller image later", 0, {{700, 1, 10}, {300, 2, 10}, {500, 3, 20}}, 20, 75, 300, 700, 500},
      {"an empty first image gives way to the next", 0, {{0, 1, 5}, {500, 2, 5}}, 5, 100, 500, 500, 250},
      {"image number 0 averages the total", 7, {{900, 0, 7}}, 0, 900, 900, 900, 900},
      {"sizes above four gigabytes", 100, {{5000000000LL, 1, 110}}, 10, 500000000, 5000000000LL, 5000000000LL,
       5000000000LL},
  };
  for (const StatisticsCase& c : cases) {
    // Every row needs zeroed statistics, since the totals and extremes build up from one delivery
    // to the next.
    DevStatistics statistics = {};
    statistics.i64StartTime = c.i64Start;
    long long total = 0;
    for (const Delivery& delivery : c.deliveries) {
      DevStatisticsAdd(&statistics, delivery.i64Size, delivery.iImage, 17, delivery.i64Now);
      total += delivery.i64Size;
    }
    // This counts the calls whatever number the image carries: the row with image number 0 still
    // expects 1.
    EXPECT_EQ(c.deliveries.size(), statistics.u32ImagesThisScan) << c.szWhat;
    EXPECT_EQ(total, statistics.i64TotalBytes) << c.szWhat;
    EXPECT_EQ(c.deliveries.back().iImage, statistics.iImageNumber) << c.szWhat;
    EXPECT_EQ(17, statistics.iImagesExpected) << c.szWhat;
    EXPECT_EQ(c.iElapsed, statistics.iElapsedSeconds) << c.szWhat;
    EXPECT_EQ(c.i64BytesPerSecond, statistics.i64BytesPerSecond) << c.szWhat;
    EXPECT_EQ(c.i64Smallest, statistics.i64Smallest) << c.szWhat;
    EXPECT_EQ(c.i64Largest, statistics.i64Largest) << c.szWhat;
    EXPECT_EQ(c.i64Average, statistics.i64Average) << c.szWhat;
  }
}

// The counters are driven directly on the implementation object, over a real database but with no
// session opened.
class Counters : public devtest::DeviceLayerTest {
 protected:
  void SetUp() override {
    DeviceLayerTest::SetUp();
    ASSERT_NE(nullptr, BuildDatabase());
    m_dev = std::make_unique<CDev>(m_database.get(), nullptr, nullptr, nullptr, nullptr);
    m_impl = m_dev->GetDevImpl();
    ASSERT_NE(nullptr, m_impl);
  }
  void TearDown() override {
    m_database->ClearDbState(DB_STATE_PREVIEW);
    m_database->ClearDbState(DB_STATE_SCAN);
    // The device object was given a raw pointer to the database, so it goes before the base
    // fixture is torn down. Left to the member's own destructor, it would go afterwards.
    m_dev.reset();
    DeviceLayerTest::TearDown();
  }
  std::unique_ptr<CDev> m_dev;
  CDevImpl* m_impl = nullptr;
};

// The rows fix an order of precedence: preview mode 2 counts the enabled cameras even in the scan
// state, then a preview or scan state gives -1, then a transfer count above zero is taken as it
// stands, then pages are multiplied by cameras. With none of these the answer is -1, for
// open-ended.
struct ExpectedCase {
  const char* szWhat;
  int iPreview;  // DB_ID_PREVIEWMODE
  int iState;    // a database state set, or 0
  int iTransfers;
  int iPages;
  std::vector<int> cameras;  // the enabled camera bins
  // For example, no transfer count, 2 pages and 2 enabled cameras give 4, while a transfer count
  // of 3 with the same pages and cameras gives 3.
  int iExpected;
};

TEST_F(Counters, TheExpectedImagesComeFromPreviewTheStateTransfersAndPages) {
  const ExpectedCase cases[] = {
      {"preview: the enabled cameras", 2, 0, 3, 2, {DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_REAR}, 2},
      {"preview with one camera", 2, DB_STATE_SCAN, 0, 0, {DB_BIN_COLOR_FRONT}, 1},
      {"a preview scan under way is open-ended", 1, DB_STATE_PREVIEW, 3, 2, {DB_BIN_BITONAL_FRONT}, -1},
      {"the scan state is open-ended", 1, DB_STATE_SCAN, 3, 2, {DB_BIN_BITONAL_FRONT}, -1},
      {"a transfer count wins over pages", 1, 0, 3, 2, {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 3},
      {"a transfer count of one", 1, 0, 1, 2, {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 1},
      {"pages times the enabled cameras", 1, 0, 0, 2, {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4},
      {"pages of one camera", 1, 0, 0, 5, {DB_BIN_BITONAL_FRONT}, 5},
      {"neither transfers nor pages", 1, 0, 0, 0, {DB_BIN_BITONAL_FRONT}, -1},
      {"a negative transfer count and no pages", 1, 0, -1, 0, {DB_BIN_BITONAL_FRONT}, -1},
  };
  for (const ExpectedCase& c : cases) {
    Allow(DB_ID_PREVIEWMODE, {1, 2}, c.iPreview);
    Allow(DB_ID_XFERCOUNT, {-1, 1000, 1}, c.iTransfers);
    Allow(DB_ID_PAGECOUNT, {0, 1000, 1}, c.iPages);
    // Each bin in the range is written, 2 for enabled and 1 for not, so a camera enabled by one
    // row doesn't add to the next row's count.
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      bool on = false;
      for (int enabled : c.cameras) on |= enabled == bin;
      Allow(DB_ID_CAMERAENABLE, {1, 2}, on ? 2 : 1, bin);
    }
    if (c.iState) m_database->SetDbState(c.iState);
    EXPECT_EQ(c.iExpected, m_impl->ImageCountCalculate()) << c.szWhat;
    // A state left set would turn the later rows, which have preview mode 1, into -1.
    if (c.iState) m_database->ClearDbState(c.iState);
  }
}

struct PrinterIndexCase {
  const char* szWhat;
  int iIndex;
  int iDigits;  // the digits setting, 0 when the model has none
  int iMaximum;
  // An index that doesn't fit is written as 0 and not cut short: 1000 has four characters, so with
  // 3 digits it gives 0, while 999 is kept.
  int iWritten;
};

TEST_F(Counters, ThePrinterIndexIsWrittenBackWhenTheSettingCanHoldIt) {
  const PrinterIndexCase cases[] = {
      {"more characters than digits", 1000, 3, 99999, 0},
      {"as many characters as digits", 999, 3, 99999, 999},
      {"no digits setting", 1000, 0, 99999, 1000},
      {"above the range", 100000, 0, 99999, 0},
      {"at the range's maximum", 99999, 5, 99999, 99999},
      {"above the range within the digits", 100000, 6, 99999, 0},
      {"zero", 0, 1, 99999, 0},
  };
  CDbDatum* digits = m_database->Find(DB_ID_PRINTERINDEXDIGITS);
  ASSERT_NE(nullptr, digits);
  for (const PrinterIndexCase& c : cases) {
    // The setting starts at 7, a value no row expects, so a call that wrote nothing would show up
    // even where 0 is expected.
    Allow(DB_ID_PRINTERINDEX, {0, c.iMaximum, 1}, 7);
    if (c.iDigits) {
      Allow(DB_ID_PRINTERINDEXDIGITS, {1, 9, 1}, c.iDigits);
    } else {
      // With the digits setting undefined, only the range limits the index, and 1000 is written
      // whole.
      digits->SetAccess(DB_ACCESS_UNDEFINED);
    }
    // The call with an argument only keeps the index in the object, where even 100000 reads back
    // unchanged. The call without one applies the limits and writes the setting.
    m_impl->SetPrinterIndex(c.iIndex);
    EXPECT_EQ(c.iIndex, m_impl->GetPrinterIndex()) << c.szWhat;
    m_impl->SetPrinterIndex();
    EXPECT_EQ(c.iWritten, m_database->GetCurrentLongFromId(DB_ID_PRINTERINDEX)) << c.szWhat;
  }
}

}  // namespace
