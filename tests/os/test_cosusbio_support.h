// An open device for transfer tests, set up the way the open leaves the
// body: a device record on the chosen wire, the lock file and lock requests
// of the construction, and either the OpenUSB stand-in or a running network
// scanner stand-in.
#ifndef TEST_COSUSBIO_SUPPORT_H
#define TEST_COSUSBIO_SUPPORT_H

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_copenusb.h"
#include "os/os_cosfile.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"
#include "os/os_cosxmltask.h"
#include "sim/netscanner/netscanner_launch.h"
#include "tests/os/test_cosusb_support.h"

class DeviceIoTest : public DeviceAccessTest {
 protected:
  // A session facade for no particular device, as device code makes one.
  static COsUsb* NewSessionFacade() {
    return new COsUsb(nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_NONE, nullptr, nullptr, nullptr,
                      nullptr, false, nullptr, 0, false);
  }

  template <typename T>
  static void Replace(T** a_pp, T* a_p) {
    OsMemDelete(*a_pp);
    *a_pp = a_p;
  }

  void SetUp() override {
    DeviceAccessTest::SetUp();
    Cfg(OS_CFGTAG_COMMONDIRECTORY, m_dir / "common");
    // The coded defaults of a loaded configuration, shortened where they
    // bound a wait.
    for (unsigned tag : {OS_CFGTAG_FORCE_NETTIMEOUTLOCKOUTCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTLOCKOUTCONNECTECHO,
                         OS_CFGTAG_FORCE_NETTIMEOUTLOCKINCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTLOCKINCONNECTECHO,
                         OS_CFGTAG_FORCE_NETTIMEOUTLOCKINREAD, OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECT,
                         OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECTECHO, OS_CFGTAG_FORCE_NETTIMEOUTBULKINREAD,
                         OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTCONNECTECHO})
      Cfg(tag, "5000");
    Cfg(OS_CFGTAG_FORCE_NETCONNECTECHO, "1");
    Cfg(OS_CFGTAG_FORCE_NETPINGLOCKTIMEOUT, "100");
    Cfg(OS_CFGTAG_FORCE_USBRESET, "1");
    m_pusb = NewSessionFacade();
    m_pimpl = m_pusb->Body();
    m_pst = m_pimpl->State();
    m_pinfo = static_cast<OsUsbInfo*>(calloc(1, sizeof(OsUsbInfo)));
    m_pst->posusbinfo = m_pinfo;
    for (auto& t : m_pst->au32Timeout) t = 120000;
    // The tests steer the lock through files and tasks of their own.
    Replace(&m_pst->posfileDeviceLock, new COsFile());
    Replace(&m_pst->posxmltaskLockInquiry, Request(true));
    Replace(&m_pst->posxmltaskLock, Request(false));
    Replace(&m_pst->posxmltaskThird, new COsXmlTask());
    m_pinfo->osusbfind.lVid = 0x1234;
    m_pinfo->osusbfind.lPid = 0x00AB;
    strcpy(m_pinfo->osusbfind.szSerialNumber, "AB12");
  }

  void TearDown() override {
    delete m_pusb;
    free(m_pinfo);
    StopScanner();
    DeviceAccessTest::TearDown();
  }

  static COsXmlTask* Request(bool a_blInquiry) {
    COsXmlTask* task = new COsXmlTask();
    task->StartTask(0, 0, nullptr);
    task->StartCommand("resourcelock", 1);
    task->AddArgument("userid", "tester");
    if (a_blInquiry) task->AddArgument("getinquiry", "true");
    task->AddArgument("pcid", "pc1");
    task->FinalizeCommand("resourcelock");
    task->FinalizeTask();
    return task;
  }

  // --- the network scanner stand-in ---------------------------------------

  // Starts the scanner with the given arguments and reads its ports.
  void StartScanner(std::vector<std::string> a_args) {
    m_record = m_dir / "record.txt";
    testsupport::WriteFileText(m_record, "");
    a_args.insert(a_args.begin(), {"--record", m_record});
    ASSERT_TRUE(m_scanner.Start(std::string(DRV_SOURCE_DIR) + "/sim/netscanner/netscanner.py", a_args))
        << m_scanner.Ports();
  }

  int Port(const std::string& a_name) const { return m_scanner.Port(a_name); }

  void StopScanner() { m_scanner.Stop(); }

  std::string Record() const { return testsupport::ReadFileText(m_record); }

  // A network device described as the device list gives it, with the pipes
  // of its open description.
  void NetDevice() {
    OsUsbFind& find = m_pinfo->osusbfind;
    find.eosusbwire = OS_USBWIRE_ETHER;
    strcpy(find.szIpv4, "127.0.0.1");
    snprintf(find.szLockPortIn, sizeof(find.szLockPortIn), "%d", Port("lockin"));
    snprintf(find.szLockPortOut, sizeof(find.szLockPortOut), "%d", Port("lockout"));
    memset(&m_open, 0, sizeof(m_open));
    m_open.pvHandle = &find;
    unsigned pipes[] = {OS_USBPIPE_LOCKIN, OS_USBPIPE_LOCKOUT, OS_USBPIPE_BULKIN, OS_USBPIPE_BULKOUT};
    for (unsigned i = 0; i < 4; ++i) m_open.apipe[i].eosusbpipe = pipes[i];
  }

  EOSSTS OpenNet(const std::vector<std::string>& a_args) {
    StartScanner(a_args);
    NetDevice();
    return m_pimpl->OpenSocketAndDeviceLock(&m_open, true, false);
  }

  // --- the OpenUSB stand-in ------------------------------------------------

  std::string BuiltOpenUsb() const {
    std::string lib = DRV_LIBRARY_PATH;
    return lib.substr(0, lib.rfind('/')) + "/sim/openusb/libopenusb.so";
  }

  // Loads the stand-in with a device whose bulk chunk is a_u32Chunk and the
  // given transfer script; false (with the reason in m_skip) when it cannot
  // be had here.
  bool OpenUsb(uint32_t a_u32Chunk, const std::string& a_script) {
    if (geteuid() != 0) {
      m_skip = "installing the OpenUSB stand-in in /usr/local/lib needs root";
      return false;
    }
    std::string output;
    int rc = testsupport::RunProgram({"bash", std::string(DRV_SOURCE_DIR) + "/tools/install-openusb.sh",
                                      BuiltOpenUsb()}, &output);
    if (rc == 3) {
      m_skip = "a libopenusb.so that is not the stand-in is installed";
      return false;
    }
    EXPECT_EQ(0, rc) << output;
    std::string devices = m_dir / "devices.txt";
    testsupport::WriteFileText(devices, "device 1234 00ab\nserial AB12\nxfer 4096 " + std::to_string(a_u32Chunk) +
                                            " 64 0\ninterface 0 0\n" + a_script);
    setenv("OPENUSB_SIM_DEVICES", devices.c_str(), 1);
    m_pst->popenusb = new COpenUsb();
    unsetenv("OPENUSB_SIM_DEVICES");
    m_pfnBytes = reinterpret_cast<uint64_t (*)(uint8_t)>(dlsym(m_pst->popenusb->pvLibrary, "openusb_sim_bytes"));
    m_pfnCount = reinterpret_cast<uint32_t (*)(uint8_t)>(dlsym(m_pst->popenusb->pvLibrary, "openusb_sim_transfers"));
    if (!m_pfnBytes || !m_pfnCount) {
      m_skip = "another build's OpenUSB stand-in without transfers is installed";
      return false;
    }
    OsUsbFind& find = m_pinfo->osusbfind;
    find.eosusbwire = OS_USBWIRE_USB;
    find.eosusbconnection = OS_USBCONNECTION_CONNECTED;
    m_pinfo->u32MaxBulkXfer = a_u32Chunk;
    m_pinfo->u32MaxCtrlXfer = 4096;
    m_pinfo->u64DeviceHandle = 0x100;
    OsUsbOpen& open = m_pst->osusbopen;
    open.apipe[OS_USBPIPE_BULKIN] = {OS_USBPIPE_BULKIN, 0x01, {}, 0, {}};
    open.apipe[OS_USBPIPE_BULKOUT] = {OS_USBPIPE_BULKOUT, 0x02, {}, 0, {}};
    open.apipe[OS_USBPIPE_IMAGEFRONT] = {OS_USBPIPE_IMAGEFRONT, 0x03, {}, 0, {}};
    open.apipe[OS_USBPIPE_INTERRUPT] = {OS_USBPIPE_INTERRUPT, 0x04, {}, OS_USBPIPEFLAGS_PAUSE, {}};
    m_pst->u32Open = 1;
    return true;
  }

  COsUsb* m_pusb = nullptr;
  COsUsbImpl* m_pimpl = nullptr;
  OsUsbState* m_pst = nullptr;
  OsUsbInfo* m_pinfo = nullptr;
  OsUsbOpen m_open = {};
  NetScannerProcess m_scanner;
  std::string m_record;
  std::string m_skip;
  uint64_t (*m_pfnBytes)(uint8_t) = nullptr;
  uint32_t (*m_pfnCount)(uint8_t) = nullptr;
};

#endif
