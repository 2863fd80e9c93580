// The endpoint's operations: each tests its body and hands the work to the
// transport its type names.
#include "os/os_cossocket.h"

#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosringbuffer.h"
#include "os/os_cossocketimpl.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"

// Forwards each public call on an endpoint to one heap-allocated body that holds all its state.
// Create or Connect stores the channel's type in that body, and the later calls read it to choose
// between TCP, shared memory and message queues, so one of the two has to come first. A server
// then goes through Listen and Accept and passes the texts from GetAddress to its peer, whose
// Connect takes type and paths from them. Read and Write check the type's direction before moving
// data. HTTP requests share the body but don't depend on the type.
void OsSocketOsServicesStart() {}
void OsSocketCleanupStatic() {}
bool OsSocketInitializeStatic() { return true; }

namespace {

// LocalAddress spells these two texts out again as the address it hands to a peer. Connect
// compares the whole address with them, so a change here has to be made there too, or clients
// would treat the marker as a TCP host.
const char kSharedMemoryMarker[] = "@SHAREDMEMORY";
const char kMessageQueueMarker[] = "@MESSAGEQUEUE";

// Which types serve reads, writes and accepts.
bool Reads(EOSSOCKETTYPE a_e) {
  return a_e == OS_SOCKETTYPE_TCP || a_e == OS_SOCKETTYPE_SHAREDMEMORY_READONLY || a_e == OS_SOCKETTYPE_SHAREDMEMORY ||
         a_e == OS_SOCKETTYPE_MESSAGEQUEUE_READONLY || a_e == OS_SOCKETTYPE_MESSAGEQUEUE;
}
bool Writes(EOSSOCKETTYPE a_e) {
  return a_e == OS_SOCKETTYPE_TCP || a_e == OS_SOCKETTYPE_SHAREDMEMORY_WRITEONLY || a_e == OS_SOCKETTYPE_SHAREDMEMORY ||
         a_e == OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY || a_e == OS_SOCKETTYPE_MESSAGEQUEUE;
}
// A range test that relies on the enum's order: the six local types are the values 3 to 8 without
// a gap. A new type placed between them would count as local.
bool IsLocal(EOSSOCKETTYPE a_e) { return a_e >= OS_SOCKETTYPE_SHAREDMEMORY_READONLY && a_e <= OS_SOCKETTYPE_MESSAGEQUEUE; }

}  // namespace

COsSocketImpl::COsSocketImpl() {
  for (int i = 0; i < OS_SOCKET_SLOTS; ++i) {
    // Empty slots hold -1 because 0 can be a valid descriptor.
    m_aiQueue[i] = -1;
    m_ablQueueCancel[i] = false;
  }
}

COsSocketImpl::~COsSocketImpl() = default;

COsSocket::COsSocket() : m_possocketimpl(OsMemNew(COsSocketImpl)) {}

COsSocket::~COsSocket() {
  // Without a body there is nothing to release, and Close would only log an error.
  if (!m_possocketimpl) return;
  // Set ahead of Close so that HttpRequest answers OS_STS_CANCELLED from here on instead of
  // loading libcurl again into a body about to be deleted.
  m_possocketimpl->m_blDestroying = true;
  Close(false);
  OsMemDelete(m_possocketimpl);
}

// Takes variable arguments so that void methods can pass no return value at all.
#define SOCKET_BODY_OR(...) OS_BODY_OR_RETURN(m_possocketimpl, OS_LOG_ERROR, "m_possocketimpl is null...", __VA_ARGS__)

// The port text is required for every type. For the local transports "0" counts as not given,
// which makes MakePaths generate the object names.
EOSSTS COsSocket::Create(const char* a_szAddress, const char* a_szPort, EOSSOCKETTYPE a_eType, const char* a_szName) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  if (!a_szPort) {
    OSLOG(OS_LOG_ERROR, "a_szPort is null...");
    return OS_STS_FAIL;
  }
  COsSocketImpl* s = m_possocketimpl;
  // Stored before the dispatch because IsShm, IsMq and MakePaths work from the stored type, not
  // from the argument.
  s->m_eType = a_eType;
  EOSSTS sts = OS_STS_FAIL;
  if (a_eType == OS_SOCKETTYPE_TCP)
    sts = s->TcpCreate(a_szAddress, a_szPort);
  else if (s->IsShm())
    sts = s->ShmCreate(a_szAddress, a_szPort, a_szName);
  else if (s->IsMq())
    sts = s->MqCreate(a_szAddress, a_szPort, a_szName);
  else
    OSLOG(OS_LOG_PROGRAM, "Unsupported...%d", (int)a_eType);
  // A transport may have failed halfway, so whatever it had already opened is released here.
  if (sts != OS_STS_SUCCESS) Close(false);
  return sts;
}

EOSSTS COsSocket::Listen(int a_iBacklog) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  if (IsLocal(m_possocketimpl->m_eType)) return OS_STS_SUCCESS;
  return m_possocketimpl->TcpListen(a_iBacklog);
}

EOSSTS COsSocket::Accept(unsigned long a_u32TimeoutMs, COsThread* a_posthread, COsSync*) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  // Message queues have no accept step, so the call succeeds at once and the timeout plays no
  // part.
  if (s->IsMq()) return OS_STS_SUCCESS;
  if (s->IsShm()) return s->ShmAccept(a_u32TimeoutMs, a_posthread);
  if (s->m_eType == OS_SOCKETTYPE_TCP || s->m_eType == OS_SOCKETTYPE_NONE) return s->TcpAccept(a_u32TimeoutMs);
  OSLOG(OS_LOG_PROGRAM, "Unsupported...%d", (int)s->m_eType);
  return OS_STS_FAIL;
}

EOSSTS COsSocket::Connect(const char* a_szAddress, const char* a_szPort, const char* a_szName,
                          unsigned long long a_u64Pid, bool a_blFlag, int a_iNumber, bool a_blLogError, bool,
                          EOSSOCKETTLS a_eTls) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  OSLOGDBG(OS_LOG_INFO, "sock>>> <%s> <%s> <%s> %llu %d %d %d", a_szName ? a_szName : "",
           a_szAddress ? a_szAddress : "", a_szPort ? a_szPort : "", a_u64Pid, (int)a_blFlag, a_iNumber, (int)a_eTls);
  EOSSTS sts;
  if (a_szAddress && !strcmp(a_szAddress, kSharedMemoryMarker)) {
    // TypeFromPort has to run first, as it sets the type and paths. A one-way port whose file name
    // starts with 'r' is read by the server, so this client becomes type 4, write-only; "r1;w1"
    // gives type 5, with the client writing r1 and reading w1.
    sts = s->TypeFromPort(kSharedMemoryMarker, a_szPort, OS_SOCKETTYPE_SHAREDMEMORY_READONLY,
                          OS_SOCKETTYPE_SHAREDMEMORY);
    if (sts == OS_STS_SUCCESS) sts = s->ShmConnect(a_szPort, a_u64Pid);
  } else if (a_szAddress && !strcmp(a_szAddress, kMessageQueueMarker)) {
    sts = s->TypeFromPort(kMessageQueueMarker, a_szPort, OS_SOCKETTYPE_MESSAGEQUEUE_READONLY,
                          OS_SOCKETTYPE_MESSAGEQUEUE);
    if (sts == OS_STS_SUCCESS) sts = s->MqConnect(a_szPort);
  } else {
    s->m_eType = OS_SOCKETTYPE_TCP;
    // Returns directly, so the Close below covers only the two local transports.
    return s->TcpConnect(a_szAddress, a_szPort, a_blLogError);
  }
  if (sts != OS_STS_SUCCESS) Close(false);
  return sts;
}

EOSSTS COsSocket::Read(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                       unsigned long a_u32TimeoutMs, unsigned long, COsThread*, COsSync*, bool a_blQuiet) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  if (a_pu32Count) *a_pu32Count = 0;
  unsigned long ignored = 0;
  // The transports get a usable count pointer even when the caller passes null.
  unsigned long* count = a_pu32Count ? a_pu32Count : &ignored;
  if (!Reads(s->m_eType)) {
    OSLOG(OS_LOG_PROGRAM, "Unsupported...%d", (int)s->m_eType);
    return OS_STS_FAIL;
  }
  if (s->m_eType == OS_SOCKETTYPE_TCP) return s->TcpRead(a_pvBuffer, a_u32Size, count, a_u32TimeoutMs, a_blQuiet);
  if (s->IsShm()) return s->ShmRead(a_pvBuffer, a_u32Size, count, a_u32TimeoutMs);
  // Reads has let through only five types; with TCP and shared memory handled, a message queue is
  // what remains.
  return s->MqRead(a_pvBuffer, a_u32Size, count, a_u32TimeoutMs);
}

EOSSTS COsSocket::ReadString(char* a_szBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                             unsigned long a_u32TimeoutMs, unsigned long a_u32Number) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  if (s->m_eType == OS_SOCKETTYPE_TCP && s->m_iConnFd < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> readstring: must open a socket first...");
    return OS_STS_BAD_ARGUMENT;
  }
  // WriteString sends no terminator, so the zeros supply it: 5 bytes read into a buffer of 16 are
  // followed by 11 zeros.
  if (a_szBuffer && a_u32Size) memset(a_szBuffer, 0, a_u32Size);
  EOSSTS sts = Read(a_szBuffer, a_u32Size, a_pu32Count, a_u32TimeoutMs, a_u32Number, nullptr, nullptr, false);
  // Callers of the local transports see a timeout as status 12, while TCP callers still get
  // OS_STS_TIMEOUT.
  if (sts == OS_STS_TIMEOUT && IsLocal(s->m_eType)) return (EOSSTS)12;
  return sts;
}

EOSSTS COsSocket::Write(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                        unsigned long a_u32TimeoutMs, unsigned long, bool a_blLog) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  if (a_pu32Count) *a_pu32Count = 0;
  unsigned long ignored = 0;
  unsigned long* count = a_pu32Count ? a_pu32Count : &ignored;
  if (!Writes(s->m_eType)) {
    if (a_blLog) OSLOG(OS_LOG_PROGRAM, "Unsuppported...%d", (int)s->m_eType);
    return OS_STS_FAIL;
  }
  if (s->m_eType == OS_SOCKETTYPE_TCP) return s->TcpWrite(a_pvBuffer, a_u32Size, count, a_u32TimeoutMs, a_blLog);
  // Takes no timeout, unlike the other two: a ring operation doesn't wait.
  if (s->IsShm()) return s->ShmWrite(a_pvBuffer, a_u32Size, count);
  return s->MqWrite(a_pvBuffer, a_u32Size, count, a_u32TimeoutMs);
}

EOSSTS COsSocket::WriteString(const char* a_szText, unsigned long* a_pu32Count, bool a_blLog) {
  // A null text becomes a write of zero bytes.
  return Write(a_szText, a_szText ? strlen(a_szText) : 0, a_pu32Count, 0, 0, a_blLog);
}

void COsSocket::Close(bool a_blGraceful) {
  SOCKET_BODY_OR();
  COsSocketImpl* s = m_possocketimpl;
  // Shutdown needs the connection's descriptor, so it comes before TcpCloseDescriptors.
  if (s->m_eType == OS_SOCKETTYPE_TCP) s->TcpShutdown(a_blGraceful);
  s->ShmClose();
  // Runs whatever the type is, since an endpoint that never opened a channel may still have loaded
  // libcurl. Closing a channel therefore also unloads the library, and the next request loads it
  // again.
  s->HttpClose();
  s->TcpCloseDescriptors();
  s->MqClose();
}

void COsSocket::CancelSelect() {
  SOCKET_BODY_OR();
  COsSocketImpl* s = m_possocketimpl;
  if (s->m_eType == OS_SOCKETTYPE_NONE) return;
  // Raised before the transport's own cancel call, so that the flag is already up when that call
  // runs. For TCP the flag is all that is set.
  s->m_blCancel = true;
  if (s->m_eType == OS_SOCKETTYPE_TCP) return;
  if (s->IsShm())
    s->ShmCancel();
  else if (s->IsMq())
    s->MqCancel();
  else
    OSLOG(OS_LOG_PROGRAM, "Unsupported...%d", (int)s->m_eType);
}

EOSSTS COsSocket::GetAddress(char* a_szAddress, unsigned long a_u32AddressSize, char* a_szPort,
                             unsigned long a_u32PortSize) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  // A local endpoint reports its marker and its path, or two paths joined by ';'. A port buffer
  // too small for them gives OS_STS_BUFFER_TOO_SMALL.
  if (IsLocal(s->m_eType)) return s->LocalAddress(a_szAddress, a_u32AddressSize, a_szPort, a_u32PortSize);
  if (a_szAddress) COsString::SStrCpy(a_szAddress, a_u32AddressSize, s->m_szAddress);
  if (a_szPort) COsString::SStrPrintf(a_szPort, a_u32PortSize, "%u", (unsigned)s->m_u16Port);
  return OS_STS_SUCCESS;
}

EOSSTS COsSocket::SetBufferSizes(int a_iSend, int a_iReceive) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  if (IsLocal(m_possocketimpl->m_eType)) return OS_STS_SUCCESS;
  return m_possocketimpl->TcpSetBufferSizes(a_iSend, a_iReceive);
}

EOSSTS COsSocket::GetBufferSizes(int* a_piSend, int* a_piReceive) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  // Succeeds without touching the outputs, so callers should set them beforehand.
  if (IsLocal(m_possocketimpl->m_eType)) return OS_STS_SUCCESS;
  return m_possocketimpl->TcpGetBufferSizes(a_piSend, a_piReceive);
}

// Only records the process id and turns the watch on; nothing is checked here.
EOSSTS COsSocket::MonitorChildProcess(unsigned long long a_u64Pid) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  m_possocketimpl->m_u64WatchPid = a_u64Pid;
  m_possocketimpl->m_blWatchChild = true;
  return OS_STS_SUCCESS;
}

void COsSocket::SetRetry(int a_iRetry) {
  SOCKET_BODY_OR();
  m_possocketimpl->m_iRetry = a_iRetry;
}

int COsSocket::GetRetry() {
  SOCKET_BODY_OR(1);
  return m_possocketimpl->m_iRetry;
}

void COsSocket::SetSleepTime(int a_iMilliseconds) {
  SOCKET_BODY_OR();
  m_possocketimpl->m_iSleepTime = a_iMilliseconds;
}

int COsSocket::GetSleepTime() {
  SOCKET_BODY_OR(1);
  return m_possocketimpl->m_iSleepTime;
}

bool COsSocket::IsSecure() { return false; }

void COsSocket::HttpCancel(bool) {}

EOSSTS COsSocket::FirewallAddApplication(const char*, const char*, const char*, const char*, const char*, bool) {
  return OS_STS_SUCCESS;
}

EOSSOCKETTYPE COsSocket::GetPreferredSocketType() {
  if (!g_poscfg) return OS_SOCKETTYPE_MESSAGEQUEUE;
  // Base 0 also accepts forms such as "0x3", and a text that isn't a number gives 0, which ends in
  // the message-queue default.
  long value = strtol(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_GUISOCKETS), nullptr, 0);
  if (value == 1) return OS_SOCKETTYPE_TCP;
  // The one-way values 3 and 4 are widened to the two-way type 5.
  if (value >= 3 && value <= 5) return OS_SOCKETTYPE_SHAREDMEMORY;
  return OS_SOCKETTYPE_MESSAGEQUEUE;
}

// Both void pointers are ignored. The caller gets a reply only on success and when it passes both
// a_pszReply and a_pu64ReplyLength; otherwise the reply is dropped.
EOSSTS COsSocket::HttpRequest(const char* a_szUrl, const char* a_szMethod, const void* a_pvBody,
                              unsigned long a_u64BodyLength, char** a_pszReply, unsigned long long* a_pu64ReplyLength,
                              unsigned long a_u32TimeoutMs, void*, void*, long* a_plStatus) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  return m_possocketimpl->HttpRequest(a_szUrl, a_szMethod, a_pvBody, a_u64BodyLength, a_pszReply, a_pu64ReplyLength,
                                      a_u32TimeoutMs, a_plStatus);
}
