// The device-manager link reached from two threads at once: the library
// stand-in calls its connection-change and PnP callbacks from its own
// thread while the host thread sends tasks whose replies store into the
// database.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db/db_cdatabase.h"
#include "tests/dev/test_dev_link_support.h"

namespace {

class DeviceLinkThread : public devtest::DeviceLinkTest {};

const int kRounds = 100;

TEST_F(DeviceLinkThread, LibraryCallbacksOnItsThreadWhileTheHostSendsTasks) {
  Install("simsimplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  ASSERT_EQ(DEV_STS_SUCCESS, Begin());
  testsupport::DeviceLibrary& feeder = Library("simsimplex");
  feeder.pfnCallback("connectionchange", "<deviceonline>false</deviceonline><wire>ether</wire>", kRounds);
  feeder.pfnCallback("pnpchange", "<pnp>x</pnp>", kRounds);
  feeder.pfnCallback("connectionchange", "<deviceonline>true</deviceonline><wire>usb</wire>", kRounds);
  int answered = 0;
  for (int i = 0; i < kRounds; i++) {
    if (m_link->GetOcpButton(DB_FIRMWARE_ADF) == DEV_STS_SUCCESS) answered++;
    if (m_link->GetConfig(DB_FIRMWARE_ADF, DB_ID_DEVICEONLINE) == DEV_STS_SUCCESS) answered++;
    m_link->GetDeviceStatus();
  }
  ASSERT_EQ(0, feeder.pfnWaitDelivered(60000)) << "the callbacks were not all delivered";
  EXPECT_EQ(2 * kRounds, answered);
  EXPECT_EQ(2, m_link->GetDeviceStatus()) << "the last report said online";
  EXPECT_EQ(2, m_database->GetCurrentLongFromId(DB_ID_DEVICEONLINE));
  EXPECT_EQ("usb", devtest::Wire(m_database.get(), DB_FIRMWARE_ADF));
  EXPECT_GE(feeder.pfnTaskCount(), 2 * kRounds);
}

// Every task asks whether the model's flatbed is served by the feeder;
// the answer is kept between tasks, so the configuration changing under
// tasks sent from other threads must still be seen by the next task.
TEST_F(DeviceLinkThread, TasksSentFromTwoThreadsWhileAThirdChangesTheFlatbedRoute) {
  Install("simsimplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  std::atomic<int> failed(0);
  std::vector<std::thread> senders;
  for (int t = 0; t < 2; t++)
    senders.emplace_back([&] {
      for (int i = 0; i < kRounds; i++)
        if (m_link->GetOcpButton(DB_FIRMWARE_ADF) != DEV_STS_SUCCESS) failed++;
    });
  for (int i = 0; i < kRounds; i++) {
    m_database->ConfigAdd("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
    m_database->ConfigDelete("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
  }
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(0, failed.load()) << "the feeder's own tasks go to the feeder whatever the route";
  // Without the key the flatbed's task finds no flatbed library; with it
  // the feeder serves it, however often the route was asked before.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(DEV_STS_FAIL, m_link->GetOcpButton(DB_FIRMWARE_FLATBED)) << i;
    m_database->ConfigAdd("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
    EXPECT_EQ(DEV_STS_SUCCESS, m_link->GetOcpButton(DB_FIRMWARE_FLATBED)) << i;
    m_database->ConfigDelete("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
  }
}

// The lock and release tasks around every host task: hosts on two threads
// locking and releasing at once must each send the whole text, each task
// under an id of its own.
TEST_F(DeviceLinkThread, LocksAndReleasesFromTwoThreadsReachTheLibraryWhole) {
  Install("simduplex", false);
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  testsupport::DeviceLibrary& feeder = Library("simduplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Begin());
  m_link->SetAllowResourceLock(true);
  auto expected = [](const std::string& a_command) {
    const std::string body = "'>\n\t<" + a_command + ">\n\t</" + a_command + ">\n</task>\n";
    const std::string zeros(20, '0');
    const size_t length = 13 + 20 + 6 + 20 + 9 + 20 + body.size();
    char bytes[32];
    snprintf(bytes, sizeof bytes, "%020zu", length);
    return "<task bytes='" + std::string(bytes) + "' id='" + zeros + "' reply='" + zeros + body;
  };
  const std::string lock = expected("resourcelock"), release = expected("resourceunlock");
  const size_t before = feeder.Tasks().size();
  std::atomic<int> failed(0);
  std::vector<std::thread> hosts;
  for (int t = 0; t < 2; t++)
    hosts.emplace_back([&] {
      for (int i = 0; i < kRounds; i++) {
        if (m_link->ResourceLock() != DEV_STS_SUCCESS) failed++;
        m_link->ResourceUnlock();
      }
    });
  for (std::thread& host : hosts) host.join();
  EXPECT_EQ(0, failed.load());
  const std::vector<std::string> tasks = feeder.Tasks();
  ASSERT_EQ(before + 4 * kRounds, tasks.size());
  std::set<std::string> ids;
  int locks = 0, releases = 0;
  for (size_t i = before; i < tasks.size(); i++) {
    std::string task = tasks[i];
    ASSERT_GT(task.size(), 59u) << task;
    ids.insert(task.substr(39, 20));
    task.replace(39, 20, std::string(20, '0'));
    if (task == lock)
      locks++;
    else if (task == release)
      releases++;
    else
      ADD_FAILURE() << "sent: " << tasks[i];
  }
  EXPECT_EQ(2 * kRounds, locks);
  EXPECT_EQ(2 * kRounds, releases);
  EXPECT_EQ(4u * kRounds, ids.size()) << "every task has an id of its own";
}

}  // namespace
