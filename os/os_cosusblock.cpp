/*
 * Acquires a scanner by exchanging tagged lock requests and replies with it. Run repeats Pass
 * until the exchange is done or has failed; a pass connects the network lock pipes if needed,
 * sends the request, reads the answer and lets OnReply accept it, retry or give up. An accepted
 * reply can also name the data pipes' ports, and these pipes are connected when this exchange
 * connected the lock-in pipe. The steps share the state record with its sockets, ports, lock count
 * and ping lock file. Failures drop one lock reference, which Run itself does not count.
 */
#include "os/os_cosusblock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cossocket.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// A scanner whose wake count never reaches its bound is asked this often at
// most.
const int kWakingPasses = 60;

unsigned Tag(unsigned a_u32Tag) { return (unsigned)OsUsbCfgLong(OS_CFGSECTION_MAIN, a_u32Tag); }

// The echo switch, read once per process: the configuration tag, or the
// environment when set.  Lock exchanges of several devices may read it
// first at the same time.
std::atomic<int> s_iEcho{-1};

int EchoSwitch() {
  // -1 means not read yet, so any value from 0 up is final and returned at once.
  int echo = s_iEcho.load();
  if (echo >= 0) return echo;
  int tag = (int)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETCONNECTECHO);
  const char* env = getenv("VSQ_NETCONNECTECHO");
  // A non-empty environment variable wins over the tag, and text that is no number reads as 0.
  // Negative values become 0 because they would look like the unread state.
  echo = env && *env ? (int)strtol(env, nullptr, 10) : tag;
  if (echo < 0) echo = 0;
  int unset = -1;
  // Only the first thread's value is stored. The others load that value instead of returning their
  // own, so all exchanges agree on whether to echo.
  s_iEcho.compare_exchange_strong(unset, echo);
  return s_iEcho.load();
}

// The reply's elements are read as they stand (no CDATA is unwrapped), a
// number from at most 31 characters.
void Element(const char* a_szReply, const char* a_szName, char* a_szOut, unsigned long a_size) {
  OsUsbElement(a_szReply, a_szName, a_szOut, a_size, false);
}

unsigned long Number(const char* a_szReply, const char* a_szName, int a_iBase) {
  return OsUsbElementNumber(a_szReply, a_szName, a_iBase, 32);
}

}  // namespace

// One row per data pipe a lock reply can announce: where its port is found, which socket it uses,
// and its time-outs and log names.
struct OsUsbDataPipe {
  // Name of the element in the reply's inquiry report that carries the port.
  const char* szElement;
  // Index of the announced port in au32Port, and the value kept in the connection order.
  unsigned pipe;
  // Index of the socket, the time-out and the open description's entry. It is separate from the
  // pipe because two rows, interrupt and bulkinterrupt, share slot 6.
  unsigned slot;
  unsigned tagTimeout;
  // When set, the read time-out announced by the scanner may lengthen the configured one.
  bool raised;
  unsigned tagConnect;
  unsigned tagEcho;
  const char* szName;
  const char* szShared;  // name when its port equals the partner's
  // Used only with a shared name; 0 in the rows without one.
  unsigned partner;
  const char* szLabel;
  const char* szEcho;
};

namespace {

// The row order is not the connection order, which OnSuccess takes from the reply. Only the bulkin
// and mgrin rows have a shared name, with partners 2 and 11.
const OsUsbDataPipe kDataPipes[] = {
    {"control", OS_USBPIPE_CONTROL, 3, OS_CFGTAG_FORCE_NETTIMEOUTLOCKINREAD, false, OS_CFGTAG_FORCE_NETTIMEOUTLOCKINCONNECT,
     OS_CFGTAG_FORCE_NETTIMEOUTLOCKINCONNECTECHO, "UsbPipeControl", nullptr, 0, "Control", "control"},
    {"bulkin", OS_USBPIPE_BULKIN, 1, OS_CFGTAG_FORCE_NETTIMEOUTBULKINREAD, true, OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECT,
     OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECTECHO, "UsbPipeBulkIn", "UsbPipeBulkInOut", 2, "BulkIn", "bulkin"},
    {"bulkout", OS_USBPIPE_BULKOUT, 2, OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTWRITE, false,
     OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTCONNECTECHO, "UsbPipeBulkOut", nullptr,
     0, "BulkOut", "bulkout"},
    {"imagefront", OS_USBPIPE_IMAGEFRONT, 4, OS_CFGTAG_FORCE_NETTIMEOUTBULKINREAD, true,
     OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECTECHO, "UsbPipeImageFront", nullptr,
     0, "ImageFront", "imagefront"},
    {"imagerear", OS_USBPIPE_IMAGEREAR, 5, OS_CFGTAG_FORCE_NETTIMEOUTBULKINREAD, true,
     OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECTECHO, "UsbPipeImageRear", nullptr,
     0, "ImageRear", "imagerear"},
    {"interrupt", OS_USBPIPE_INTERRUPT, 6, OS_CFGTAG_FORCE_NETTIMEOUTBULKINREAD, true,
     OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECTECHO, "UsbPipeInterrupt", nullptr,
     0, "Interrupt", "interrupt"},
    {"bulkinterrupt", OS_USBPIPE_BULKINTERRUPT, 6, OS_CFGTAG_FORCE_NETTIMEOUTBULKINREAD, true,
     OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECTECHO, "UsbPipeInterrupt", nullptr,
     0, "BulkInterrupt", "interrupt"},
    {"mgrin", OS_USBPIPE_MGRIN, 10, OS_CFGTAG_FORCE_NETTIMEOUTMGRINREAD, true, OS_CFGTAG_FORCE_NETTIMEOUTMGRINCONNECT,
     OS_CFGTAG_FORCE_NETTIMEOUTMGRINCONNECTECHO, "UsbPipeMgrIn", "UsbPipeMgrInOut", 11, "MgrIn", "mgrin"},
    {"mgrout", OS_USBPIPE_MGROUT, 11, OS_CFGTAG_FORCE_NETTIMEOUTMGROUTWRITE, false,
     OS_CFGTAG_FORCE_NETTIMEOUTMGROUTCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTMGROUTCONNECTECHO, "UsbPipeMgrOut", nullptr, 0,
     "MgrOut", "mgrout"},
    {"bulkoutinterrupt", OS_USBPIPE_BULKOUTINTERRUPT, 12, OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTINTERRUPTWRITE, false,
     OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTINTERRUPTCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTINTERRUPTCONNECTECHO,
     "UsbPipeBulkOutInterrupt", nullptr, 0, "BulkOutInterrupt", "bulkoutinterrupt"},
};

// Null when the pipe has no row; ConnectDataPipes skips such entries.
const OsUsbDataPipe* DataPipeOf(unsigned a_pipe) {
  for (const OsUsbDataPipe& d : kDataPipes)
    if (d.pipe == a_pipe) return &d;
  return nullptr;
}

}  // namespace

// Back to the unread state, so the next exchange reads the environment and the tag again.
void OsUsbForgetEchoSwitch() { s_iEcho = -1; }

// The busy and offline budgets allow two retries each and are not refilled between passes. The
// vendor and product pointers may be null; OnReply fills those that are given.
OsUsbLockExchange::OsUsbLockExchange(COsUsbImpl* a_pimpl, bool a_blReconnect, unsigned short* a_pu16Vid,
                                     unsigned short* a_pu16Pid)
    : m_pimpl(a_pimpl),
      m_pst(a_pimpl->State()),
      m_blReconnect(a_blReconnect),
      m_blConnected(false),
      m_pu16Vid(a_pu16Vid),
      m_pu16Pid(a_pu16Pid),
      m_iBusy(2),
      m_iOffline(2),
      m_iWaking(0),
      m_szToken() {}

EOSSTS OsUsbLockExchange::Run() {
  // Settles the echo switch before the first pipe is connected.
  EchoSwitch();
  // The retry budgets bound this loop: at most 2 busy, 2 offline and 60 waking retries, so no more
  // than 65 passes.
  for (;;) {
    EOSSTS sts = OS_STS_SUCCESS;
    Next next = Pass(&sts);
    if (next == Next::kDone) return sts;
    if (next == Next::kFail) return sts;
  }
}

// Drops the reference this acquisition counted and releases everything.
int OsUsbLockExchange::Drop() {
  // The count is unsigned, so it is not lowered below 0, where it would wrap. The remaining count
  // is returned for the log.
  if (m_pst->u32LockCount) --m_pst->u32LockCount;
  return (int)m_pst->u32LockCount;
}

EOSSTS OsUsbLockExchange::Release(EOSSTS a_sts) {
  // The forced unlock comes first, then the ping lock. The status passes through unchanged so that
  // callers can return it in one step.
  m_pimpl->DeviceUnlock(true, true);
  OsUsbPingUnlock(m_pst);
  return a_sts;
}

EOSSTS OsUsbLockExchange::Fail(EOSSTS a_sts, const char* a_szWhat) {
  // The reference is dropped before the unlock, so the log shows the count that remains.
  int ref = Drop();
  OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: %s...(ref=%d)...%d", a_szWhat, ref, (int)a_sts);
  return Release(a_sts);
}

const char* OsUsbLockExchange::LockPath() const { return m_pst->osusbxfer.szLockPath; }

void OsUsbLockExchange::Retry() {
  // Freeing the sockets makes the next pass connect the lock pipes anew. The ping lock is released
  // before the sleep so that it is not held while waiting; LockPipes takes it again.
  m_pimpl->FreeSockets();
  OsUsbPingUnlock(m_pst);
  COsTime::Sleep(1000);
}

EOSSTS OsUsbPingLock(OsUsbState* a_pst) {
  COsFile* ping = a_pst->posfileThirdLock;
  // With no ping file object there is nothing to lock, and the exchange goes on as if it held the
  // lock.
  if (!ping) return OS_STS_SUCCESS;
  if (!ping->IsOpen()) {
    char path[512];
    OsUsbServiceFolder(path, sizeof path, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, "ping");
    COsFile::Create(path);
    // The room left excludes the terminator, so a long folder name cuts the suffix short and does
    // not overrun the buffer.
    strncat(path, "/lock", sizeof(path) - strlen(path) - 1);
    EOSSTS sts = ping->Open(path, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE);
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: device lock deviceLock failed to open Lock file...<%s> %d",
            path, (int)sts);
      // A lock file that cannot be opened turns the ping lock off for this state record: with the
      // pointer cleared, later locks succeed at once and unlocks do nothing.
      delete ping;
      a_pst->posfileThirdLock = nullptr;
      return OS_STS_SUCCESS;
    }
  }
  // Locks the range given by 0 and 1; the unlock must name the same range. The wait is ten times
  // the tag's value, and any failure to get the lock is reported as busy.
  EOSSTS sts = ping->LockOpenFile(0, 1, (int)Tag(OS_CFGTAG_FORCE_NETPINGLOCKTIMEOUT) * 10, "devicelock.ping", true);
  if (sts == OS_STS_SUCCESS) return sts;
  OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: ping failed, we're changing this to a busy...%d", (int)sts);
  return OS_STS_BUSY;
}

void OsUsbPingUnlock(OsUsbState* a_pst) {
  // May be called without holding the lock, as Release does on failures that come before it was
  // taken; a missing or closed file is skipped.
  if (a_pst->posfileThirdLock && a_pst->posfileThirdLock->IsOpen()) a_pst->posfileThirdLock->UnlockOpenFile(0, 1);
}

// The echo token goes out with its terminator and must come back as sent;
// the answer is read into a terminated 32-byte buffer, never compared past
// it.
EOSSTS OsUsbLockExchange::Echo(unsigned a_pipe, unsigned a_tagEcho, const char* a_szPipeName) {
  unsigned timeout = Tag(a_tagEcho);
  // The test is skipped when the switch is off or when this pipe's echo time-out is 0.
  if (!EchoSwitch() || !timeout) return OS_STS_SUCCESS;
  // ConnectPipe must have stored the socket in this slot first.
  COsSocket* psocket = static_cast<COsSocket*>(m_pst->posusbinfo->aposocket[a_pipe]);
  char answer[32] = {};
  unsigned long count = 0;
  EOSSTS sts = psocket->Write(m_szToken, (unsigned long)strlen(m_szToken) + 1, &count, timeout, 0, false);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: write echo failed: %s, we're changing this to a busy...%d",
          a_szPipeName, (int)sts);
    return OS_STS_BUSY;
  }
  // Exactly the token comes back: the scanner may send its first frame
  // right behind it, which must stay in the stream.
  unsigned long expected = (unsigned long)strlen(m_szToken) + 1, got = 0;
  // A read may return only part of the token, so each one asks for just the rest. Token "123456"
  // needs 7 bytes with its terminator; if 4 arrive, the next read asks for 3. The token is a
  // 64-bit number in decimal, at most 20 digits, so it fits the buffer.
  while (sts == OS_STS_SUCCESS && got < expected) {
    sts = psocket->Read(answer + got, expected - got, &count, timeout, 0, nullptr, nullptr, false);
    got += count;
  }
  answer[sizeof(answer) - 1] = 0;
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: read echo failed: %s, we're changing this to a busy...%d",
          a_szPipeName, (int)sts);
    return OS_STS_BUSY;
  }
  if (strcmp(answer, m_szToken) != 0) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: echo compare failed(%s,%s): %s, we're changing this to a busy...",
          answer, m_szToken, a_szPipeName);
    return OS_STS_BUSY;
  }
  return OS_STS_SUCCESS;
}

// A pipe's socket, connected to the scanner: 0, 4 when it does not
// connect, 1 when the socket cannot be made (*a_pblNoSocket) or the scanner
// asks for TLS, which is refused since the connection would carry it in the
// clear.
EOSSTS OsUsbLockExchange::ConnectPipe(unsigned a_pipe, unsigned a_port, unsigned a_slot, const char* a_szName,
                                      unsigned a_tagConnect, int a_iTries, bool* a_pblNoSocket) {
  *a_pblNoSocket = false;
  OsUsbInfo* info = m_pst->posusbinfo;
  OsUsbFind* find = &info->osusbfind;
  if (find->eossockettls == OS_SOCKETTLS_ON) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: the scanner asks for TLS, which this system cannot give...");
    return OS_STS_FAIL;
  }
  // The port text stays in the open description, where the log lines and the shared-name checks
  // read it later.
  char* portText = m_pst->osusbopen.apipe[a_slot].socketport;
  snprintf(portText, sizeof(m_pst->osusbopen.apipe[a_slot].socketport), "%u", a_port);
  COsSocket* psocket = new (std::nothrow) COsSocket();
  if (!psocket) {
    *a_pblNoSocket = true;
    return OS_STS_FAIL;
  }
  // Stored before the connection is tried, so a socket that fails to connect is still found and
  // released with the others.
  info->aposocket[a_pipe] = psocket;
  // The DNS name is preferred; the IPv4 address serves only when that name is empty.
  const char* host = find->szIpDns[0] ? find->szIpDns : find->szIpv4;
  EOSSTS sts = OS_STS_FAIL;
  for (int attempt = 0; attempt < a_iTries; ++attempt) {
    sts = psocket->Connect(host, portText, a_szName, 0, true, (int)Tag(a_tagConnect), true, false, find->eossockettls);
    // Only OS_STS_FAIL and OS_STS_DIED are worth another attempt. Success or any other status ends
    // the loop.
    if (sts == OS_STS_SUCCESS || (sts != OS_STS_FAIL && sts != OS_STS_DIED)) break;
    // A caller with a single try is not delayed.
    if (a_iTries > 1) COsTime::Sleep(1000);
  }
  // All connection failures become busy, while the refusals above return OS_STS_FAIL; LockPipe
  // tells the two apart in its log.
  return sts == OS_STS_SUCCESS ? OS_STS_SUCCESS : OS_STS_BUSY;
}

// One lock pipe: connected, then its echo test.
EOSSTS OsUsbLockExchange::LockPipe(const LockPipeTarget& a_t) {
  // Logged before ConnectPipe overwrites the port text, so the line shows the old port and the new
  // one.
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceLock: %s: port %s -> %d", a_t.szLabel,
           m_pst->osusbopen.apipe[a_t.slot].socketport, (int)a_t.port);
  m_pimpl->SetTimeout((EOSUSBPIPE)a_t.pipe, Tag(a_t.tagTimeout));
  bool noSocket = false;
  EOSSTS sts = ConnectPipe(a_t.pipe, a_t.port, a_t.slot, a_t.szSocket, a_t.tagConnect, a_t.iTries, &noSocket);
  if (noSocket) OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: OsMemNew failed...");
  if (sts == OS_STS_BUSY)
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: Connect failed: %s, we're changing this to a busy...",
          a_t.szEcho);
  // Nothing is cleaned up here; Pass frees the sockets and drops the reference for all lock-pipe
  // failures.
  if (sts != OS_STS_SUCCESS) return sts;
  return Echo(a_t.pipe, a_t.tagEcho, a_t.szEcho);
}

EOSSTS OsUsbLockExchange::LockPipes() {
  OsUsbXferState* x = &m_pst->osusbxfer;
  // The ping lock is taken before any connection and stays held when this method returns.
  // OnSuccess, Retry or Release gives it back.
  EOSSTS sts = OsUsbPingLock(m_pst);
  if (sts != OS_STS_SUCCESS) return sts;
  // Finds the open description's entry for a pipe; entry 0 stands in when none matches.
  auto slotOf = [&](unsigned a_pipe) {
    for (unsigned i = 0; i < OS_USBPIPE_PIPELAST + 1; ++i)
      if (m_pst->osusbopen.apipe[i].eosusbpipe == a_pipe) return i;
    return 0u;
  };
  unsigned slotIn = slotOf(OS_USBPIPE_LOCKIN), slotOut = slotOf(OS_USBPIPE_LOCKOUT);
  // A port of 0 means the pipe is not used. The lock-out pipe gets three connection tries, the
  // lock-in pipe one.
  if (x->u32LockPortOut) {
    sts = LockPipe({OS_USBPIPE_LOCKOUT, x->u32LockPortOut, slotOut, "LockOut", "UsbPipeLockOut", "lockout",
                    OS_CFGTAG_FORCE_NETTIMEOUTLOCKOUTWRITE, OS_CFGTAG_FORCE_NETTIMEOUTLOCKOUTCONNECT,
                    OS_CFGTAG_FORCE_NETTIMEOUTLOCKOUTCONNECTECHO, 3});
    if (sts != OS_STS_SUCCESS) return sts;
  }
  if (x->u32LockPortIn) {
    char inText[16];
    snprintf(inText, sizeof(inText), "%u", x->u32LockPortIn);
    // Compares against the text ConnectPipe has just stored for lock-out. If both ports are 9000,
    // the socket is named "UsbPipeLockInOut".
    bool shared = !strcmp(inText, m_pst->osusbopen.apipe[slotOut].socketport);
    sts = LockPipe({OS_USBPIPE_LOCKIN, x->u32LockPortIn, slotIn, "LockIn", shared ? "UsbPipeLockInOut" : "UsbPipeLockIn",
                    "lockin", OS_CFGTAG_FORCE_NETTIMEOUTLOCKINREAD, OS_CFGTAG_FORCE_NETTIMEOUTLOCKINCONNECT,
                    OS_CFGTAG_FORCE_NETTIMEOUTLOCKINCONNECTECHO, 1});
    if (sts != OS_STS_SUCCESS) return sts;
    // Tells OnSuccess that the data pipes have to be connected as well. It stays false when
    // existing sockets are reused or the device is on USB.
    m_blConnected = true;
  }
  return OS_STS_SUCCESS;
}

OsUsbLockExchange::Next OsUsbLockExchange::Pass(EOSSTS* a_psts) {
  OsUsbXferState* x = &m_pst->osusbxfer;
  OsUsbInfo* info = m_pst->posusbinfo;
  bool net = OsUsbIsNetworkWire(info->osusbfind.eosusbwire);
  // Each pass has a new token, taken from the performance counter, so an echo left from an earlier
  // pass does not match.
  snprintf(m_szToken, sizeof(m_szToken), "%llu", (unsigned long long)OsTimeGetPerformanceTick());
  // USB devices go straight to the request. A network device connects when asked to reconnect or
  // when it has no lock-in socket, which is the state Retry leaves behind.
  if (net && (m_blReconnect || !info->aposocket[OS_USBPIPE_LOCKIN])) {
    EOSSTS sts = LockPipes();
    if (sts != OS_STS_SUCCESS) {
      // The sockets opened so far are freed before the reference is dropped and the locks are
      // released.
      m_pimpl->FreeSockets();
      int ref = Drop();
      OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: failed to lock the scanner...(ref=%d)...%s %d", ref,
            LockPath(), (int)sts);
      *a_psts = Release(sts);
      return Next::kFail;
    }
  }
  // The inquiry form is used until a reply has delivered the port report. OnSuccess then deletes
  // it, and later locks send the plain request.
  COsXmlTask* request = m_pst->posxmltaskLockInquiry ? m_pst->posxmltaskLockInquiry : m_pst->posxmltaskLock;
  if (!request) {
    *a_psts = Fail(OS_STS_FAIL, "no lock request");
    return Next::kFail;
  }
  // Each request has its own id, retries included.
  request->SetId((int)++x->u32TaskCounter);
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> %s", request->GetTaskBuffer());
  unsigned char* text = reinterpret_cast<unsigned char*>(request->GetTaskBuffer());
  size_t moved = 0;
  EOSSTS sts = OsUsbLockIo(m_pimpl, net, OS_USBIOCTL_LOCKOUT, text, request->Size(), &moved, true);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: failed to lock the scanner...%s", LockPath());
    *a_psts = Fail(sts, "failed to lock the scanner");
    return Next::kFail;
  }
  char reply[1024] = {};
  // One byte less than the buffer is read. The zero fill therefore leaves a terminator, and the
  // reply can be searched as text.
  sts = OsUsbLockIo(m_pimpl, net, OS_USBIOCTL_LOCKIN, reinterpret_cast<unsigned char*>(reply), sizeof(reply) - 1,
                    &moved, true);
  if (sts != OS_STS_SUCCESS) {
    // Busy and connection errors may come from a sleeping scanner and get two retries over the
    // whole exchange. Any other error fails at once.
    if ((sts == OS_STS_BUSY || sts == OS_STS_CONNECTION) && m_iOffline > 0) {
      OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: offline (we might be waking up)...(%d > 0)", m_iOffline);
      --m_iOffline;
      Retry();
      return Next::kAgain;
    }
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: failed to lock the scanner...%d %d %s", (int)sts, m_iOffline,
          LockPath());
    *a_psts = Fail(sts, "failed to lock the scanner");
    return Next::kFail;
  }
  reply[sizeof(reply) - 1] = 0;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> %s", reply);
  return OnReply(reply, a_psts);
}

OsUsbLockExchange::Next OsUsbLockExchange::OnReply(const char* a_szReply, EOSSTS* a_psts) {
  OsUsbFind* find = &m_pst->posusbinfo->osusbfind;
  if (strstr(a_szReply, "<vid>")) {
    unsigned vid = (unsigned)Number(a_szReply, "vid", 16), pid = (unsigned)Number(a_szReply, "pid", 16);
    // The ids reach the caller before they are checked, so they are filled in even when the
    // mismatch below fails the lock.
    if (m_pu16Vid) *m_pu16Vid = (unsigned short)vid;
    if (m_pu16Pid) *m_pu16Pid = (unsigned short)pid;
    // A recorded id of 0 matches anything. With 0x1234 recorded, a reply of 1234 passes, as the
    // text is read as hexadecimal. The product id is compared by its low 16 bits.
    if ((find->lVid && (unsigned)find->lVid != vid) || (find->lPid && (unsigned)find->lPid != (pid & 0xFFFF))) {
      OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: VID/PID mismatch: vid=0x%04x/0x%04x pid=0x%04x/0x%04x", vid,
            (unsigned)find->lVid, pid, (unsigned)find->lPid);
      *a_psts = Fail(OS_STS_CONNECTION, "VID/PID mismatch");
      return Next::kFail;
    }
  }
  char status[32];
  Element(a_szReply, "status", status, sizeof(status));
  if (!strcmp(status, "success")) {
    *a_psts = OnSuccess(a_szReply);
    // A failed OnSuccess has already dropped the reference and released the locks, so Fail must
    // not run here: it would drop a second one.
    return *a_psts == OS_STS_SUCCESS ? Next::kDone : Next::kFail;
  }
  if (!strcmp(status, "waking")) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> COsUsbImpl::DeviceLock: failed to lock the scanner...<%s>", a_szReply);
    char count[16], max[16];
    Element(a_szReply, "wakingcount", count, sizeof(count));
    Element(a_szReply, "wakingmax", max, sizeof(max));
    OSLOGDBG(OS_LOG_INFO, "usb>>> COsUsbImpl::DeviceLock: waking...<%s> <%s>", count, max);
    // Gives up when the scanner's count is 3 past its own maximum, for example 13 when the maximum
    // is 10, or on the 61st waking reply if that count never gets there.
    if (strtol(count, nullptr, 10) >= strtol(max, nullptr, 10) + 3 || ++m_iWaking > kWakingPasses) {
      OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: timeout waiting for scanner to wake...<%s> <%s>", count, max);
      *a_psts = Fail(OS_STS_BUSY, "ResourceLock: waking");
      return Next::kFail;
    }
    Retry();
    return Next::kAgain;
  }
  OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: failed to lock the scanner...<%s>", a_szReply);
  if (!strcmp(status, "busy")) {
    // The budget starts at 2, so the third busy reply ends the exchange.
    if (m_iBusy > 0) {
      OSLOGDBG(OS_LOG_INFO, "usb>>> COsUsbImpl::DeviceLock: busy...(%d > 0)", m_iBusy);
      --m_iBusy;
      Retry();
      return Next::kAgain;
    }
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: scanner reports busy...%s", LockPath());
    *a_psts = Fail(OS_STS_BUSY, "scanner reports busy");
    return Next::kFail;
  }
  if (!strcmp(status, "notowner")) {
    // 16: another owner holds the scanner.
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: scanner reports notowner...%s", LockPath());
    *a_psts = Fail((EOSSTS)16, "scanner reports notowner");
    return Next::kFail;
  }
  OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: unrecognized error...<%s>", status);
  *a_psts = Fail(OS_STS_BUSY, "unrecognized error");
  return Next::kFail;
}

EOSSTS OsUsbLockExchange::OnSuccess(const char* a_szReply) {
  OsUsbXferState* x = &m_pst->osusbxfer;
  // The lock id is kept from each successful reply, with or without a port report.
  x->u32LockId = (uint32_t)Number(a_szReply, "lockid", 10);
  // Without a report, the ports and the order from an earlier reply stay in force.
  const char* report = strstr(a_szReply, "<reportinquiry>");
  if (report) {
    // The data pipes connect in the order their tags appear in the reply.
    struct Found {
      const char* at;
      unsigned pipe;
    } found[OS_USBPIPE_PIPELAST];
    int count = 0;
    for (const OsUsbDataPipe& d : kDataPipes) {
      unsigned port = (unsigned)Number(report, d.szElement, 10);
      // Ports of 0 are stored too, which clears one left from an earlier report. Only pipes with a
      // port enter the list.
      x->au32Port[d.pipe] = port;
      char open[40];
      snprintf(open, sizeof(open), "<%s>", d.szElement);
      if (port) found[count++] = {strstr(report, open), d.pipe};
    }
    // An insertion sort by position in the reply. If <bulkout> stands before <bulkin>, the table
    // yields bulkin first and one swap restores the reply's order.
    for (int i = 1; i < count; ++i)
      for (int j = i; j > 0 && found[j].at < found[j - 1].at; --j) std::swap(found[j], found[j - 1]);
    // The zeros behind the last entry mark the end of the list for ConnectDataPipes.
    memset(m_pst->aeosusbpipeOrder, 0, sizeof(m_pst->aeosusbpipeOrder));
    for (int i = 0; i < count && i < 13; ++i) m_pst->aeosusbpipeOrder[i] = found[i].pipe;
    // Converted to milliseconds: a reply of 30 is stored as 30000.
    x->u32ReadTimeoutMs = (uint32_t)Number(report, "readtimeout", 10) * 1000;
    delete m_pst->posxmltaskLockInquiry;
    m_pst->posxmltaskLockInquiry = nullptr;
  }
  // Connections made by an earlier exchange are left alone.
  if (m_blConnected) {
    EOSSTS sts = ConnectDataPipes();
    if (sts != OS_STS_SUCCESS) return sts;
  }
  // The ping lock is held until the data pipes are connected. The error return above needs no
  // unlock, as Release has done it.
  OsUsbPingUnlock(m_pst);
  return OS_STS_SUCCESS;
}

// The interrupt slot takes the interrupt port, then the bulk-interrupt
// port when there is one; each choice is logged with its label.
unsigned OsUsbLockExchange::DataPort(const OsUsbDataPipe& a_d) {
  OsUsbXferState* x = &m_pst->osusbxfer;
  if (a_d.slot != OS_USBPIPE_INTERRUPT) {
    LogPort(a_d.szLabel, a_d.slot, x->au32Port[a_d.pipe]);
    return x->au32Port[a_d.pipe];
  }
  unsigned port = 0;
  // The later pipe wins: with interrupt on 5001 and bulkinterrupt on 5002, the result is 5002,
  // whichever of the two rows asked. A pipe without a port is neither logged nor chosen.
  for (unsigned pipe : {(unsigned)OS_USBPIPE_INTERRUPT, (unsigned)OS_USBPIPE_BULKINTERRUPT}) {
    if (!x->au32Port[pipe]) continue;
    port = x->au32Port[pipe];
    LogPort(DataPipeOf(pipe)->szLabel, a_d.slot, port);
  }
  return port;
}

void OsUsbLockExchange::LogPort(const char* a_szLabel, unsigned a_slot, unsigned a_port) {
  // Must run before ConnectPipe, which replaces the port text printed here as the old value.
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceLock: %s: port %s -> %d", a_szLabel,
           m_pst->osusbopen.apipe[a_slot].socketport, (int)a_port);
}

// One data pipe: connected, then its echo test; a failure ends the
// acquisition as busy.
EOSSTS OsUsbLockExchange::ConnectDataPipe(const OsUsbDataPipe& a_d) {
  OsUsbXferState* x = &m_pst->osusbxfer;
  unsigned port = DataPort(a_d);
  unsigned timeout = Tag(a_d.tagTimeout);
  // The scanner's time-out can only lengthen the wait: 10000 configured and 30000 announced gives
  // 30000, while 5000 announced keeps 10000.
  if (a_d.raised && x->u32ReadTimeoutMs > timeout) timeout = x->u32ReadTimeoutMs;
  m_pimpl->SetTimeout((EOSUSBPIPE)a_d.slot, timeout);
  const char* name = a_d.szName;
  char text[16];
  snprintf(text, sizeof(text), "%u", port);
  // The shared name needs a partner with an announced port and the same port text in the open
  // description at this moment. It changes only the name given to the socket.
  if (a_d.szShared && x->au32Port[a_d.partner] && !strcmp(text, m_pst->osusbopen.apipe[a_d.partner].socketport))
    name = a_d.szShared;
  bool noSocket = false;
  EOSSTS sts = ConnectPipe(a_d.slot, port, a_d.slot, name, a_d.tagConnect, 1, &noSocket);
  // The echo runs only once the connection stands, so a failure here with a successful status
  // means the echo failed. The log branches below rely on that.
  if (sts == OS_STS_SUCCESS && Echo(a_d.slot, a_d.tagEcho, a_d.szEcho) == OS_STS_SUCCESS) return OS_STS_SUCCESS;
  int ref = Drop();
  if (noSocket)
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: OsMemNew failed...(ref=%d)...%d", ref, (int)OS_STS_BUSY);
  else if (sts != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: Connect failed: %s...(ref=%d)...%d (changing to busy)",
          a_d.szEcho, ref, (int)sts);
  else if (a_d.pipe == OS_USBPIPE_CONTROL)
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: socket echo test failed: control...(ref=%d)...", ref);
  else
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: socket echo test failed: %s...(ref=%d)", a_d.szEcho, ref);
  // The caller sees busy whatever the cause; the log keeps the difference. Reference and locks are
  // settled here, so callers just pass the status up.
  return Release(OS_STS_BUSY);
}

EOSSTS OsUsbLockExchange::ConnectDataPipes() {
  bool interruptDone = false;
  // Follows the order of the reply and stops at the first zero entry or after 13.
  for (int i = 0; i < 13 && m_pst->aeosusbpipeOrder[i]; ++i) {
    const OsUsbDataPipe* d = DataPipeOf(m_pst->aeosusbpipeOrder[i]);
    // Skips entries without a table row or without a port.
    if (!d || !m_pst->osusbxfer.au32Port[d->pipe]) continue;
    // Both interrupt entries name the one interrupt socket.
    bool interrupt = d->slot == OS_USBPIPE_INTERRUPT;
    // A second connection would replace the socket just stored in that slot. DataPort has already
    // chosen between the two ports, so one pass is enough.
    if (interrupt && interruptDone) continue;
    EOSSTS sts = ConnectDataPipe(*d);
    // ConnectDataPipe has already released everything, so the remaining pipes are not tried.
    if (sts != OS_STS_SUCCESS) return sts;
    interruptDone = interruptDone || interrupt;
  }
  return OS_STS_SUCCESS;
}
