// The scan begin's image-cache size, the image rules, the statistics texts
// and the caller side's statuses, warm-up, jam and stop requests, on the
// device stand-in.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "dev/dev_cimgqueue.h"
#include "os/os_coscfg.h"
#include "os/os_coslocale.h"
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
  // The image ids the device reports begin and end with these texts.
  void ImageId(const char* a_szPrefix, const char* a_szSuffix) {
    void* handle = dlopen((m_system + "/simsimplex/lib/device.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, handle);
    auto set = reinterpret_cast<void (*)(const char*, const char*)>(dlsym(handle, "DevicelibScanImageId"));
    ASSERT_NE(nullptr, set);
    set(a_szPrefix, a_szSuffix);
    dlclose(handle);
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
  // The labels are read at the scan begin, in the current language.
  COsLocale locale;
  ASSERT_EQ(OS_STS_SUCCESS, locale.SetLanguage("en_usa"));
  ASSERT_EQ(OS_STS_SUCCESS, m_database->UpdateLabels());
  CacheSize();
  m_impl->StatisticsUpdate("<cameratype>rear</cameratype><imagesize>10000</imagesize>", 3, 2);
  EXPECT_STREQ("Page 3", m_dev->ScanStatisticsGetPageCount());
  EXPECT_STREQ("Sheet 2 : Back", m_dev->ScanStatisticsGetSheetCount());
  m_impl->StatisticsUpdate("<cameratype>front</cameratype><imagesize>10000</imagesize>", 4, 3);
  EXPECT_STREQ("Sheet 3 : Front", m_dev->ScanStatisticsGetSheetCount());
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

// A warm-up time the device gives as negative (not known) is waited out a
// second at a time, also after the thread was woken early: the time-out
// of every wait is read from the thread's own log line.
TEST_F(ScanRules, ANegativeWarmUpIsWaitedOutOneSecondAtATime) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 8, false);
  SendConfiguration();
  m_feeder->pfnScanTrouble("warmup", -5000);
  m_feeder->pfnScanBatch(1, m_images.c_str());
  const std::string line = "ScanThread: lamps warming up, waiting ";
  auto waits = [&] {
    std::vector<int> found;
    const std::string log = LogText();
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
      found.push_back(atoi(log.c_str() + at + line.size()));
    return found;
  };
  auto waitForCount = [&](size_t a_count) {
    const long long deadline = OsTimeMonotonicMs() + 60000;
    while (waits().size() < a_count && OsTimeMonotonicMs() < deadline) COsTime::Sleep(5);
    return waits().size() >= a_count;
  };
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  ASSERT_TRUE(waitForCount(1)) << "the lamps never warmed";
  // Woken during its wait, or the wake-up kept for its next wait.
  m_impl->ScanThreadSetEvent();
  const bool seen = waitForCount(3);
  m_dev->ScanEnd();
  m_feeder->pfnReset();
  ASSERT_TRUE(seen) << "fewer than three waits";
  for (int wait : waits()) EXPECT_EQ(1000, wait);
  int shown = -1;
  for (const Message& message : s_messages)
    if (message.edevmsg == DEV_MSG_LAMPSWARMINGUP) shown = message.iValue;
  EXPECT_EQ(5, shown) << "the message counts the time's size";
}

// The feeder as a TWAIN host in state 5 is told it, when it only asks: no
// scan runs and none is about to begin.
TEST_F(ScanRules, ATwainHostInStateFiveThatOnlyAsksFindsTheFeederEmpty) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 8, false);
  SendConfiguration();
  const int saved = m_log->GetDsState();
  struct Case {
    int iState;
    bool blAboutToScan;
    int iLoaded;
  };
  const Case cases[] = {{5, false, 1}, {5, true, 2}, {4, false, 2}, {6, false, 2}, {9, false, 2}};
  for (const Case& c : cases) {
    m_log->SetDsState(c.iState);
    EXPECT_EQ(c.iLoaded, m_impl->ScanIsFeederLoaded(c.blAboutToScan)) << c.iState << " " << c.blAboutToScan;
  }
  // While a scan runs the answer stays 2.
  m_feeder->pfnScanBatch(1, m_images.c_str());
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  m_log->SetDsState(5);
  EXPECT_EQ(2, m_impl->ScanIsFeederLoaded(false));
  Drain();
  m_dev->ScanEnd();
  m_log->SetDsState(saved);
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

// A blank sheet the device parked is ejected at its end; when the eject
// fails the job ends with that failure, queued once, and the device is
// told to stop feeding onto the parked sheet.
TEST_F(ScanRules, AParkedSheetThatCannotBeEjectedEndsTheJob) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 4, false);
  Allow(DB_ID_BLANKPAGEMODE, {1, 2, 3}, 1, DB_BIN_BITONAL_FRONT);
  Allow(DB_ID_BLANKPAGESIZE, {0, 1 << 30, 1}, 1 << 30, DB_BIN_BITONAL_FRONT);
  SendConfiguration();
  m_feeder->pfnExtraReport("getoutput", "<paperdestination>parked</paperdestination>");
  m_feeder->pfnAnswer("passthroughdevicemanager", "fail");
  m_feeder->pfnScanBatch(3, m_images.c_str());
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  const std::vector<Output> outputs = Drain();
  m_dev->ScanEnd();
  EXPECT_EQ(std::vector<EDEVSTS>{DEV_STS_FAIL}, Statuses(outputs));
  EXPECT_EQ(1, devtest::Received(*m_feeder, "passthroughdevicemanager")) << "one eject asked for";
  EXPECT_NE(std::string::npos,
            devtest::LastTask(*m_feeder, "passthroughdevicemanager").find("<sortapppaperdestination>"));
  EXPECT_GE(devtest::Received(*m_feeder, "scanrequeststop"), 1) << "the device is told to stop";
  EXPECT_EQ(1, devtest::Received(*m_feeder, "imageend")) << "the blank image was ended, nothing after it fed";
}

// A front image whose sheet is decided by what follows it is handed over
// as it is once the scan thread has ended without deciding it, instead of
// the caller waiting for ever.
TEST_F(ScanRules, AnOpenSheetIsHandedOverAsItIsOnceTheScanThreadHasEnded) {
  Open("simduplex", false);
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4, true);
  SendConfiguration();
  m_database->ConfigSetNumber("endofsheetreportimage", 1, DB_CONFIG_TARGET_FLATBED);
  m_feeder->pfnScanBatch(2, m_images.c_str());
  // The device keeps the first sheet in hand after its front image.
  m_feeder->pfnScanTrouble("holdrear", 1);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  const long long deadline = OsTimeMonotonicMs() + 60000;
  while (devtest::Received(*m_feeder, "getoutput") < 2 && OsTimeMonotonicMs() < deadline) COsTime::Sleep(5);
  ASSERT_GE(devtest::Received(*m_feeder, "getoutput"), 2) << "the front image never reached the queue";
  // The scan thread ends with the front image's sheet still open.
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanRequestStop((EDEVSTOPACTION)2));
  std::future<std::vector<Output>> drained = std::async(std::launch::async, [this] { return Drain(false); });
  if (drained.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "GetOutput still waits for the open sheet";
    m_dev->ScanEnd();
  }
  const std::vector<Output> outputs = drained.get();
  m_dev->ScanEnd();
  ASSERT_EQ((std::vector<EDEVSTS>{DEV_STS_SUCCESS, DEV_STS_CANCEL}), Statuses(outputs));
  EXPECT_EQ("front", devtest::Element(outputs[0].szReport, "cameratype"));
  EXPECT_EQ("false", devtest::Element(outputs[0].szReport, "endofsheet")) << "taken as it is";
}

// Copies of the delivered images for diagnosis are named after the image
// id the device reports: an id that is not one file name is refused, so
// that no copy lands outside the copies' folder, and the image itself is
// still delivered.
TEST_F(ScanRules, ImageCopiesForDiagnosisAreNamedOnlyByPlainImageIds) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 4, false);
  SendConfiguration();
  snprintf(m_database->GetDebug()->szImagesToApp, DB_DEBUG_TEXT_SIZE, "%s", "on");
  const std::string log = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
  const char kRefused[] = "SaveImage: the image id is not a file name...";
  for (const char* prefix : {"", "/../../", "a/"}) {
    SCOPED_TRACE(prefix);
    const size_t refusedBefore = testsupport::CountOf(LogText(), kRefused);
    ImageId(prefix, ".tif");
    m_feeder->pfnScanBatch(1, m_images.c_str());
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
    // A folder the crafted name would climb out of.
    mkdir((log + "/images/app").c_str(), 0755);
    const std::vector<Output> outputs = Drain();
    m_dev->ScanEnd();
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(DEV_STS_SUCCESS, outputs.front().edevsts) << "the image itself is delivered";
    EXPECT_EQ(prefix[0] ? 1u : 0u, testsupport::CountOf(LogText(), kRefused) - refusedBefore);
    EXPECT_FALSE(testsupport::FileExists(log + "/sheet0001_front.tif"));
  }
}

}  // namespace
