// Transfer sizing per wire, pipe time-outs, the session flags device code
// sets, the lock count, callback registration and the operations that do
// nothing on this platform.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "os/os_cosmonitor.h"
#include "os/os_cossocket.h"
#include "os/os_cosusbimpl.h"
#include "tests/os/test_cosusb_support.h"

namespace {

// Works on a COsUsbImpl with no opened device: Device attaches a hand-filled device record to its
// state and Pipes fills the pipe table, after which the tests call the sizing, time-out and
// callback methods and look at the state directly.
class Sizing : public DeviceAccessTest {
 protected:
  // A body with a current device of the given wire and version.
  void Device(EOSUSBWIRE a_eosusbwire, unsigned int a_u32Version) {
    // This also wipes the socket pointers, so sockets stored in the record must go through
    // FreeSockets before Device is called again, or they leak.
    memset(&m_device, 0, sizeof m_device);
    m_device.osusbfind.eosusbwire = a_eosusbwire;
    m_device.osusbfind.eosusbversion = (EOSUSBVERSION)a_u32Version;
    m_body.State()->posusbinfo = &m_device;
  }
  // Marks the first a_iCount entries as used with the values 1 to a_iCount and leaves the rest 0.
  // For 5 the table starts 1, 2, 3, 4, 5, 0. The count must not exceed the length of the table;
  // the tests go up to 14.
  void Pipes(int a_iCount) {
    OsUsbOpen& open = m_body.State()->osusbopen;
    memset(open.apipe, 0, sizeof open.apipe);
    for (int i = 0; i < a_iCount; ++i) open.apipe[i].eosusbpipe = (uint32_t)(i + 1);
  }

  COsUsbImpl m_body;
  OsUsbInfo m_device;
};

// Two procedures, so that a test can tell by address which registration a table entry came from.
EOSSTS Procedure(void*) { return OS_STS_SUCCESS; }
EOSSTS Other(void*) { return OS_STS_FAIL; }

// With the setting at "0" the device decides: versions 0x100 and 0x101 give 0x40000, version 0x200
// gives 0x200000 with 6 or 14 pipes but 0x400000 with 5, and 0x300 gives 0x400000. Any other
// setting here replaces that result and may be written in hex or decimal: "65536" gives 0x10000.
TEST_F(Sizing, UsbChunkFollowsTheDeviceAndItsPipes) {
  struct Case {
    unsigned int u32Version;
    int iPipes;
    const char* szForced;
    size_t expected;
  } cases[] = {
      {0x101, 6, "0", 0x40000},     {0x100, 0, "0", 0x40000},   {0x200, 6, "0", 0x200000},
      {0x200, 14, "0", 0x200000},   {0x200, 5, "0", 0x400000},  {0x300, 0, "0", 0x400000},
      {0x101, 6, "0x10000", 0x10000}, {0x200, 6, "65536", 0x10000},
  };
  for (const Case& c : cases) {
    Cfg(OS_CFGTAG_FORCE_MAXCHUNKUSB, c.szForced);
    Device(OS_USBWIRE_USB, c.u32Version);
    Pipes(c.iPipes);
    EXPECT_EQ(c.expected, m_body.CalculateMaxChunkSize(OS_USBWIRE_USB, false))
        << std::hex << c.u32Version << " " << c.iPipes << " " << c.szForced;
  }
  // The cached size stays until asked for anew.
  Device(OS_USBWIRE_USB, 0x101);
  // The last case of the loop left 0x10000 stored, and true as second argument returns it. The
  // call with false below calculates again and gets 0x40000 for version 0x101.
  EXPECT_EQ(0x10000u, m_body.CalculateMaxChunkSize(OS_USBWIRE_USB, true));
  Cfg(OS_CFGTAG_FORCE_MAXCHUNKUSB, "0");
  EXPECT_EQ(0x40000u, m_body.CalculateMaxChunkSize(OS_USBWIRE_USB, false));
}

TEST_F(Sizing, OtherWires) {
  Device(OS_USBWIRE_ETHER, 0);
  // Bit 31 is a flag and not part of the size: 0x80010000 without it is 0x10000.
  Cfg(OS_CFGTAG_FORCE_MAXCHUNKSOCKET, "0x80010000");
  EXPECT_EQ(0x10000u, m_body.CalculateMaxChunkSize(OS_USBWIRE_ETHER, false)) << "bit 31: used as it is";
  Cfg(OS_CFGTAG_FORCE_MAXCHUNKSOCKET, "0");
  EXPECT_EQ(0x100000u, m_body.CalculateMaxChunkSize(OS_USBWIRE_WIFI, false)) << "no socket to fit";
  EXPECT_EQ(0x200000u, m_body.CalculateMaxChunkSize(OS_USBPIPE_1394, false));
  Cfg(OS_CFGTAG_FORCE_MAXCHUNK1394, "4096");
  EXPECT_EQ(4096u, m_body.CalculateMaxChunkSize(OS_USBPIPE_1394, false));
  // An unknown wire answers 0 but must not overwrite the 4096 stored by the call before, which the
  // last check reads back.
  EXPECT_EQ(0u, m_body.CalculateMaxChunkSize((EOSUSBWIRE)3, false));
  EXPECT_TRUE(Logged("unrecognized eosusbwire...3"));
  EXPECT_EQ(4096u, m_body.CalculateMaxChunkSize(OS_USBPIPE_1394, true)) << "an unknown wire keeps the stored size";
}

TEST_F(Sizing, NetworkChunkFitsTheSocketsReceiveBuffer) {
  Device(OS_USBWIRE_ETHER, 0);
  COsSocket* socket = new COsSocket();
  ASSERT_EQ(OS_STS_SUCCESS, socket->Create("127.0.0.1", "0", OS_SOCKETTYPE_TCP, "chunk"));
  // The device record owns the socket from here on; FreeSockets at the end deletes it and clears
  // the slot.
  m_device.aposocket[OS_USBPIPE_BULKIN] = socket;
  // Far more than the kernel gives a socket: the chunk shrinks to what the
  // socket reports.
  Cfg(OS_CFGTAG_FORCE_MAXCHUNKSOCKET, "0x40000000");
  size_t chunk = m_body.CalculateMaxChunkSize(OS_USBWIRE_ETHER, false);
  int send = 0, receive = 0;
  ASSERT_EQ(OS_STS_SUCCESS, socket->GetBufferSizes(&send, &receive));
  EXPECT_LT(chunk, 0x40000000u);
  // The chunk is exactly the receive size the socket reports after the call, not the size asked
  // for.
  EXPECT_EQ((size_t)receive, chunk);
  // Bit 31 leaves the socket alone.
  Cfg(OS_CFGTAG_FORCE_MAXCHUNKSOCKET, "0x80001000");
  // Without bit 31 the setting is 0x1000, used directly. The comparison below shows that the
  // receive buffer kept the size it had before this call.
  EXPECT_EQ(0x1000u, m_body.CalculateMaxChunkSize(OS_USBWIRE_ETHER, false));
  int after = 0;
  socket->GetBufferSizes(&send, &after);
  EXPECT_EQ(receive, after);
  m_body.FreeSockets();
  EXPECT_EQ(nullptr, m_device.aposocket[OS_USBPIPE_BULKIN]);
}

// Covers both branches of FreeSockets. For the USB device the pipe flag survives, and that same 1
// is then seen cleared for the network device.
TEST_F(Sizing, FreeSocketsClosesTheLockOrderBackwardsThenTheRest) {
  Device(OS_USBWIRE_USB, 0x200);
  OsUsbState* st = m_body.State();
  st->au8NetState[0] = st->au8NetState[1] = 1;
  st->au8PipeFlags[3] = 1;
  m_body.FreeSockets();
  EXPECT_EQ(0, st->au8NetState[0] + st->au8NetState[1]);
  EXPECT_EQ(1, st->au8PipeFlags[3]) << "a USB device only has its network state cleared";

  Device(OS_USBWIRE_WIFI, 0);
  COsSocket* sockets[13] = {};
  // The second array keeps the addresses, because FreeSockets sets the device's own slots to null.
  // They are printed later but not followed, since the objects are gone by then.
  for (unsigned int pipe : {1u, 2u, 8u, 9u}) m_device.aposocket[pipe] = sockets[pipe] = new COsSocket();
  st->aeosusbpipeOrder[0] = OS_USBPIPE_LOCKOUT;
  st->aeosusbpipeOrder[1] = OS_USBPIPE_LOCKIN;
  // Emptied so that an earlier line about an object at the same address cannot be taken for one of
  // these deletions.
  testsupport::WriteFileText(m_logPath, "");
  m_body.FreeSockets();
  for (void* socket : m_device.aposocket) EXPECT_EQ(nullptr, socket);
  EXPECT_EQ(0, st->au8PipeFlags[3]);
  std::string log = LogText();
  std::vector<size_t> at;
  // The lock order was filled with LOCKOUT, then LOCKIN. Backwards that gives pipe 8, then 9, and
  // the remaining sockets 1 and 2 follow in rising order. The position of each deletion line in
  // the log proves the sequence.
  for (unsigned int pipe : {8u, 9u, 1u, 2u}) {
    char line[64];
    snprintf(line, sizeof line, "addr:%p delete-object", (void*)sockets[pipe]);
    at.push_back(log.find(line));
    EXPECT_NE(std::string::npos, at.back()) << pipe;
  }
  for (size_t i = 1; i < at.size(); ++i) EXPECT_LT(at[i - 1], at[i]) << "last locked first, then by pipe";
}

TEST_F(Sizing, TimeoutsArePerPipeAndBounded) {
  EXPECT_EQ(0, m_body.SetTimeout(OS_USBPIPE_BULKIN, 5000));
  EXPECT_TRUE(Logged("usb>>> COsUsbImpl::SetTimeout: must call init first..."));
  Device(OS_USBWIRE_USB, 0x200);
  // SetTimeout returns the previous value. The 0 here shows that the call made without a device
  // stored nothing; the next call gets the 5000 set by this one.
  EXPECT_EQ(0, m_body.SetTimeout(OS_USBPIPE_BULKIN, 5000));
  EXPECT_EQ(5000, m_body.SetTimeout(OS_USBPIPE_BULKIN, 7000));
  EXPECT_EQ(0, m_body.SetTimeout(OS_USBPIPE_BULKOUTINTERRUPT, 9));
  EXPECT_EQ(9u, m_body.State()->au32Timeout[12]);
  // Past the thirteen pipes nothing is written.
  uint8_t guard = m_body.State()->au8PipeFlags[0];
  // The table has indexes 0 to 12 and OS_USBPIPE_PIPELAST is 13, the first one past it. Both calls
  // must return 0 and leave the other state untouched.
  EXPECT_EQ(0, m_body.SetTimeout(OS_USBPIPE_PIPELAST, 1));
  EXPECT_EQ(0, m_body.SetTimeout((EOSUSBPIPE)1000, 1));
  EXPECT_TRUE(Logged("usb>>> COsUsbImpl::SetTimeout: no such pipe...13"));
  EXPECT_EQ(guard, m_body.State()->au8PipeFlags[0]);
  EXPECT_EQ(7000u, m_body.State()->au32Timeout[OS_USBPIPE_BULKIN]);
}

// The callback table is indexed by pipe, then by kind. An undefined pipe fills rows 1 to 12 and
// leaves 0 and 13 alone, while a named pipe changes its own row.
TEST_F(Sizing, CallbacksPerPipeOrForTheDevice) {
  OsUsbState* st = m_body.State();
  int argument = 0;
  EXPECT_EQ(OS_STS_SUCCESS, m_body.RegisterCallback(OS_USBPIPE_UNDEFINED, OS_USBCALLBACK_SIMULATION, Procedure,
                                                    &argument));
  for (int pipe = 1; pipe <= 12; ++pipe) {
    EXPECT_EQ(&Procedure, st->apfnCallback[pipe][5]) << pipe;
    EXPECT_EQ(&argument, st->apvCallbackArgument[pipe][5]) << pipe;
  }
  EXPECT_EQ(nullptr, st->apfnCallback[0][5]);
  EXPECT_EQ(nullptr, st->apfnCallback[13][5]);
  EXPECT_EQ(OS_STS_SUCCESS, m_body.RegisterCallback(OS_USBPIPE_IMAGEFRONT, OS_USBCALLBACK_SIMULATION, Other, nullptr));
  for (int pipe = 1; pipe <= 12; ++pipe) EXPECT_EQ(pipe == 4 ? &Other : &Procedure, st->apfnCallback[pipe][5]);
  EXPECT_EQ(OS_STS_SUCCESS,
            m_body.RegisterCallback(OS_USBPIPE_BULKIN, OS_USBCALLBACK_CONNECTIONCHANGED, Procedure, &argument));
  // A connection change concerns the whole device, so it lands in row 13 whichever pipe was named,
  // and row 1 stays empty.
  EXPECT_EQ(&Procedure, st->apfnCallback[13][2]);
  EXPECT_EQ(nullptr, st->apfnCallback[1][2]);
  for (unsigned int kind : {0u, 9u}) {
    EXPECT_EQ(OS_STS_FAIL, m_body.RegisterCallback(OS_USBPIPE_IMAGEFRONT, (EOSUSBCALLBACK)kind, Procedure, nullptr));
    EXPECT_TRUE(Logged("usb>>> unrecognized a_eosusbcallback..." + std::to_string(kind)));
  }
  // A null procedure clears.
  EXPECT_EQ(OS_STS_SUCCESS, m_body.RegisterCallback(OS_USBPIPE_IMAGEFRONT, OS_USBCALLBACK_SIMULATION, nullptr, nullptr));
  EXPECT_EQ(nullptr, st->apfnCallback[4][5]);
  // Pipe 4 has just lost its procedure, so the simulated transfer has nothing to call and must
  // fail.
  EXPECT_EQ(OS_STS_FAIL, m_body.DeviceIoSimulation(1, OS_USBPIPE_IMAGEFRONT, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                                   nullptr, nullptr))
      << "no callback for the pipe";
}

TEST_F(Sizing, ConnectionChangesReachTheMonitorOfAServiceListFacade) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "0");
  COsUsb usb(nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_CALLBACK, nullptr, "client", nullptr,
             nullptr, false, nullptr, 0, false);
  int argument = 0;
  EXPECT_EQ(OS_STS_SUCCESS, usb.RegisterCallback(OS_USBPIPE_UNDEFINED, OS_USBCALLBACK_CONNECTIONCHANGED, Procedure,
                                                 &argument));
  // A null device list means the scanner service's own lists.
  EXPECT_EQ(nullptr, usb.PnpGetChange());
  // Reads the start of the COsUsb object as its pointer to the COsUsbImpl. This holds only while
  // that pointer is the first thing in the object; a virtual function or a member placed before it
  // would break the test.
  COsUsbImpl* body = *reinterpret_cast<COsUsbImpl**>(&usb);
  EXPECT_EQ(&Procedure, body->State()->posmonitor->ConnectionCallback());
  EXPECT_EQ(&argument, body->State()->posmonitor->ConnectionArgument());
}

TEST_F(Sizing, FlagsLockCountAndNoOps) {
  EXPECT_EQ(0u, m_body.IsDeviceLocked());
  EXPECT_TRUE(Logged("ResourceUnlock: device IsDeviceLocked called with no device..."));
  Device(OS_USBWIRE_USB, 0x200);
  // Set by hand, as no lock is taken here; IsDeviceLocked returns the count itself, not merely 0
  // or 1.
  m_body.State()->u32LockCount = 2;
  EXPECT_EQ(2u, m_body.IsDeviceLocked());
  EXPECT_EQ(OS_STS_SUCCESS, m_body.SetDeviceConnection(OS_USBCONNECTION_DISCONNECTED));
  for (unsigned int value : {0u, 3u}) {
    EXPECT_EQ(OS_STS_FAIL, m_body.SetDeviceConnection((EOSUSBCONNECTION)value));
    EXPECT_TRUE(Logged("usb>>> unrecognized a_eosusbconnection..." + std::to_string(value)));
  }
  // Still the disconnected value from the accepted call: the rejected 0 and 3 changed nothing.
  EXPECT_EQ(2u, m_body.State()->eosusbconnection.load());
  m_body.SetSessionEndFlag();
  m_body.SetDisconnectWontUnlock(true);
  EXPECT_EQ(OS_STS_SUCCESS, m_body.DeviceIsReady());
  EXPECT_TRUE(m_body.State()->blSessionEnd);
  EXPECT_TRUE(m_body.State()->blDisconnectWontUnlock);
  EXPECT_TRUE(m_body.State()->blDeviceReady);
  // From here on the calls have no work to do on this platform; they must still return null or
  // success instead of an error.
  EXPECT_EQ(nullptr, m_body.PnpGetChange());
  EXPECT_EQ(OS_STS_SUCCESS, m_body.UsbResetAll(3));
  EXPECT_EQ(OS_STS_SUCCESS, m_body.RemoteControl(&m_device, OS_USBPIPE_INTERRUPT, OS_USBREMOTECONTROL_PAUSE));
  COsUsb::WaitForWia(nullptr);
}

// Device code sets the flags while the connection and interrupt threads
// read them.
TEST_F(Sizing, SessionFlagsThreadsSetAndRead) {
  Device(OS_USBWIRE_USB, 0x200);
  std::atomic<bool> go{false};
  std::thread reader([&] {
    while (!go) std::this_thread::yield();
    unsigned int seen = 0;
    // The sum merely gives the reads a use. What matters is that they run alongside the writes
    // below, so the fields must bear access from two threads at once.
    for (int i = 0; i < 20000; ++i)
      seen += m_body.State()->blSessionEnd + m_body.State()->blDeviceReady + m_body.State()->eosusbconnection +
              m_body.State()->blDisconnectWontUnlock + m_body.State()->u32LockCount;
    EXPECT_GE(seen, 0u);
  });
  go = true;
  for (int i = 0; i < 2000; ++i) {
    m_body.SetDeviceConnection(i % 2 ? OS_USBCONNECTION_CONNECTED : OS_USBCONNECTION_DISCONNECTED);
    m_body.SetDisconnectWontUnlock(i % 2);
  }
  m_body.SetSessionEndFlag();
  m_body.DeviceIsReady();
  // The reader uses go and the fixture by reference, so it has to end before the test returns.
  reader.join();
  EXPECT_TRUE(m_body.State()->blSessionEnd);
}

}  // namespace
