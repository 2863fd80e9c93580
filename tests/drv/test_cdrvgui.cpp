// The GUI bridge without a GUI manager: the interface lock is recursive per
// thread and serialises threads; every other action answers 49 except the
// no-GUI query.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "drv/drv_cdrvgui.h"
#include "tests/support/platform_test.h"

namespace {

class GuiTest : public testsupport::PlatformTest {
 protected:
  GuiTest() : PlatformTest({"gui", "gui.log", 0, nullptr, true, false}) {}
  EOSSTS Lock() { return m_gui.Action(DRV_GUIACTION_INTERFACELOCK, &m_lock); }
  EOSSTS Unlock() { return m_gui.Action(DRV_GUIACTION_INTERFACEUNLOCK, &m_unlock); }

  CDrvGui m_gui{nullptr, nullptr, nullptr};
  CDrvGuiInterfaceLock m_lock{{DRV_GUIACTION_INTERFACELOCK}, "test"};
  CDrvGuiInterfaceUnlock m_unlock{{DRV_GUIACTION_INTERFACEUNLOCK}, "test"};
};

TEST_F(GuiTest, EveryActionButTheLockAndTheNoGuiQueryHasNoManager) {
  for (int action = DRV_GUIACTION_AUTOCOLORLEARN; action <= DRV_GUIACTION_UPDATEVALUES; ++action) {
    if (action == DRV_GUIACTION_INTERFACELOCK || action == DRV_GUIACTION_INTERFACEUNLOCK) continue;
    CDrvGuiBase record{(EDRVGUIACTION)action};
    const EOSSTS expected = action == DRV_GUIACTION_NOGUI ? OS_STS_SUCCESS : DRV_GUI_STS_NOGUIMANAGER;
    EXPECT_EQ(expected, m_gui.Action((EDRVGUIACTION)action, &record)) << action;
  }
}

TEST_F(GuiTest, TheLockIsRecursiveAndOnlyItsHolderReleasesIt) {
  ASSERT_EQ(OS_STS_SUCCESS, Lock());
  ASSERT_EQ(OS_STS_SUCCESS, Lock());
  EOSSTS foreign = OS_STS_SUCCESS;
  std::thread([&] { foreign = Unlock(); }).join();
  EXPECT_EQ(OS_STS_FAIL, foreign);
  EXPECT_EQ(OS_STS_SUCCESS, Unlock());
  EXPECT_EQ(OS_STS_SUCCESS, Unlock());
  EXPECT_EQ(OS_STS_FAIL, Unlock());
}

// Host tasks and GUI commands take the lock from their own threads: inside
// it, each thread is alone.
TEST_F(GuiTest, InterfaceLockThreadsTakeTurns) {
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        Lock();
        Lock();
        if (++inside > 1) overlapped = true;
        ++counter;
        --inside;
        Unlock();
        Unlock();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(800, counter);
}

}  // namespace
