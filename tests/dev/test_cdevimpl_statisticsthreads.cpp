// The scan statistics under concurrent use: the scan thread counts the
// images it hands out while another thread (the GUI's health checks) reads
// the count and the texts, and the GUI's scan start resets them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/dev/test_scan_support.h"

namespace {

class StatisticsThreadTest : public devtest::ScanTest {
 protected:
  // A scan begun and ended on no sheets, so that the labels are read.
  void BeginAndEnd() {
    m_feeder->pfnScanBatch(0, m_images.c_str());
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
    Drain();
    m_dev->ScanEnd();
  }
};

// A page text is whole: the label, a space and one of the numbers written.
bool PageTextWhole(const std::string& a_text, int a_iLast) {
  int number = -1;
  char end = 0;
  if (sscanf(a_text.c_str(), "??? %d%c", &number, &end) != 1) return a_text.empty();
  return number >= 1 && number <= a_iLast;
}

TEST_F(StatisticsThreadTest, TheCountAndTextsReadWhileTheScanThreadCountsStayWhole) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 8, false);
  BeginAndEnd();
  const int kImages = 20000;
  std::atomic<bool> done{false};
  std::thread scan([&] {
    for (int image = 1; image <= kImages; ++image) {
      m_impl->StatisticsUpdate(image % 2 ? "<cameratype>front</cameratype><imagesize>100</imagesize>"
                                         : "<cameratype>rear</cameratype><imagesize>200</imagesize>",
                               image, (image + 1) / 2);
      // The GUI's scan start resets the statistics now and then.
      if (image % 5000 == 0) m_dev->ScanStatisticsReset();
    }
    done = true;
  });
  int reads = 0, torn = 0;
  while (!done || reads == 0) {
    const int count = m_dev->ScanStatisticsGetImageCountFromZero();
    const std::string page = m_dev->ScanStatisticsGetPageCount();
    const std::string sheet = m_dev->ScanStatisticsGetSheetCount();
    if (count < 0 || count > kImages || !PageTextWhole(page, kImages)) ++torn;
    if (!sheet.empty() && sheet.find("??? ") != 0) ++torn;
    ++reads;
  }
  scan.join();
  EXPECT_EQ(0, torn);
  // The last reset came with the last image: nothing counted after it.
  EXPECT_EQ(0, m_dev->ScanStatisticsGetImageCountFromZero());
  EXPECT_STREQ("", m_dev->ScanStatisticsGetPageCount());
}

}  // namespace
