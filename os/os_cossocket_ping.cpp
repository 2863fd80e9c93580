// ICMP echo over a raw socket: does a network scanner answer?
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

const int kRequestSize = 32;
const int kReceiveSize = 1044;
const int kStepMs = 100;
const uint8_t kEchoRequest = 8;
const uint8_t kEchoReply = 0;
const uint32_t kPattern = 0xDEADBEEF;

std::atomic<uint16_t> g_u16Sequence{0};

// The request: type, code, checksum, identifier, sequence, the low bits of
// the time and the pattern, multi-byte fields in the host's order.
void FillRequest(uint8_t* a_pu8Request, uint16_t a_u16Id, uint16_t a_u16Sequence) {
  memset(a_pu8Request, 0, kRequestSize);
  a_pu8Request[0] = kEchoRequest;
  uint32_t tick = (uint32_t)OsTimeGetPerformanceTick();
  memcpy(a_pu8Request + 4, &a_u16Id, 2);
  memcpy(a_pu8Request + 6, &a_u16Sequence, 2);
  memcpy(a_pu8Request + 8, &tick, 4);
  for (int offset = 12; offset < kRequestSize; offset += 4) memcpy(a_pu8Request + offset, &kPattern, 4);
  uint16_t sum = COsMem::ChecksumInternet(a_pu8Request, kRequestSize);
  memcpy(a_pu8Request + 2, &sum, 2);
}

// Whether a datagram (IP header, then ICMP) is the echo reply to our
// request from the host we asked: a raw socket sees every ICMP message of
// the machine, our own request on loopback included.
bool IsOurReply(const uint8_t* a_pu8Datagram, ssize_t a_iLength, const sockaddr_in& a_from, const sockaddr_in& a_to,
                uint16_t a_u16Id, uint16_t a_u16Sequence) {
  if (a_iLength < 20 || a_from.sin_addr.s_addr != a_to.sin_addr.s_addr) return false;
  int header = (a_pu8Datagram[0] & 0x0F) * 4;
  if (header < 20 || a_iLength < header + 8) return false;
  const uint8_t* icmp = a_pu8Datagram + header;
  uint16_t id, sequence;
  memcpy(&id, icmp + 4, 2);
  memcpy(&sequence, icmp + 6, 2);
  return icmp[0] == kEchoReply && icmp[1] == 0 && id == a_u16Id && sequence == a_u16Sequence;
}

// Waits up to the time-out, in steps, for our reply.
bool AwaitReply(int a_iFd, int a_iTimeoutMs, const sockaddr_in& a_to, uint16_t a_u16Id, uint16_t a_u16Sequence) {
  uint8_t buffer[kReceiveSize];
  for (int waited = 0;; waited += kStepMs) {
    for (;;) {
      sockaddr_in from = {};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(a_iFd, buffer, sizeof buffer, 0, (sockaddr*)&from, &len);
      if (n < 0) break;
      if (IsOurReply(buffer, n, from, a_to, a_u16Id, a_u16Sequence)) return true;
    }
    if (waited + kStepMs > a_iTimeoutMs) return false;
    COsTime::Sleep(kStepMs, __FILE__, __LINE__);
  }
}

// The host's first IPv4 address.
bool Resolve(const char* a_szHost, sockaddr_in* a_psa) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (!a_szHost || getaddrinfo(a_szHost, nullptr, &hints, &found) != 0 || !found) return false;
  memcpy(a_psa, found->ai_addr, sizeof *a_psa);
  freeaddrinfo(found);
  return true;
}

// A raw socket for the protocol, with the largest time-to-live, that never
// blocks; -1 after the failure's line.
int OpenRawSocket(int a_iProtocol) {
  int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, a_iProtocol);
  if (fd < 0) {
    OSLOG(OS_LOG_ERROR, "socket failed...");
    return -1;
  }
  int ttl = 255;
  if (setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) {
    OSLOG(OS_LOG_ERROR, "setsockopt failed...");
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    OSLOG(OS_LOG_ERROR, "fcntl failed...");
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

EOSSTS COsSocket::Ping(const char* a_szHost, int a_iAttempts, int a_iTimeoutMs) {
  if (!OsSocketInitializeStatic()) {
    OSLOG(OS_LOG_PROGRAM, "OsSocketInitializeStatic failed...");
    return OS_STS_FAIL;
  }
  protoent entry = {}, *proto = nullptr;
  char scratch[1024];
  if (getprotobyname_r("icmp", &entry, scratch, sizeof scratch, &proto) != 0 || !proto) {
    OSLOG(OS_LOG_ERROR, "getprotobyname failed...");
    return OS_STS_FAIL;
  }
  sockaddr_in to = {};
  if (!Resolve(a_szHost, &to)) {
    OSLOG(OS_LOG_ERROR, "gethostbyname failed...");
    return OS_STS_FAIL;
  }
  int fd = OpenRawSocket(proto->p_proto);
  if (fd < 0) return OS_STS_FAIL;
  uint8_t request[kRequestSize];
  uint16_t id = (uint16_t)COsThread::GetProcessId();
  EOSSTS sts = OS_STS_TIMEOUT;
  for (int attempt = 0; attempt < a_iAttempts && sts == OS_STS_TIMEOUT; ++attempt) {
    uint16_t sequence = ++g_u16Sequence;
    FillRequest(request, id, sequence);
    if (sendto(fd, request, sizeof request, 0, (sockaddr*)&to, sizeof to) != (ssize_t)sizeof request) {
      OSLOG(OS_LOG_ERROR, "sendto failed...");
      sts = OS_STS_FAIL;
    } else if (AwaitReply(fd, a_iTimeoutMs, to, id, sequence)) {
      sts = OS_STS_SUCCESS;
    }
  }
  if (sts == OS_STS_TIMEOUT) OSLOG(OS_LOG_ERROR, "ping failed: <%s>", a_szHost);
  close(fd);
  return sts;
}
