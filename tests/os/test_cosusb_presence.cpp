// A network device's presence: losing and regaining it through the
// connection change and the pnp-list watch, over the network scanner
// stand-in.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "tests/os/test_cosusbio_support.h"

namespace {

using testsupport::CountOf;

// Shared between a test and Note: Register puts its address in the callback table, Note appends
// the events it gets, and the test compares the list once the connection calls have returned.
// stsInCallback starts as a failure, so a success there proves that Note made its own call.
struct Events {
  std::mutex mutex;
  std::vector<unsigned> seen;
  COsUsbImpl* pimpl = nullptr;
  bool blTransferInCallback = false;
  EOSSTS stsInCallback = OS_STS_FAIL;
};

// A callback that, on the device's return, itself transfers: it runs after
// the connection spin word is released, so this cannot deadlock.
EOSSTS Note(void* a_pv) {
  auto* record = static_cast<OsUsbCallback*>(a_pv);
  auto* events = static_cast<Events*>(record->pvArgument);
  {
    std::lock_guard<std::mutex> guard(events->mutex);
    events->seen.push_back(record->u32Event);
  }
  // Event 2 is the loss and 1 the return, as the expected lists show. The nested call leads to
  // Note again with 1, which does not pass this condition, so the nesting ends there. The guard
  // above must be gone by now, because one thread cannot lock a std::mutex twice.
  if (record->u32Event == 2 && events->blTransferInCallback)
    events->stsInCallback = events->pimpl->OsUsbSetConnection(OS_USBCONNECTION_CONNECTED, false, false, false);
  return OS_STS_SUCCESS;
}

class NetPresence : public DeviceIoTest {
 protected:
  // Fills the device row of the callback table directly. The tests call it before OpenNet, and
  // their expected lists hold no event for the opening itself.
  void Register(Events* a_pevents) {
    a_pevents->pimpl = m_pimpl;
    m_pst->apfnCallback[kOsUsbDeviceCallbackRow][OS_USBCALLBACK_CONNECTIONCHANGED] = Note;
    m_pst->apvCallbackArgument[kOsUsbDeviceCallbackRow][OS_USBCALLBACK_CONNECTIONCHANGED] = a_pevents;
  }
};

TEST_F(NetPresence, LostAndRegainedTheDeviceIsReconnectedAndLeftUnlocked) {
  Events events;
  Register(&events);
  ASSERT_EQ(OS_STS_SUCCESS, OpenNet({"--vid", "0x1234", "--pid", "0xab"})) << LogText();
  EXPECT_EQ(1u, m_pimpl->IsDeviceLocked());
  size_t requests = CountOf(Record(), "resourcelock");
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, false, false, false));
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, (int)OsUsbConnection(m_pinfo));
  EXPECT_EQ(0u, m_pimpl->IsDeviceLocked());
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->OsUsbSetConnection(OS_USBCONNECTION_CONNECTED, false, false, false))
      << LogText();
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pinfo));
  EXPECT_EQ(0u, m_pimpl->IsDeviceLocked()) << "the device code locks it again itself";
  // If opening made n lock requests, the record must hold 2n now: the reconnection repeats them,
  // although the lock count stays 0.
  EXPECT_EQ(2 * requests, CountOf(Record(), "resourcelock")) << "the reconnection locked it again" << Record();
  EXPECT_EQ((std::vector<unsigned>{2, 1}), events.seen);
}

TEST_F(NetPresence, ACallbackMayReconnectFromInsideTheChange) {
  Events events;
  events.blTransferInCallback = true;
  Register(&events);
  ASSERT_EQ(OS_STS_SUCCESS, OpenNet({}));
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, false, false, false));
  EXPECT_EQ(OS_STS_SUCCESS, events.stsInCallback) << LogText();
  // The outer call asked for the loss, but the nested one has the last word, so the device ends
  // connected.
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pinfo));
  EXPECT_EQ((std::vector<unsigned>{2, 1}), events.seen);
}

TEST_F(NetPresence, APnpListThatNoLongerShowsTheDeviceDisconnectsIt) {
  Events events;
  Register(&events);
  ASSERT_EQ(OS_STS_SUCCESS, OpenNet({}));
  // A null list shows no device, so it must count as a loss.
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->MonitorPnpList(nullptr));
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, (int)OsUsbConnection(m_pinfo));
  EXPECT_EQ(0u, m_pimpl->IsDeviceLocked());
  EXPECT_EQ((std::vector<unsigned>{2}), events.seen);
}

}  // namespace
