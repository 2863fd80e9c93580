// The scan thread beside the stand-in's callback thread, a host thread
// taking the outputs and ending images, and another polling the driver
// events while both produce them: run under ThreadSanitizer.
#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/dev/test_scan_support.h"

namespace {

class ScanThread : public devtest::ScanTest {};

TEST_F(ScanThread, HostPollsOutputsAndEventsWhileTheScanThreadProduces) {
  Open("simduplex");
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4, true);
  SendConfiguration();
  m_feeder->pfnScanBatch(4, m_images.c_str());
  std::atomic<bool> done{false};
  std::atomic<int> lists{0};
  std::thread events([&] {
    while (!done) {
      COsXmlTask task(nullptr, 0x10000);
      if (m_impl->GetDriverEvent(&task) == OS_STS_SUCCESS) lists++;
      m_impl->SetDriverEvent(DEV_EVENT_UIBUTTON, "ok");
      COsTime::Sleep(1);
    }
  });
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  std::vector<devtest::Output> outputs;
  std::thread host([&] { outputs = Drain(); });
  host.join();
  m_dev->ScanEnd();
  done = true;
  events.join();
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);
  int images = 0;
  for (const devtest::Output& output : outputs) images += output.edevsts == DEV_STS_SUCCESS;
  EXPECT_EQ(8, images);
  EXPECT_GT(lists.load(), 0);
}

// A device that hands out more entries than the output queue holds while
// the host does not poll: the scan thread waits for room instead of
// dropping what does not fit, and the host then takes every image.
// (Without the image-processing component, whose pass keeps the queue to
// the cache's depth.)
TEST_F(ScanThread, AFullOutputQueueHoldsTheScanUntilTheHostTakesItsEntries) {
  Open("simduplex", false);
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4, true);
  SendConfiguration();
  const int kSheets = 60;  // 120 images and 60 ends of sheet: more than the queue's 96 slots
  m_feeder->pfnScanBatch(kSheets, m_images.c_str());
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  // The host polls once the thread waits for room, or once the device has
  // handed out its whole batch.
  const char kFull[] = "ScanThread: the output queue is full, waiting for the caller to take an entry...";
  const long long deadline = OsTimeMonotonicMs() + 60000;
  while (!Logged(kFull) && m_feeder->pfnJobEnds() == 0 && OsTimeMonotonicMs() < deadline) COsTime::Sleep(5);
  ASSERT_TRUE(Logged(kFull) || m_feeder->pfnJobEnds() > 0) << "the scan went neither on nor waited in a minute";
  const std::vector<devtest::Output> outputs = Drain();
  m_dev->ScanEnd();
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);
  int images = 0;
  for (const devtest::Output& output : outputs) images += output.edevsts == DEV_STS_SUCCESS;
  EXPECT_EQ(2 * kSheets, images) << "images the host was handed";
  EXPECT_TRUE(Logged(kFull));
  EXPECT_FALSE(Logged("imgqueue: is full...")) << "a push met a full queue";
  EXPECT_FALSE(Logged("it is lost for the caller"));
}

// A stop or a scan end that comes right after the begin meets a scan thread
// that may not have started yet: the caller waits for its start, then the
// scan ends as asked.
TEST_F(ScanThread, AStopOrAnEndRightAfterTheBeginMeetsTheStartingThread) {
  Open("simduplex");
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4, true);
  SendConfiguration();
  struct Case {
    int iStopAction;  // 0: the scan is ended without a stop
    EDEVSTS edevstsLast;  // after a stop
  };
  const Case cases[] = {{2, DEV_STS_CANCEL}, {3, DEV_STS_DISCONNECTED}, {0, DEV_STS_CANCEL}};
  for (int round = 0; round < 3; round++) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.iStopAction);
      // The device keeps the first sheet in hand until it is told to stop,
      // so the job cannot end on its own.
      m_feeder->pfnScanBatch(4, m_images.c_str());
      m_feeder->pfnScanTrouble("hold", 1);
      ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
      if (c.iStopAction) {
        // The stop comes from a thread other than the one that began.
        std::thread stopper([&] { EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ScanRequestStop((EDEVSTOPACTION)c.iStopAction)); });
        stopper.join();
        const std::vector<devtest::Output> outputs = Drain();
        ASSERT_FALSE(outputs.empty());
        EXPECT_EQ(c.edevstsLast, outputs.back().edevsts);
        for (const devtest::Output& output : outputs) EXPECT_NE(DEV_STS_SUCCESS, output.edevsts);
      }
      m_dev->ScanEnd();
      EXPECT_EQ(DEV_STS_CANCEL, m_dev->ScanRequestStop((EDEVSTOPACTION)2)) << "the scan has ended";
    }
  }
}

// The CPU time a thread has used, in nanoseconds; -1 when it cannot be read.
long long CpuNs(clockid_t a_clock) {
  struct timespec used;
  if (clock_gettime(a_clock, &used) != 0) return -1;
  return (long long)used.tv_sec * 1000000000LL + used.tv_nsec;
}

// The scan end waits for a scan thread that the device holds; a second end
// meanwhile (the GUI's beside the host's) sleeps on the end's lock instead
// of spinning for as long as the first one waits.
TEST_F(ScanThread, ASecondScanEndSleepsWhileTheFirstWaitsForAHeldThread) {
  Open("simduplex");
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4, true);
  SendConfiguration();
  ASSERT_NE(nullptr, m_feeder->pfnHold);
  m_feeder->pfnScanBatch(2, m_images.c_str());
  m_feeder->pfnHold("getoutput");
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (m_feeder->pfnHeld() == 0 && std::chrono::steady_clock::now() < patience) COsTime::Sleep(1);
  ASSERT_EQ(1, m_feeder->pfnHeld()) << "the scan thread never asked the device for an image";

  std::atomic<bool> firstDone{false}, secondDone{false}, secondCalling{false};
  clockid_t secondClock;
  std::thread first([&] {
    m_dev->ScanEnd();
    firstDone = true;
  });
  // The first end has taken the thread once the scan no longer runs.
  while (m_impl->ScanIsScanning() && std::chrono::steady_clock::now() < patience) COsTime::Sleep(1);
  std::thread second([&] {
    pthread_getcpuclockid(pthread_self(), &secondClock);
    secondCalling = true;
    m_dev->ScanEnd();
    secondDone = true;
  });
  // A thread asleep on a lock uses no CPU time at all, however long it is
  // watched; one that spins on the lock uses some in every stretch it is
  // given the processor.  The second end counts as asleep once its CPU time
  // stood still over a hundred looks, 2 ms apart, while the first still
  // waits: an end that spins for as long as the first waits never does.
  while (!secondCalling && std::chrono::steady_clock::now() < patience) COsTime::Sleep(1);
  const int kStillLooks = 100;
  int still = 0;
  long long last = -1;
  while (still < kStillLooks && !secondDone && std::chrono::steady_clock::now() < patience) {
    const long long used = CpuNs(secondClock);
    still = used >= 0 && used == last ? still + 1 : 0;
    last = used;
    COsTime::Sleep(2);
  }
  EXPECT_EQ(kStillLooks, still) << "the second scan end kept using the CPU while the first waited for the scan thread";
  EXPECT_FALSE(firstDone) << "the first end did not wait for the held scan thread";
  m_feeder->pfnRelease();
  first.join();
  second.join();
  EXPECT_FALSE(m_impl->ScanIsScanning());
}

}  // namespace
