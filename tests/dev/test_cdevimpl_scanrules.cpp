// The scan begin's image-cache size, the image rules, the statistics texts
// and the caller side's statuses, warm-up, jam and stop requests, on the
// device stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dev/dev_cimgqueue.h"
#include "os/os_coscfg.h"
#include "tests/dev/test_scan_support.h"

namespace {

using devtest::Output;

class ScanRules : public devtest::ScanTest {
 protected:
  // A scan of no sheets: only the begin's values are of interest.
  int CacheSize() {
    m_feeder->pfnScanBatch(0, m_images.c_str());
    EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
    const int size = m_impl->ScanGetCacheSize();
    Drain();
    m_dev->ScanEnd();
    return size;
  }
  std::vector<EDEVSTS> Statuses(const std::vector<Output>& a_outputs) {
    std::vector<EDEVSTS> statuses;
    for (const Output& output : a_outputs) statuses.push_back(output.edevsts);
    return statuses;
  }
  std::string Events() {
    COsXmlTask task(nullptr, 0x10000);
    m_impl->GetDriverEvent(&task);
    return task.GetTaskBuffer();
  }
};

TEST_F(ScanRules, TheImageCacheSizeFollowsSidesStreamsAndOverrides) {
  Open("simduplex", false);
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 8, true);
  EXPECT_EQ(6, CacheSize());
  ASSERT_EQ(OS_STS_SUCCESS, g_poscfg->ConstIniSet("dsIdentity", "ForceImageCacheSize300", "5"));
  EXPECT_EQ(10, CacheSize()) << "doubled for duplex";
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT}, 8, true);
  EXPECT_EQ(20, CacheSize()) << "doubled again for bitonal and colour on one side";
  // The 300 rule serves 200 dpi when the 200 tag is 0; one-sided is not
  // doubled.
  ASSERT_EQ(OS_STS_SUCCESS, g_poscfg->ConstIniSet("dsIdentity", "ForceImageCacheSize200", "0"));
  ASSERT_EQ(OS_STS_SUCCESS, g_poscfg->ConstIniSet("dsIdentity", "ForceImageCacheSize300", "4"));
  Cameras({DB_BIN_BITONAL_FRONT}, 4, false);
  EXPECT_EQ(4, CacheSize());
}

TEST_F(ScanRules, BlankBySizeDropsAtTheThresholdAndKeepsAbove) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 8, false);
  Allow(DB_ID_BLANKPAGEMODE, {1, 2, 3}, 1, DB_BIN_BITONAL_FRONT);
  Allow(DB_ID_BLANKPAGESIZE, {0, 100000, 1}, 1000, DB_BIN_BITONAL_FRONT);
  CacheSize();
  const std::string front = "<cameratype>front</cameratype><imageformat>bw</imageformat>";
  EXPECT_TRUE(m_impl->DiscardBlankImage((front + "<imagesize>1000</imagesize>").c_str()));
  EXPECT_FALSE(m_impl->DiscardBlankImage((front + "<imagesize>1001</imagesize>").c_str()));
  // Another bin has its own rule (none here).
  EXPECT_FALSE(m_impl->DiscardBlankImage("<cameratype>rear</cameratype><imageformat>bw</imageformat><imagesize>1</imagesize>"));
}

TEST_F(ScanRules, TheStatisticsTextsNameTheImageAndTheSheetSide) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 8, false);
  CacheSize();
  m_impl->StatisticsUpdate("<cameratype>rear</cameratype><imagesize>10000</imagesize>", 3, 2);
  // The labels of a database without a language read ???.
  EXPECT_STREQ("??? 3", m_dev->ScanStatisticsGetPageCount());
  EXPECT_STREQ("??? 2 : ???", m_dev->ScanStatisticsGetSheetCount());
  EXPECT_EQ(1, m_dev->ScanStatisticsGetImageCountFromZero());
}

TEST_F(ScanRules, EndOfSheetStatusesReachTheCallerOnlyWhenAsked) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 8, false);
  SendConfiguration();
  for (int useEndOfSheet : {0, 1}) {
    SCOPED_TRACE(useEndOfSheet);
    m_database->ConfigSetNumber("useendofsheet", useEndOfSheet, DB_CONFIG_TARGET_SCANNER);
    m_feeder->pfnScanBatch(1, m_images.c_str());
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
    const std::vector<Output> outputs = Drain();
    m_dev->ScanEnd();
    const std::vector<EDEVSTS> expected =
        useEndOfSheet ? std::vector<EDEVSTS>{DEV_STS_SUCCESS, DEV_STS_ENDOFSHEET, DEV_STS_ENDOFJOB}
                      : std::vector<EDEVSTS>{DEV_STS_SUCCESS, DEV_STS_ENDOFJOB};
    EXPECT_EQ(expected, Statuses(outputs));
  }
}

TEST_F(ScanRules, LampWarmUpRaisesItsEventAndShowsTheMessageFromThreeSeconds) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 8, false);
  SendConfiguration();
  for (int ms : {2000, 5000}) {
    SCOPED_TRACE(ms);
    s_messages.clear();
    m_feeder->pfnScanTrouble("warmup", ms);
    m_feeder->pfnScanBatch(1, m_images.c_str());
    // The device is asked again when the warm-up time has passed.
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
    const std::vector<Output> outputs = Drain();
    m_dev->ScanEnd();
    EXPECT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);
    const std::string events = Events();
    EXPECT_NE(std::string::npos, events.find("<value><![CDATA[" + std::to_string(ms / 1000) + "]]></value>")) << events;
    int shown = -1;
    for (const Message& message : s_messages)
      if (message.edevmsg == DEV_MSG_LAMPSWARMINGUP) shown = message.iValue;
    EXPECT_EQ(ms >= 3000 ? ms / 1000 : -1, shown);
    m_feeder->pfnReset();
    SendConfiguration();
    ASSERT_EQ(DEV_STS_SUCCESS,
              m_link->RegisterCallback(DB_FIRMWARE_ADF, "imageavailable", CDevImpl::CallBackImageAvailable, m_impl));
  }
}

TEST_F(ScanRules, APaperJamEndsTheJobWithItsEventErrorAndAccumulator) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 8, false);
  SendConfiguration();
  m_feeder->pfnScanBatch(3, m_images.c_str());
  m_feeder->pfnScanTrouble("jam", 2);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  const std::vector<Output> outputs = Drain();
  m_dev->ScanEnd();
  EXPECT_EQ(DEV_STS_PAPERJAM, outputs.back().edevsts);
  EXPECT_STREQ("Paper Jam", m_dev->GetLastErrorText());
  const std::string events = Events();
  EXPECT_NE(std::string::npos, events.find("<event>paperjam</event>")) << events;
  EXPECT_EQ(std::string::npos, events.find("imageavailable")) << events;
  EXPECT_EQ(1, devtest::Received(*m_feeder, "scanrequeststop")) << "the device is told to stop";
}

TEST_F(ScanRules, StopActionsEndTheScanAsAsked) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 4, false);
  SendConfiguration();
  EXPECT_EQ(DEV_STS_CANCEL, m_dev->ScanRequestStop((EDEVSTOPACTION)2)) << "no scan runs";
  struct Case {
    int iAction;
    EDEVSTS edevstsLast;
  } cases[] = {{2, DEV_STS_CANCEL}, {3, DEV_STS_DISCONNECTED}, {1, DEV_STS_ENDOFJOB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iAction);
    // The device keeps the second sheet in hand until it is told to stop,
    // so the job cannot end on its own before the stop.
    m_feeder->pfnScanBatch(3, m_images.c_str());
    m_feeder->pfnScanTrouble("hold", 2);
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
    std::vector<char> report(65536);
    // The first image, then the stop.
    const long long deadline = OsTimeMonotonicMs() + 60000;
    EDEVSTS edevsts = DEV_STS_NOIMAGEAVAILABLE;
    while (edevsts == DEV_STS_NOIMAGEAVAILABLE && OsTimeMonotonicMs() < deadline) {
      edevsts = m_dev->GetOutput(report.data(), (int)report.size(), nullptr, nullptr, nullptr);
      if (edevsts == DEV_STS_NOIMAGEAVAILABLE) COsTime::Sleep(5);
    }
    ASSERT_EQ(DEV_STS_SUCCESS, edevsts);
    m_dev->ImageEnd(report.data());
    const int stopsBefore = devtest::Received(*m_feeder, "scanrequeststop");
    EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ScanRequestStop((EDEVSTOPACTION)c.iAction));
    // Told to stop, the device ends its job after the sheet in hand.
    const std::vector<Output> outputs = Drain();
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(c.edevstsLast, outputs.back().edevsts);
    for (const Output& output : outputs) EXPECT_NE(DEV_STS_SUCCESS, output.edevsts) << "no sheet fed after the stop";
    m_dev->ScanEnd();
    EXPECT_GT(devtest::Received(*m_feeder, "scanrequeststop"), stopsBefore) << "the device is told to stop";
  }
  EXPECT_EQ(DEV_STS_CANCEL, m_dev->ScanRequestStop((EDEVSTOPACTION)7)) << "not scanning";
}

}  // namespace
