// The plug-and-play list file: opening, the file and slot locks, reading the
// slots into the object's image and storing the object's own entry.
//
// The locks are open-file-description locks on the object's own descriptor,
// not process-owned record locks: two list objects of one process (the
// facade's and its probe's) must exclude each other as two processes do, and
// closing one object's descriptor must not drop the other's slot locks.
#include "os/os_cosusbpnplist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_costhread.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosxml.h"

namespace {

const char kHeader[] = "<header><version>%d</version><slotsize>%d</slotsize><locksize>%d</locksize></header>";
const unsigned int kSpare = 65536;
// Far beyond anything the system writes; a header asking for more is taken
// as damaged rather than as a reason to allocate without bound.
const unsigned int kMaxSlotSize = 1u << 20;
const unsigned int kMaxLockSize = 4096;
// The images of the file live in memory, so the slots one reading takes in
// are bounded: anyone may write the shared file, and a sparse file of a few
// terabytes behind a valid header must fail the reading, not the process.
// 64 MiB holds 16,384 slots of 4,096 bytes, far more than any host serves.
const size_t kMaxImage = (size_t)64 << 20;
const int kLockStepMs = 10;

long MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Sizes an image; false, with the image as it was, when the memory cannot
// be had.
template <typename T>
bool Resize(std::vector<T>* a_pimage, size_t a_size) {
  try {
    a_pimage->resize(a_size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

COsUsbPnpList::COsUsbPnpList(COsUsb* a_posusb, const char* a_szEntry, const char* a_szName) : m_posusb(a_posusb) {
  m_blLowIntegrity = COsThread::GetProcessIntegrity() == 1;
  m_u32Timeout = COsCfg::IsDebugging() ? 6000000 : 60000;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsUsbPnpList timeout...%u", m_u32Timeout);
  if (a_szName && a_szName[0]) m_name = a_szName;
  if (Open() != OS_STS_SUCCESS) return;
  if (a_szEntry) {
    if (a_szEntry[0] && Add(a_szEntry, nullptr, false) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> mdns add failed...");
      return;
    }
  } else {
    if (FileLock() != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> Lock failed...");
      return;
    }
    EOSSTS sts = FileRead(true);
    FileUnlock();
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> FileRead failed...");
      return;
    }
  }
  m_blOpen = true;
}

COsUsbPnpList::~COsUsbPnpList() {
  Remove();
  MonitorStop();
  if (m_iFd >= 0) close(m_iFd);
}

EOSSTS COsUsbPnpList::Open() {
  char path[512];
  COsFile::PathSet(path, sizeof(path), OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY));
  COsFile::PathAppend(path, sizeof(path), "pnp.list");
  m_path = path;
  // Other users' processes share the file by design: it keeps the mode the
  // umask allows for shared files.
  m_iFd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (m_iFd < 0) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Open failed...<%s>", path);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Locks

bool COsUsbPnpList::RangeLock(unsigned long a_u64Offset, bool a_blWait, int* a_piErrno) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)a_u64Offset;
  fl.l_len = 1;
  long deadline = MonotonicMs() + m_u32Timeout;
  for (;;) {
    if (fcntl(m_iFd, F_OFD_SETLK, &fl) == 0) return true;
    *a_piErrno = errno;
    if ((errno != EAGAIN && errno != EACCES) || !a_blWait || MonotonicMs() >= deadline) return false;
    usleep(kLockStepMs * 1000);
  }
}

void COsUsbPnpList::RangeUnlock(unsigned long a_u64Offset) {
  struct flock fl = {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)a_u64Offset;
  fl.l_len = 1;
  fcntl(m_iFd, F_OFD_SETLK, &fl);
}

EOSSTS COsUsbPnpList::FileLock() {
  int err = 0;
  if (m_iFd >= 0 && RangeLock(0, true, &err)) return OS_STS_SUCCESS;
  OSLOG(OS_LOG_ERROR, "usbpnp>>> filelock pnplist.full     failed...");
  return (err == EAGAIN || err == EACCES) ? OS_STS_BUSY : OS_STS_FAIL;
}

void COsUsbPnpList::FileUnlock() { RangeUnlock(0); }

EOSSTS COsUsbPnpList::SlotLock(unsigned int a_u32Slot, unsigned int a_u32Byte) {
  int err = 0;
  if (RangeLock(a_u32Slot * Stride() + a_u32Byte, false, &err)) return OS_STS_SUCCESS;
  if (err == EAGAIN || err == EACCES) return OS_STS_BUSY;
  OSLOG(OS_LOG_ERROR, "usbpnp>>> filelock pnplist.slotlock failed...");
  return OS_STS_FAIL;
}

void COsUsbPnpList::SlotUnlock(unsigned int a_u32Slot, unsigned int a_u32Byte) {
  RangeUnlock(a_u32Slot * Stride() + a_u32Byte);
}

// ---------------------------------------------------------------------------
// Reading

EOSSTS COsUsbPnpList::WriteHeader() {
  char header[128];
  int length = snprintf(header, sizeof(header), kHeader, 1, 4096, 8);
  if (pwrite(m_iFd, header, (size_t)length, m_u32LockSize) != length) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Write failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbPnpList::CreateHeader() {
  m_u32SlotSize = 4096;
  m_u32LockSize = 8;
  m_blCreated = true;
  if (ftruncate(m_iFd, m_u32SlotSize + 1) != 0) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> SetEndOfFile failed...");
    return OS_STS_FAIL;
  }
  return WriteHeader();
}

EOSSTS COsUsbPnpList::ReadHeader() {
  char buffer[512] = {};
  ssize_t got = pread(m_iFd, buffer, sizeof(buffer) - 1, 8);
  if (got <= 0 || !buffer[32]) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Can't find the header...");
    return OS_STS_FAIL;
  }
  char value[32];
  struct Field {
    const char* open;
    const char* close;
    const char* message;
    unsigned long least;
    unsigned long most;
    unsigned int* target;
  } fields[] = {
      {"<version>", "</version>", "usbpnp>>> Bad version...<%s>", 1, 0xFFFFFFFFul, &m_u32Version},
      {"<slotsize>", "</slotsize>", "usbpnp>>> Bad slotsize...<%s>", 512, kMaxSlotSize, &m_u32SlotSize},
      {"<locksize>", "</locksize>", "usbpnp>>> Bad locksize...<%s>", 8, kMaxLockSize, &m_u32LockSize},
  };
  for (const Field& field : fields) {
    value[0] = 0;
    COsXml::GetContent(buffer, field.open, field.close, value, sizeof(value), true);
    char* end = nullptr;
    errno = 0;
    unsigned long number = strtoul(value, &end, 10);
    if (errno || end == value || value[0] == '-' || number < field.least || number > field.most) {
      OSLOG(OS_LOG_ERROR, field.message, buffer);
      m_u32Version = m_u32SlotSize = m_u32LockSize = 0;
      return OS_STS_FAIL;
    }
    *field.target = (unsigned int)number;
  }
  return OS_STS_SUCCESS;
}

bool COsUsbPnpList::Fits(unsigned long a_u64Slots) const {
  return m_u32SlotSize && a_u64Slots <= kMaxImage / m_u32SlotSize;
}

// Slots are counted by their stride; a last slot whose data is cut short
// (as in a new file, whose one slot is 4,097 bytes long) still counts.
EOSSTS COsUsbPnpList::ReadSlots(unsigned long a_u64Length) {
  unsigned long count = (a_u64Length + Stride() - 1) / Stride();
  if (count == 0) count = 1;
  if (!Fits(count)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemAlloc failed...<%lu>", a_u64Length);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  size_t used = (size_t)count * m_u32SlotSize;
  if (!Resize(&m_current, std::max(m_current.size(), used + kSpare)) ||
      !Resize(&m_previous, std::max(m_previous.size(), used + kSpare)) ||
      !Resize(&m_reported, std::max(m_reported.size(), (size_t)count))) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemAlloc failed...<%lu>", (unsigned long)used);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  // What lay past the end of a file that got shorter must not read as data.
  memset(m_current.data() + used, 0, m_current.size() - used);
  m_u32Count = (unsigned int)count;
  if (m_u32Count > m_u32PreviousCount) m_u32PreviousCount = m_u32Count;
  // The slots' data go straight into the image and their lock bytes into a
  // scratch buffer, a few hundred slots per system call.
  std::vector<char> lockBytes(m_u32LockSize);
  const unsigned int kSlotsPerCall = 500;
  for (unsigned int first = 0; first < m_u32Count; first += kSlotsPerCall) {
    unsigned int n = std::min(kSlotsPerCall, m_u32Count - first);
    std::vector<struct iovec> iov;
    iov.reserve(2 * n);
    for (unsigned int k = first; k < first + n; ++k) {
      if (k != first) iov.push_back({lockBytes.data(), m_u32LockSize});
      iov.push_back({m_current.data() + (size_t)k * m_u32SlotSize, m_u32SlotSize});
    }
    size_t wanted = (size_t)n * Stride() - m_u32LockSize;
    ssize_t got = preadv(m_iFd, iov.data(), (int)iov.size(), (off_t)(first * Stride() + m_u32LockSize));
    if (got < 0) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> Read failed...");
      return OS_STS_FAIL;
    }
    if ((size_t)got < wanted) ZeroUnread(first, (size_t)got);
  }
  return OS_STS_SUCCESS;
}

// A short read leaves the rest of the slots from the given one as zeros.
void COsUsbPnpList::ZeroUnread(unsigned int a_u32First, size_t a_got) {
  for (unsigned int k = a_u32First; k < m_u32Count; ++k) {
    size_t start = (size_t)(k - a_u32First) * Stride();
    size_t have = a_got > start ? std::min(a_got - start, (size_t)m_u32SlotSize) : 0;
    memset(m_current.data() + (size_t)k * m_u32SlotSize + have, 0, m_u32SlotSize - have);
  }
}

bool COsUsbPnpList::IsOwnSlot(unsigned int a_u32Slot) const {
  return m_u32OwnSlot && a_u32Slot >= m_u32OwnSlot && a_u32Slot < m_u32OwnSlot + m_u32OwnSlotCount;
}

namespace {

bool AllZero(const char* a_p, size_t a_length) {
  for (size_t i = 0; i < a_length; ++i)
    if (a_p[i]) return false;
  return true;
}

}  // namespace

// Asked, not taken: under the file lock nobody can take a slot lock, so
// the answer holds until the slot is cleared.
bool COsUsbPnpList::IsSlotHeld(unsigned int a_u32Slot) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)(a_u32Slot * Stride());
  fl.l_len = 1;
  if (fcntl(m_iFd, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

// A slot whose lock anyone can take belongs to nobody.  Only one that still
// holds data is written: rewriting every free slot on every read would make
// each poll a write of the whole file.
EOSSTS COsUsbPnpList::ClearDeadSlots() {
  std::vector<char> zeros;
  for (unsigned int k = 1; k < m_u32Count; ++k) {
    if (IsOwnSlot(k)) continue;
    char* data = m_current.data() + (size_t)k * m_u32SlotSize;
    if (AllZero(data, m_u32SlotSize) || IsSlotHeld(k)) continue;
    memset(data, 0, m_u32SlotSize);
    if (m_blLowIntegrity) continue;
    zeros.resize(m_u32SlotSize, 0);
    EOSSTS sts = WriteSlot(k, zeros.data(), m_u32SlotSize);
    if (sts != OS_STS_SUCCESS) return sts;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbPnpList::FileRead(bool a_blCopy) {
  // The current image becomes the previous one; the read then fills every
  // slot of the other buffer.
  if (!m_current.empty()) {
    if (!Resize(&m_previous, std::max(m_previous.size(), m_current.size()))) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemAlloc failed...<%lu>", (unsigned long)m_current.size());
      return OS_STS_BUFFER_TOO_SMALL;
    }
    m_previous.swap(m_current);
    m_u32PreviousCount = m_u32Count;
  }
  struct stat sb;
  if (fstat(m_iFd, &sb) != 0) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Size failed...");
    return OS_STS_FAIL;
  }
  unsigned long length = (unsigned long)sb.st_size;
  if (!m_u32SlotSize) {
    EOSSTS sts = length ? ReadHeader() : CreateHeader();
    if (sts != OS_STS_SUCCESS) return sts;
    if (!length) length = m_u32SlotSize + 1;
  }
  EOSSTS sts = ReadSlots(length);
  if (sts == OS_STS_SUCCESS) sts = ClearDeadSlots();
  if (sts != OS_STS_SUCCESS) return sts;
  // The creator puts its header back while the list is empty, in case it was
  // damaged; an intact header is left alone so that a read writes nothing.
  if (!m_blLowIntegrity && m_blCreated) {
    bool empty = true;
    for (unsigned int k = 1; k < m_u32Count && empty; ++k) empty = !Slot(k)[0];
    char header[128];
    snprintf(header, sizeof(header), kHeader, 1, 4096, 8);
    if (empty && strncmp(Slot(0), header, m_u32SlotSize) != 0 && WriteHeader() == OS_STS_SUCCESS)
      memcpy(m_current.data(), header, strlen(header));
  }
  if (a_blCopy) {
    // ReadSlots made the previous image at least as large as this one.
    memcpy(m_previous.data(), m_current.data(), (size_t)m_u32Count * m_u32SlotSize);
    m_u32PreviousCount = m_u32Count;
  }
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Writing

EOSSTS COsUsbPnpList::WriteSlot(unsigned int a_u32Slot, const char* a_pData, size_t a_length) {
  if (pwrite(m_iFd, a_pData, a_length, (off_t)(a_u32Slot * Stride() + m_u32LockSize)) != (ssize_t)a_length) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Write failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Appends slots at the end of the file, by their stride, and locks them.
EOSSTS COsUsbPnpList::Grow(unsigned int a_u32Slots) {
  unsigned long first = m_u32Count <= 1 ? 1 : m_u32Count;
  unsigned long count = first + a_u32Slots;
  size_t image = (size_t)count * m_u32SlotSize + kSpare;
  if (!Fits(count) || !Resize(&m_current, std::max(m_current.size(), image)) ||
      !Resize(&m_reported, std::max(m_reported.size(), (size_t)count))) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemAlloc failed...");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  if (ftruncate(m_iFd, (off_t)(count * Stride())) != 0) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> SetEndOfFile failed...");
    return OS_STS_FAIL;
  }
  m_u32Count = (unsigned int)count;
  for (unsigned int k = (unsigned int)first; k < m_u32Count; ++k) {
    EOSSTS sts = SlotLock(k, 0);
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> SlotLock failed...");
      return sts;
    }
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbPnpList::FileAddEntry(const char* a_szEntry, unsigned int* a_pu32Slot, bool a_blKeep) {
  size_t length = strlen(a_szEntry);
  unsigned int n = (unsigned int)((length + m_u32SlotSize - 1) / m_u32SlotSize);
  if (!n) return OS_STS_SUCCESS;
  unsigned int first = 0;
  for (unsigned int k = 1; k < m_u32Count && !first; ++k) {
    if (SlotLock(k, 0) != OS_STS_SUCCESS) continue;
    if (n <= 1) {
      first = k;
    } else {
      SlotUnlock(k, 0);
    }
  }
  if (!first) {
    first = m_u32Count <= 1 ? 1 : m_u32Count;
    EOSSTS sts = Grow(n);
    if (sts != OS_STS_SUCCESS) return sts;
  }
  char* data = m_current.data() + (size_t)first * m_u32SlotSize;
  memset(data, 0, (size_t)n * m_u32SlotSize);
  memcpy(data, a_szEntry, length);
  for (unsigned int k = 0; k < n; ++k) {
    EOSSTS sts = WriteSlot(first + k, data + (size_t)k * m_u32SlotSize, m_u32SlotSize);
    if (sts != OS_STS_SUCCESS) return sts;
  }
  if (!a_blKeep) memset(data, 0, (size_t)n * m_u32SlotSize);
  m_u32OwnSlot = first;
  m_u32OwnSlotCount = n;
  if (a_pu32Slot) *a_pu32Slot = first;
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbPnpList::Add(const char* a_szEntry, unsigned int* a_pu32Slot, bool a_blKeep) {
  if (!a_szEntry) return OS_STS_BAD_ARGUMENT;
  EOSSTS sts = FileLock();
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Lock failed...");
    return sts;
  }
  // The object tracks one entry: a second one replaces the first.
  if (m_u32OwnSlot) {
    FileUnlock();
    Remove();
    sts = FileLock();
    if (sts != OS_STS_SUCCESS) return sts;
  }
  sts = FileRead(false);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> FileRead failed...");
  } else if ((sts = FileAddEntry(a_szEntry, a_pu32Slot, a_blKeep)) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> FileAddEntry failed...");
  }
  FileUnlock();
  return sts;
}

void COsUsbPnpList::Remove() {
  if (!m_u32OwnSlot || !m_u32OwnSlotCount || m_iFd < 0) {
    m_u32OwnSlot = m_u32OwnSlotCount = 0;
    return;
  }
  if (FileLock() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Lock failed...");
    return;
  }
  std::vector<char> zeros(m_u32SlotSize, 0);
  for (unsigned int k = 0; k < m_u32OwnSlotCount; ++k) {
    // Zeros go in while the slot is still ours, so that no other process
    // can claim the slot and then have its entry wiped.
    if (WriteSlot(m_u32OwnSlot + k, zeros.data(), m_u32SlotSize) != OS_STS_SUCCESS) {
      FileUnlock();
      return;
    }
  }
  for (unsigned int k = 0; k < m_u32OwnSlotCount; ++k) SlotUnlock(m_u32OwnSlot + k, 0);
  m_u32OwnSlot = m_u32OwnSlotCount = 0;
  FileUnlock();
}
