// The TCP transport of the endpoint: one listening socket that serves
// exactly one client, or one client connection.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cospeer.h"
#include "os/os_cossocketimpl.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

// The longest single poll in WaitDescriptor, and so about the longest a cancel goes unnoticed
// there.
const long kSliceMs = 1000;
// A write given no time-out still ends when the peer stops reading.
const long long kDefaultWriteMs = 10000;

// The address text (null for the loopback address) and the decimal port
// text as a socket address; false when either is not one.
bool ParseAddress(const char* a_szAddress, const char* a_szPort, sockaddr_in* a_psa, char* a_szText,
                  unsigned long a_u32Size) {
  const char* address = a_szAddress && a_szAddress[0] ? a_szAddress : "127.0.0.1";
  char mbs[64];
  if (strlen(address) >= sizeof mbs) return false;
  COsString::SStrCpy(mbs, sizeof mbs, address);
  // The text is copied out before the checks that follow, so the caller has the address even when
  // the port is refused.
  COsString::SStrCpy(a_szText, a_u32Size, mbs);
  char* end = nullptr;
  long port = strtol(a_szPort ? a_szPort : "", &end, 10);
  // Text without leading digits leaves end at the start and is refused. Port 0 is accepted: bind
  // then picks a free port, which TcpCreate reads back.
  if (!a_szPort || end == a_szPort || port < 0 || port > 65535) return false;
  memset(a_psa, 0, sizeof *a_psa);
  a_psa->sin_family = AF_INET;
  a_psa->sin_port = htons((uint16_t)port);
  // Only a dotted IPv4 address passes; host names are not looked up.
  return inet_pton(AF_INET, mbs, &a_psa->sin_addr) == 1;
}

// A TCP socket, or -1 after the given line.
int OpenStream(const char* a_szFailure) {
  // SOCK_CLOEXEC keeps the descriptor out of programs started with exec. The socket blocks, so
  // connect waits for its outcome.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) OSLOG(OS_LOG_ERROR, "%s", a_szFailure);
  return fd;
}

void ClearTail(void* a_pvBuffer, unsigned long a_u32Size, unsigned long a_u32Used) {
  // With 10 of 16 bytes used, the last 6 are cleared; with 0 used, the whole buffer is.
  if (a_pvBuffer && a_u32Size > a_u32Used) memset((char*)a_pvBuffer + a_u32Used, 0, a_u32Size - a_u32Used);
}

bool IsLoopback(const sockaddr_in& a_sa) { return (ntohl(a_sa.sin_addr.s_addr) >> 24) == 127; }

// Waits in slices of at most a second for a descriptor to become ready,
// testing the cancel mark after each: 0 ready, 8 cancelled, 5 time-out,
// 1 failure.
EOSSTS WaitDescriptor(int a_iFd, short a_sEvents, unsigned long a_u32TimeoutMs, std::atomic<bool>* a_pblCancel) {
  // A time-out of 0 becomes 1 ms, so the descriptor is still looked at once.
  long long left = a_u32TimeoutMs == 0 ? 1 : (long long)a_u32TimeoutMs;
  for (;;) {
    pollfd p = {a_iFd, a_sEvents, 0};
    // A time-out of 2500 polls for 1000, 1000 and 500 ms, after which left is -500 and the wait
    // ends.
    int rc = poll(&p, 1, (int)(left < kSliceMs ? left : kSliceMs));
    // Tested before the poll result, so a cancel wins even when the descriptor is ready. The
    // exchange clears the mark, so one cancel ends one wait.
    if (a_pblCancel && a_pblCancel->exchange(false)) return OS_STS_CANCELLED;
    if (rc < 0 && errno != EINTR) {
      OSLOG(OS_LOG_ERROR, "sock>>> select: select failed...");
      return OS_STS_FAIL;
    }
    // poll also reports an error or a hang-up this way; the accept or recv that follows brings out
    // the actual state.
    if (rc > 0) return OS_STS_SUCCESS;
    left -= kSliceMs;
    if (left <= 0) {
      OSLOGDBG(OS_LOG_INFO, "sock>>> select: select timeout...");
      return OS_STS_TIMEOUT;
    }
  }
}

}  // namespace

EOSSTS COsSocketImpl::Wait(unsigned long a_u32TimeoutMs) {
  // Once there is a connection it takes precedence, so the same method serves both accepting and
  // reading.
  int fd = m_iConnFd >= 0 ? m_iConnFd : m_iListenFd;
  if (fd < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> select: must open a socket first...");
    return OS_STS_BAD_ARGUMENT;
  }
  return WaitDescriptor(fd, POLLIN, a_u32TimeoutMs, &m_blCancel);
}

EOSSTS COsSocketImpl::TcpCreate(const char* a_szAddress, const char* a_szPort) {
  sockaddr_in sa;
  bool parsed = ParseAddress(a_szAddress, a_szPort, &sa, m_szAddress, sizeof m_szAddress);
  // The parse result is held back until the bind, so a bad address is logged as a bind failure. On
  // failure the descriptor stays open until TcpCloseDescriptors.
  m_iListenFd = OpenStream("sock>>> create: socket failed...");
  if (m_iListenFd < 0) return OS_STS_FAIL;
  int one = 1;
  // Address reuse lets a fixed port be bound again while an old connection
  // of ours lingers in TIME_WAIT.
  if (setsockopt(m_iListenFd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) != 0 ||
      setsockopt(m_iListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> create: setsockopt failed...");
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_INFO, "sock>>> sin_family:%d sin_port:%04x sin_addr.s_addr:%08x", (int)sa.sin_family,
           (unsigned)ntohs(sa.sin_port), (unsigned)ntohl(sa.sin_addr.s_addr));
  if (!parsed || bind(m_iListenFd, (sockaddr*)&sa, sizeof sa) != 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> create: bind failed...");
    return OS_STS_FAIL;
  }
  socklen_t len = sizeof m_sockaddr;
  // Reads back what was really bound, which matters for port 0. TcpAccept also uses this address
  // to tell whether the channel is a loopback one.
  if (getsockname(m_iListenFd, (sockaddr*)&m_sockaddr, &len) != 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> create: bind failed...");
    return OS_STS_FAIL;
  }
  m_u16Port = ntohs(m_sockaddr.sin_port);
  return OS_STS_SUCCESS;
}

EOSSTS COsSocketImpl::TcpListen(int a_iBacklog) {
  if (m_iListenFd < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> listen: must call SocketCreate() first...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (listen(m_iListenFd, a_iBacklog) != 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> listen: listen failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsSocketImpl::TcpAccept(unsigned long a_u32TimeoutMs) {
  if (m_iListenFd < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> accept: must call SocketCreate() first...");
    return OS_STS_BAD_ARGUMENT;
  }
  // Writing to a closed peer then fails with an error instead of ending
  // the process.
  signal(SIGPIPE, SIG_IGN);
  // A fixed end point, so refused peers do not start the time-out again.
  long long deadline = OsTimeMonotonicMs() + (long long)a_u32TimeoutMs;
  for (;;) {
    // A time-out of 0 skips Wait: accept4 then blocks until a client comes and does not see the
    // cancel mark.
    if (a_u32TimeoutMs != 0) {
      long long left = deadline - OsTimeMonotonicMs();
      // After the deadline one last wait of 1 ms is made, so a client that is already queued is
      // still found.
      EOSSTS sts = Wait(left > 0 ? (unsigned long)left : 1);
      if (sts == OS_STS_TIMEOUT) {
        OSLOG(OS_LOG_ERROR, "Select timeout on %d %d...", m_iListenFd, (int)a_u32TimeoutMs);
        return sts;
      }
      if (sts != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "Select failed on %d %d...", m_iListenFd, (int)a_u32TimeoutMs);
        return sts;
      }
    }
    sockaddr_in peer;
    socklen_t len = sizeof peer;
    // The flags apply to the new connection, which unlike the listening socket does not block.
    int fd = accept4(m_iListenFd, (sockaddr*)&peer, &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      OSLOG(OS_LOG_ERROR, "sock>>> accept: accept failed...%d %d", m_iListenFd, errno);
      return OS_STS_FAIL;
    }
    // A loopback channel serves only processes of our own user: anyone
    // else who connects first is dropped and the wait goes on.
    if (IsLoopback(m_sockaddr) && !OsPeerIsOwnUser(fd)) {
      OSLOG(OS_LOG_ERROR, "sock>>> accept: peer of another user refused...");
      close(fd);
      continue;
    }
    // Closing the listener after the first accepted client is what limits the endpoint to one.
    // From here on Wait watches the connection.
    close(m_iListenFd);
    m_iListenFd = -1;
    m_iConnFd = fd;
    // This replaces our own bound address with the peer's, so the loopback test above has to come
    // before it.
    m_sockaddr = peer;
    return OS_STS_SUCCESS;
  }
}

// A failed attempt leaves its descriptor in m_iConnFd. TcpCloseDescriptors must run before another
// try, because the next socket overwrites the member.
EOSSTS COsSocketImpl::TcpConnect(const char* a_szAddress, const char* a_szPort, bool a_blLogError) {
  sockaddr_in sa;
  bool parsed = ParseAddress(a_szAddress, a_szPort, &sa, m_szAddress, sizeof m_szAddress);
  m_iConnFd = OpenStream("sock>>> connect: socket failed...");
  if (m_iConnFd < 0) return OS_STS_FAIL;
  if (!parsed || connect(m_iConnFd, (sockaddr*)&sa, sizeof sa) != 0) {
    // The flag chooses between an error line and a debug line; the result is the same.
    if (a_blLogError)
      OSLOG(OS_LOG_ERROR, "sock>>> connect: connect failed...");
    else
      OSLOGDBG(OS_LOG_INFO, "sock>>> connect: connect failed...");
    return OS_STS_FAIL;
  }
  m_sockaddr = sa;
  m_u16Port = ntohs(sa.sin_port);
  return OS_STS_SUCCESS;
}

EOSSTS COsSocketImpl::TcpRead(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                              unsigned long a_u32TimeoutMs, bool a_blQuiet) {
  if (m_iConnFd < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> read: must open a socket first...");
    return OS_STS_BAD_ARGUMENT;
  }
  // With a time-out of 0 recv runs at once. Whether it blocks then depends on the socket: one from
  // TcpAccept does not, one from TcpConnect does.
  if (a_u32TimeoutMs != 0) {
    OSLOGDBG(OS_LOG_INFO, ">>> socket Select(read,%d,%d)", m_iConnFd, (int)a_u32TimeoutMs);
    EOSSTS sts = Wait(a_u32TimeoutMs);
    if (sts == OS_STS_TIMEOUT) {
      OSLOG(OS_LOG_ERROR, "Select timeout on %d...%d %d", m_iConnFd, (int)a_u32TimeoutMs, errno);
      return sts;
    }
    // A cancelled wait is reported as a lost connection, so the caller does not get
    // OS_STS_CANCELLED from here.
    if (sts == OS_STS_CANCELLED) {
      OSLOG(OS_LOG_ERROR, "Cancel on %d...%d %d, turning it into a disconnect...", m_iConnFd, (int)a_u32TimeoutMs,
            errno);
      return OS_STS_CONNECTION;
    }
    if (sts != OS_STS_SUCCESS) {
      if (a_blQuiet)
        OSLOGDBG(OS_LOG_INFO, "Select failed on %d...%d", m_iConnFd, (int)sts);
      else
        OSLOG(OS_LOG_ERROR, "Select failed on %d...%d", m_iConnFd, (int)sts);
      return sts;
    }
  }
  // One recv returns what has arrived, which may be less than the buffer or than the peer's single
  // write. A caller that needs a fixed length must read again.
  ssize_t n = recv(m_iConnFd, a_pvBuffer, a_u32Size, 0);
  // The rest of the buffer reads as cleared; what arrived is left alone
  // rather than cleared first and then overwritten.
  ClearTail(a_pvBuffer, a_u32Size, n > 0 ? (unsigned long)n : 0);
  // For a buffer that is not empty, 0 means the peer has closed its sending side. The count is not
  // set here or on failure.
  if (n == 0) {
    OSLOGDBG(OS_LOG_INFO, "The remote process has died...");
    return OS_STS_DIED;
  }
  if (n < 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> read: recv failed...");
    return OS_STS_CONNECTION;
  }
  *a_pu32Count = (unsigned long)n;
  return OS_STS_SUCCESS;
}

// Sends the whole buffer: a single send may take only part of it, so the
// rest follows as the peer makes room, until the time-out passes (a
// write given none waits up to ten seconds).
EOSSTS COsSocketImpl::TcpWrite(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                               unsigned long a_u32TimeoutMs, bool a_blLog) {
  if (m_iConnFd < 0) {
    if (a_blLog) OSLOG(OS_LOG_ERROR, "sock>>> write: must open a socket first...");
    return OS_STS_BAD_ARGUMENT;
  }
  long long deadline = OsTimeMonotonicMs() + (a_u32TimeoutMs ? (long long)a_u32TimeoutMs : kDefaultWriteMs);
  const char* data = (const char*)a_pvBuffer;
  unsigned long sent = 0;
  while (sent < a_u32Size) {
    // MSG_DONTWAIT keeps send from blocking even on a blocking socket, so the deadline below stays
    // in charge. If 6000 of 10000 bytes are taken, the next send starts at 6000 with 4000 left.
    ssize_t n = send(m_iConnFd, data + sent, a_u32Size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += (unsigned long)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The connection is of no more use, so the count goes back to 0 even if earlier parts went
    // out. A time-out reports the bytes sent so far.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      if (a_blLog) OSLOG(OS_LOG_ERROR, "sock>>> write: send failed...");
      *a_pu32Count = 0;
      return OS_STS_CONNECTION;
    }
    // The time is checked just when the socket takes nothing, so a write that keeps making
    // progress may run past its deadline.
    long long left = deadline - OsTimeMonotonicMs();
    pollfd p = {m_iConnFd, POLLOUT, 0};
    // An interrupted poll returns -1, not 0, so the loop simply tries to send again.
    if (left <= 0 || poll(&p, 1, (int)(left < INT_MAX ? left : INT_MAX)) == 0) {
      if (a_blLog) OSLOG(OS_LOG_ERROR, "sock>>> write: send timeout...%lu of %lu", sent, a_u32Size);
      *a_pu32Count = sent;
      return OS_STS_TIMEOUT;
    }
  }
  *a_pu32Count = sent;
  return OS_STS_SUCCESS;
}

EOSSTS COsSocketImpl::TcpShutdown(bool a_blGraceful) {
  if (m_iConnFd < 0) return OS_STS_SUCCESS;
  if (!a_blGraceful) {
    // Ends both directions, which also wakes a read blocked in recv; the mark ends a Wait.
    shutdown(m_iConnFd, SHUT_RDWR);
    m_blCancel = true;
    return OS_STS_SUCCESS;
  }
  // Closes just the sending side: the peer sees the end of the stream, and its last data can still
  // arrive.
  shutdown(m_iConnFd, SHUT_WR);
  m_blCancel = true;
  long delay = 5000;
  if (g_poscfg) {
    const char* value = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETCLOSEDELAY);
    // An empty setting keeps the 5000. Since a slice is at most 1000 ms, a setting of 200 shortens
    // the linger, while 3000 and 5000 act alike.
    if (value[0]) delay = strtol(value, nullptr, 0);
  }
  // The cancel mark is set, so this lingers one slice at most.
  return Wait(delay > 0 ? (unsigned long)delay : 1);
}

EOSSTS COsSocketImpl::TcpSetBufferSizes(int a_iSend, int a_iReceive) {
  int send = 0, receive = 0;
  // Reading the sizes first makes the call fail before it changes anything when there is no usable
  // socket.
  if (TcpGetBufferSizes(&send, &receive) != OS_STS_SUCCESS) return OS_STS_FAIL;
  int fd = m_iConnFd >= 0 ? m_iConnFd : m_iListenFd;
  if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &a_iSend, sizeof a_iSend) != 0 ||
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &a_iReceive, sizeof a_iReceive) != 0) {
    OSLOG(OS_LOG_ERROR, "sock>>> setbuffersizes: setsockopt failed...");
    return OS_STS_FAIL;
  }
  // The values read back are dropped; just the result counts. Linux doubles the requested sizes
  // for its own bookkeeping, so they need not equal the arguments.
  return TcpGetBufferSizes(&send, &receive);
}

EOSSTS COsSocketImpl::TcpGetBufferSizes(int* a_piSend, int* a_piReceive) {
  // Either pointer may be null. The values are zeroed first, so a failure does not leave old
  // numbers behind.
  if (a_piSend) *a_piSend = 0;
  if (a_piReceive) *a_piReceive = 0;
  int fd = m_iConnFd >= 0 ? m_iConnFd : m_iListenFd;
  int value = 0;
  socklen_t len = sizeof value;
  if (a_piSend) {
    if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, &len) != 0) {
      OSLOG(OS_LOG_ERROR, "sock>>> setbuffersizes: getsockopt failed...");
      return OS_STS_FAIL;
    }
    *a_piSend = value;
  }
  // getsockopt writes the length it used into len, so it is set again before the second call.
  len = sizeof value;
  if (a_piReceive) {
    if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &value, &len) != 0) {
      OSLOG(OS_LOG_ERROR, "sock>>> setbuffersizes: getsockopt failed...");
      return OS_STS_FAIL;
    }
    *a_piReceive = value;
  }
  return OS_STS_SUCCESS;
}

void COsSocketImpl::TcpCloseDescriptors() {
  if (m_iListenFd >= 0) close(m_iListenFd);
  if (m_iConnFd >= 0) close(m_iConnFd);
  // With -1 stored, a second call closes nothing; the old number might by then belong to another
  // open file.
  m_iListenFd = -1;
  m_iConnFd = -1;
}
