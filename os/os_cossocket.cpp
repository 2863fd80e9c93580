// The TCP kind of the socket transports.
#include "os/os_cossocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cospeer.h"
#include "os/os_costime.h"

class COsSocketImpl {
 public:
  EOSSOCKETTYPE type = OS_SOCKETTYPE_NONE;
  int listenFd = -1;
  int connFd = -1;
  bool loopback = false;
  std::atomic<bool> cancel{false};
};

void OsSocketOsServicesStart() {}
void OsSocketCleanupStatic() {}

namespace {

const unsigned long kForever = 0xFFFFFFFFUL;

bool ParseAddress(const char* a_szAddress, unsigned short a_u16Port, sockaddr_in* a_psa) {
  memset(a_psa, 0, sizeof *a_psa);
  a_psa->sin_family = AF_INET;
  a_psa->sin_port = htons(a_u16Port);
  return inet_pton(AF_INET, a_szAddress ? a_szAddress : "127.0.0.1", &a_psa->sin_addr) == 1;
}


// Waits for a descriptor to become readable in one-second slices until the
// time-out or a cancel mark.  0 ready, 5 time-out, 7 cancelled, 1 failure.
EOSSTS WaitReadable(int a_iFd, unsigned long a_u32TimeoutMs, std::atomic<bool>* a_pblCancel) {
  if (a_u32TimeoutMs == 0) return OS_STS_SUCCESS;
  long long deadline = OsTimeMonotonicMs() + (long long)a_u32TimeoutMs;
  for (;;) {
    if (a_pblCancel->exchange(false)) return OS_STS_CONNECTION;
    long long left = a_u32TimeoutMs == kForever ? 1000 : deadline - OsTimeMonotonicMs();
    if (left <= 0) return OS_STS_TIMEOUT;
    pollfd p = {a_iFd, POLLIN, 0};
    int rc = poll(&p, 1, (int)(left < 1000 ? left : 1000));
    if (rc > 0) return OS_STS_SUCCESS;
    if (rc < 0 && errno != EINTR) return OS_STS_FAIL;
  }
}

}  // namespace

COsSocket::COsSocket() : m_possocketimpl(new (std::nothrow) COsSocketImpl) {
  if (!m_possocketimpl) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_possocketimpl, (int)sizeof(COsSocketImpl),
           "COsSocketImpl");
}

COsSocket::~COsSocket() {
  if (!m_possocketimpl) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_possocketimpl);
  Close(false);
  delete m_possocketimpl;
  m_possocketimpl = nullptr;
}

#define SOCKET_BODY_OR(...) OS_BODY_OR_RETURN(m_possocketimpl, OS_LOG_ERROR, "m_possocketimpl is null...", __VA_ARGS__)

EOSSTS COsSocket::Create(const char* a_szAddress, unsigned short a_u16Port, EOSSOCKETTYPE a_eType, const char*) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  s->type = a_eType;
  sockaddr_in sa;
  s->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s->listenFd < 0 || !ParseAddress(a_szAddress, a_u16Port, &sa)) {
    OSLOG(OS_LOG_ERROR, "sock>>> create: socket failed...");
    return OS_STS_FAIL;
  }
  int one = 1;
  if (setsockopt(s->listenFd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) != 0 ||
      setsockopt(s->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> create: setsockopt failed...");
    return OS_STS_FAIL;
  }
  if (bind(s->listenFd, (sockaddr*)&sa, sizeof sa) != 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> create: bind failed...");
    return OS_STS_FAIL;
  }
  s->loopback = (ntohl(sa.sin_addr.s_addr) >> 24) == 127;
  return OS_STS_SUCCESS;
}

EOSSTS COsSocket::Listen(int a_iBacklog) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  if (m_possocketimpl->listenFd < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> listen: must call SocketCreate() first...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (listen(m_possocketimpl->listenFd, a_iBacklog) != 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> listen: listen failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

unsigned short COsSocket::GetPort() {
  SOCKET_BODY_OR(0);
  int fd = m_possocketimpl->listenFd >= 0 ? m_possocketimpl->listenFd : m_possocketimpl->connFd;
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (fd < 0 || getsockname(fd, (sockaddr*)&sa, &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

EOSSTS COsSocket::Accept(unsigned long a_u32TimeoutMs, COsThread*, COsSync*) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  signal(SIGPIPE, SIG_IGN);
  if (s->listenFd < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> accept: must call SocketCreate() first...");
    return OS_STS_BAD_ARGUMENT;
  }
  for (;;) {
    EOSSTS sts = WaitReadable(s->listenFd, a_u32TimeoutMs, &s->cancel);
    if (sts == OS_STS_TIMEOUT) {
      OSLOG(OS_LOG_ERROR, "Select timeout on %d %d...", s->listenFd, (int)a_u32TimeoutMs);
      return sts;
    }
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Select failed on %d %d...", s->listenFd, (int)a_u32TimeoutMs);
      return OS_STS_FAIL;
    }
    int fd = accept4(s->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      OSLOG(OS_LOG_ERROR, "sock>>> accept: accept failed...%d %d", s->listenFd, errno);
      return OS_STS_FAIL;
    }
    // A loopback channel serves only processes of our own user.
    if (s->loopback && !OsPeerIsOwnUser(fd)) {
      OSLOG(OS_LOG_ERROR, "sock>>> accept: peer of another user refused...");
      close(fd);
      continue;
    }
    close(s->listenFd);
    s->listenFd = -1;
    s->connFd = fd;
    return OS_STS_SUCCESS;
  }
}

EOSSTS COsSocket::Connect(const char* a_szAddress, unsigned short a_u16Port, const char*, unsigned long, bool, int,
                          bool a_blLogError, bool, int) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  s->type = OS_SOCKETTYPE_TCP;
  sockaddr_in sa;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || !ParseAddress(a_szAddress, a_u16Port, &sa)) {
    if (fd >= 0) close(fd);
    OSLOG(OS_LOG_ERROR, "sock>>> connect: socket failed...");
    return OS_STS_FAIL;
  }
  if (connect(fd, (sockaddr*)&sa, sizeof sa) != 0) {
    close(fd);
    if (a_blLogError)
      OSLOG(OS_LOG_ERROR, "sock>>> connect: connect failed...");
    else
      OSLOGDBG(OS_LOG_INFO, "sock>>> connect: connect failed...");
    return OS_STS_FAIL;
  }
  s->connFd = fd;
  return OS_STS_SUCCESS;
}

EOSSTS COsSocket::Read(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                       unsigned long a_u32TimeoutMs, unsigned long, COsThread*, COsSync*, bool) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  COsSocketImpl* s = m_possocketimpl;
  if (a_pu32Count) *a_pu32Count = 0;
  if (s->connFd < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> read: must open a socket first...");
    return OS_STS_BAD_ARGUMENT;
  }
  EOSSTS sts = WaitReadable(s->connFd, a_u32TimeoutMs, &s->cancel);
  if (sts == OS_STS_TIMEOUT) {
    OSLOG(OS_LOG_ERROR, "Select timeout on %d...%d %d", s->connFd, (int)a_u32TimeoutMs, errno);
    return sts;
  }
  if (sts == OS_STS_CONNECTION) {
    OSLOG(OS_LOG_ERROR, "Cancel on %d...%d %d, turning it into a disconnect...", s->connFd, (int)a_u32TimeoutMs,
          errno);
    return sts;
  }
  memset(a_pvBuffer, 0, a_u32Size);
  ssize_t n = recv(s->connFd, a_pvBuffer, a_u32Size, 0);
  if (n == 0) {
    OSLOGDBG(OS_LOG_INFO, "The remote process has died...");
    return OS_STS_DIED;
  }
  if (n < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> read: recv failed...");
    return OS_STS_CONNECTION;
  }
  if (a_pu32Count) *a_pu32Count = (unsigned long)n;
  return OS_STS_SUCCESS;
}

EOSSTS COsSocket::Write(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count, unsigned long,
                        unsigned long, bool a_blLog) {
  SOCKET_BODY_OR(OS_STS_FAIL);
  if (a_pu32Count) *a_pu32Count = 0;
  if (m_possocketimpl->connFd < 0) return OS_STS_BAD_ARGUMENT;
  ssize_t n = send(m_possocketimpl->connFd, a_pvBuffer, a_u32Size, MSG_NOSIGNAL);
  if (n < 0) {
    if (a_blLog) OSLOG(OS_LOG_ERROR, "sock>>> write: send failed...");
    return OS_STS_CONNECTION;
  }
  if (a_pu32Count) *a_pu32Count = (unsigned long)n;
  return OS_STS_SUCCESS;
}

EOSSTS COsSocket::WriteString(const char* a_szText, unsigned long* a_pu32Count, bool a_blLog) {
  return Write(a_szText, a_szText ? strlen(a_szText) : 0, a_pu32Count, 0, 0, a_blLog);
}

void COsSocket::CancelSelect() {
  if (m_possocketimpl && m_possocketimpl->type != OS_SOCKETTYPE_NONE) m_possocketimpl->cancel = true;
}

void COsSocket::Close(bool a_blGraceful) {
  if (!m_possocketimpl) return;
  COsSocketImpl* s = m_possocketimpl;
  if (s->connFd >= 0) {
    if (a_blGraceful) {
      shutdown(s->connFd, SHUT_WR);
      s->cancel = true;
      long delay = 5000;
      if (g_poscfg) {
        const char* v = g_poscfg->Get("dsIdentity", "ForceNetCloseDelay");
        if (v && *v) delay = strtol(v, nullptr, 0);
      }
      // Wait for the peer to close its side, within the configured delay.
      pollfd p = {s->connFd, POLLIN, 0};
      char sink[256];
      long long deadline = OsTimeMonotonicMs() + delay;
      while (OsTimeMonotonicMs() < deadline && poll(&p, 1, 100) >= 0) {
        if ((p.revents & POLLIN) && recv(s->connFd, sink, sizeof sink, 0) <= 0) break;
        if (p.revents & (POLLHUP | POLLERR)) break;
      }
    } else {
      shutdown(s->connFd, SHUT_RDWR);
    }
    close(s->connFd);
    s->connFd = -1;
  }
  if (s->listenFd >= 0) {
    close(s->listenFd);
    s->listenFd = -1;
  }
}
