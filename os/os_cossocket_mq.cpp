// The message-queue transport: one POSIX queue per direction, messages of
// at most 1,024 bytes; longer writes travel as several messages.
#include <fcntl.h>
#include <mqueue.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cossocketimpl.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

const long kMessageSize = 1024;
// The system refuses a queue of depth 0: without a configured depth the
// queue takes the system's usual default.
const long kDefaultDepth = 10;
// Reads and writes raise a shorter time-out to this floor: 500 becomes 10000, while 15000 stays as
// it is.
const unsigned long kMinimumBudgetMs = 10000;
// MqRead looks at the cancel mark and the peer once per slice, so either can go unnoticed for
// about a second.
const long kSliceMs = 1000;

// "/" and the file part of an object path: the queue's name.
bool QueueName(const char* a_szPath, char* a_szName, unsigned long a_u32Size) {
  const char* slash = strrchr(a_szPath, '/');
  // A path that ends in a slash would give the bare name "/", so a name of one character is
  // refused. "/tmp/abc" gives "/abc".
  return COsString::SStrPrintf(a_szName, a_u32Size, "/%s", slash ? slash + 1 : a_szPath) >= 0 &&
         strlen(a_szName) > 1;
}

long ConfiguredDepth() {
  // Base 0 lets the setting be decimal, hexadecimal or octal, so "010" means 8. Text without a
  // number gives 0 and so the default depth.
  long depth = g_poscfg ? strtol(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MAXMSG), nullptr, 0) : 0;
  return depth > 0 ? depth : kDefaultDepth;
}

// Whether a process exists (also one of another user, which we may not
// signal); it need not be our child.
bool ProcessExists(unsigned long long a_u64Pid) { return kill((pid_t)a_u64Pid, 0) == 0 || errno == EPERM; }

}  // namespace

// Opens one direction. The slot picks both the path in m_aszPath and the place in m_aiQueue, where
// -1 means no queue is open.
EOSSTS COsSocketImpl::MqOpen(int a_iSlot, bool a_blCreate, bool a_blTwoWay) {
  char name[OS_PATH_SIZE];
  if (!QueueName(m_aszPath[a_iSlot], name, sizeof name)) {
    OSLOG(OS_LOG_ERROR, "mq_open failed...<%s>", m_aszPath[a_iSlot]);
    return OS_STS_FAIL;
  }
  int access = a_iSlot == OS_SOCKETTYPE_MESSAGEQUEUE_READONLY ? O_RDONLY : O_WRONLY;
  mqd_t q;
  if (a_blCreate) {
    mq_attr attr = {};
    attr.mq_maxmsg = ConfiguredDepth();
    attr.mq_msgsize = kMessageSize;
    OSLOGDBG(OS_LOG_INFO, "mqname................................................<%s>", name);
    OSLOGDBG(OS_LOG_INFO, "mqattr.mq_maxmsg......................................%d", (int)attr.mq_maxmsg);
    OSLOGDBG(OS_LOG_INFO, "mqattr.mq_msgsize.....................................%d", (int)attr.mq_msgsize);
    // O_EXCL makes the call fail when the name is already in use, so the creator does not join a
    // queue left from earlier. Mode 0600 keeps other ordinary users out.
    q = mq_open(name, access | O_CREAT | O_EXCL, 0600, &attr);
  } else {
    q = mq_open(name, access);
    // The name goes at once: nobody else can open the channel after us.
    if (q != (mqd_t)-1) mq_unlink(name);
  }
  if (q == (mqd_t)-1) {
    // The two-way flag changes just the wording of the log line, not the result.
    if (!a_blTwoWay)
      OSLOG(OS_LOG_ERROR, "mq_open failed...<%s>", name);
    else
      OSLOG(OS_LOG_ERROR, "%s", access == O_RDONLY ? "mq_open read failed..." : "mq_open write failed...");
    return OS_STS_FAIL;
  }
  m_aiQueue[a_iSlot] = (int)q;
  return OS_STS_SUCCESS;
}

// The paths must be made first because MqOpen takes the queue names from them. If the second
// direction fails, the first stays open in m_aiQueue until MqClose.
EOSSTS COsSocketImpl::MqCreate(const char* a_szAddress, const char* a_szPort, const char* a_szName) {
  OSLOGDBG(OS_LOG_INFO, "a_szAddr..............................................<%s>", a_szAddress ? a_szAddress : "");
  OSLOGDBG(OS_LOG_INFO, "a_szPort..............................................<%s>", a_szPort ? a_szPort : "");
  EOSSTS sts = MakePaths(a_szAddress, a_szPort, a_szName);
  bool twoWay = m_eType == OS_SOCKETTYPE_MESSAGEQUEUE;
  if (sts == OS_STS_SUCCESS && m_eType != OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY)
    sts = MqOpen(OS_SOCKETTYPE_MESSAGEQUEUE_READONLY, true, twoWay);
  if (sts == OS_STS_SUCCESS && m_eType != OS_SOCKETTYPE_MESSAGEQUEUE_READONLY)
    sts = MqOpen(OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY, true, twoWay);
  return sts;
}

EOSSTS COsSocketImpl::MqConnect(const char* a_szPort) {
  bool twoWay = m_eType == OS_SOCKETTYPE_MESSAGEQUEUE;
  EOSSTS sts = OS_STS_SUCCESS;
  if (m_eType != OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY) sts = MqOpen(OS_SOCKETTYPE_MESSAGEQUEUE_READONLY, false, twoWay);
  if (sts == OS_STS_SUCCESS && m_eType != OS_SOCKETTYPE_MESSAGEQUEUE_READONLY)
    sts = MqOpen(OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY, false, twoWay);
  const char* pid = a_szPort ? strstr(a_szPort, "_pid") : nullptr;
  // Skips the four characters of "_pid" and reads the digits after them: "x_pid1234" makes 1234
  // the watched process. A result of 0 means nothing is watched.
  if (sts == OS_STS_SUCCESS && pid) m_u64WatchPid = strtoull(pid + 4, nullptr, 10);
  return sts;
}

// Whether the process at the other end has gone: a watched child is reaped
// when it has ended; any other watched process is looked up.
bool COsSocketImpl::PeerGone() {
  if (!m_u64WatchPid) return false;
  if (m_blWatchChild) {
    int status = 0;
    // WNOHANG returns 0 at once while the child still runs. Once it has ended, the call returns
    // its id and removes the zombie entry.
    pid_t rc = waitpid((pid_t)m_u64WatchPid, &status, WNOHANG);
    if (rc == 0) return false;
    if (rc < 0)
      OSLOG(OS_LOG_ERROR, "waitpid failed...%d", errno);
    else
      OSLOGDBG(OS_LOG_INFO, "process has exited...%d", (int)m_u64WatchPid);
    // After the reaping the system may give the id to another process, so it must not be looked up
    // again. The child's end is therefore reported by one call; later calls return false.
    m_u64WatchPid = 0;
    m_blWatchChild = false;
    return true;
  }
  return !ProcessExists(m_u64WatchPid);
}

// Queues the buffer as consecutive messages under one deadline. The count is set only when the
// last part is queued; on a time-out or failure it is left alone, although earlier parts may
// already be in the queue.
EOSSTS COsSocketImpl::MqWrite(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                              unsigned long a_u32TimeoutMs) {
  mqd_t q = (mqd_t)m_aiQueue[OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY];
  if (q == (mqd_t)-1) {
    OSLOG(OS_LOG_ERROR, "sock>>> write: must open a socket first...");
    return OS_STS_BAD_ARGUMENT;
  }
  unsigned long budget = a_u32TimeoutMs > kMinimumBudgetMs ? a_u32TimeoutMs : kMinimumBudgetMs;
  timespec deadline;
  COsTime::CalculateTimeSpec(&deadline, budget > 0x7FFFFFFFUL ? -1 : (int)budget, nullptr);
  mq_attr attr = {};
  // The part size comes from the queue itself, not from kMessageSize. A size of 0 would give empty
  // parts and a loop that makes no progress.
  if (mq_getattr(q, &attr) != 0 || attr.mq_msgsize <= 0) {
    OSLOG(OS_LOG_ERROR, "mq_timedsend failed...");
    return OS_STS_FAIL;
  }
  const char* data = (const char*)a_pvBuffer;
  unsigned long sent = 0;
  while (sent < a_u32Size) {
    if (m_u64WatchPid && !ProcessExists(m_u64WatchPid)) {
      OSLOGDBG(OS_LOG_INFO, "Our parent process has died...");
      return OS_STS_DIED;
    }
    // With 1024-byte messages, 2500 bytes travel as 1024, 1024 and 452.
    unsigned long part = a_u32Size - sent < (unsigned long)attr.mq_msgsize ? a_u32Size - sent : attr.mq_msgsize;
    // The parts share priority 1, because a queue delivers higher priorities first and keeps the
    // sending order just within one priority.
    if (mq_timedsend(q, data + sent, part, 1, &deadline) != 0) {
      // Nothing was queued, so the same part is tried again. The deadline is a fixed point in
      // time, so interruptions do not extend it.
      if (errno == EINTR) continue;
      if (errno == ETIMEDOUT) {
        OSLOG(OS_LOG_ERROR, "mq_timedsend timeout...%u %u", (unsigned)a_u32TimeoutMs, (unsigned)budget);
        return OS_STS_TIMEOUT;
      }
      OSLOG(OS_LOG_ERROR, "mq_timedsend failed...");
      return OS_STS_FAIL;
    }
    sent += part;
  }
  *a_pu32Count = a_u32Size;
  return OS_STS_SUCCESS;
}

// Takes one message per call, so a write that was split needs several reads.
EOSSTS COsSocketImpl::MqRead(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                             unsigned long a_u32TimeoutMs) {
  mqd_t q = (mqd_t)m_aiQueue[OS_SOCKETTYPE_MESSAGEQUEUE_READONLY];
  if (q == (mqd_t)-1) {
    OSLOG(OS_LOG_ERROR, "sock>>> read: must open a socket first...");
    return OS_STS_BAD_ARGUMENT;
  }
  std::atomic<bool>& cancel = m_ablQueueCancel[OS_SOCKETTYPE_MESSAGEQUEUE_READONLY];
  long long budget = a_u32TimeoutMs > kMinimumBudgetMs ? (long long)a_u32TimeoutMs : (long long)kMinimumBudgetMs;
  for (;;) {
    // The exchange also clears the mark, so one cancel ends one read. A cancel made before the
    // read starts ends that read.
    if (cancel.exchange(false)) {
      OSLOGDBG(OS_LOG_INFO, "Socket read canceled...");
      return OS_STS_CANCELLED;
    }
    if (PeerGone()) {
      OSLOGDBG(OS_LOG_INFO, "The remote process has died...");
      return OS_STS_DIED;
    }
    mq_attr attr = {};
    if (mq_getattr(q, &attr) == 0 && attr.mq_curmsgs > 0) {
      // A smaller buffer could not take a whole message.
      if (a_u32Size < (unsigned long)attr.mq_msgsize) {
        OSLOG(OS_LOG_ERROR, "mq_timedreceive failed...buffer of %lu below the message size %ld", a_u32Size,
              attr.mq_msgsize);
        // The message stays in the queue, and a later call with a larger buffer can still take it.
        return OS_STS_BUFFER_TOO_SMALL;
      }
      timespec deadline;
      // The short deadline matters when the message counted above is gone by now; without it the
      // receive could block past the next check for a cancel.
      COsTime::CalculateTimeSpec(&deadline, 100, nullptr);
      ssize_t n = mq_timedreceive(q, (char*)a_pvBuffer, a_u32Size, nullptr, &deadline);
      if (n >= 0) {
        *a_pu32Count = (unsigned long)n;
        return OS_STS_SUCCESS;
      }
      if (errno == ETIMEDOUT) {
        OSLOG(OS_LOG_ERROR, "mq_timedsend timeout...%u", (unsigned)a_u32TimeoutMs);
        return OS_STS_TIMEOUT;
      }
      if (errno != EINTR) {
        OSLOG(OS_LOG_ERROR, "mq_timedreceive failed...");
        return OS_STS_FAIL;
      }
    }
    // The budget is counted in whole slices. 10500 allows ten waits, and the 500 left over ends
    // the read after one last look at the queue.
    if (budget < kSliceMs) {
      OSLOG(OS_LOG_ERROR, "mq_timedsend timeout...%u", (unsigned)a_u32TimeoutMs);
      return OS_STS_TIMEOUT;
    }
    pollfd p = {(int)q, POLLIN, 0};
    // A new message ends the wait early. The result is not needed, because the next pass asks the
    // queue itself.
    poll(&p, 1, (int)kSliceMs);
    budget -= kSliceMs;
  }
}

void COsSocketImpl::MqCancel() {
  // Just sets the mark that MqRead tests. MqWrite does not look at it, so a write in progress goes
  // on.
  if (m_eType != OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY) m_ablQueueCancel[OS_SOCKETTYPE_MESSAGEQUEUE_READONLY] = true;
}

void COsSocketImpl::MqClose() {
  for (int slot = OS_SOCKETTYPE_MESSAGEQUEUE_READONLY; slot <= OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY; ++slot) {
    if (m_aiQueue[slot] < 0) continue;
    char name[OS_PATH_SIZE];
    // The name may already be gone, since a connecting side removes it on opening, so the result
    // is ignored. The queue itself lives until its last descriptor is closed.
    if (strchr(m_aszPath[slot], '/') && QueueName(m_aszPath[slot], name, sizeof name)) mq_unlink(name);
    mq_close((mqd_t)m_aiQueue[slot]);
    m_aiQueue[slot] = -1;
  }
}
