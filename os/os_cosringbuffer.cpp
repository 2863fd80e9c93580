// The shared-memory ring buffer: one writer and one reader process exchange
// records through a mapped file, excluding each other with the block's
// first-byte lock, which neither side ever waits for.
#include "os/os_cosringbuffer.h"

#include <climits>
#include <cstring>

#include "os/os_cosmem.h"

namespace {

// Treats a mapped block as an 88-byte header followed by a ring of records, each a 16-byte record
// header and its padded data. Create or Connect first claims the writer or the reader role, which
// Write and Read then require. Those two take the lock, copy the shared header into m_memheader,
// check it, move the bytes and store the changed fields before unlocking. m_memheader is thus a
// working copy that is out of date once the lock is gone, and the state that counts lives in the
// block. OS_STS_BUSY and OS_STS_NOT_FOUND leave the retry to the caller.
const int kMemoryHeader = 88;
const int kRecordHeader = 16;
// The 88 header bytes are 24 bytes of changing fields followed by these 64, which belong to the
// callers.
const int kUserArea = 64;
const int kUserAreaOffset = 24;
// The first part of the header that the record operations change.
const int kHeaderFields = kUserAreaOffset;

}  // namespace

COsRingBuffer::COsRingBuffer()
    : m_pu8Memory(nullptr),
      m_blWriter(false),
      m_u8RecordsRead(0),
      m_iMapped(0) {
  memset(&m_memheader, 0, sizeof m_memheader);
  memset(&m_recheader, 0, sizeof m_recheader);
}

COsRingBuffer::~COsRingBuffer() { Close(); }

// Tries once. OS_STS_LOCK_HELD is the answer that means the lock is now ours; any other becomes
// OS_STS_BUSY. After a success, each way out of the caller must pass through ReleaseLock or the
// other process stays shut out.
EOSSTS COsRingBuffer::TakeLock() {
  if (!g_posmem) return OS_STS_FAIL;
  if (g_posmem->SharedLock(m_pu8Memory, __FILE__, __LINE__) == OS_STS_LOCK_HELD) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "memory is currently locked, need to retry");
  return OS_STS_BUSY;
}

void COsRingBuffer::ReleaseLock() {
  if (g_posmem) g_posmem->SharedUnlock(m_pu8Memory, __FILE__, __LINE__);
}

void COsRingBuffer::LoadHeader() {
  // Read also without the lock: the other process may change it at any time.
  __atomic_thread_fence(__ATOMIC_ACQUIRE);
  // The checks and the arithmetic use this private copy, so a value cannot change between being
  // tested and being used.
  memcpy(&m_memheader, m_pu8Memory, sizeof m_memheader);
}

// Without the user area only the first 24 bytes are written, which keeps record operations away
// from the callers' bytes.
void COsRingBuffer::StoreHeader(bool a_blWithUserArea) {
  memcpy(m_pu8Memory, &m_memheader, a_blWithUserArea ? sizeof m_memheader : (size_t)kHeaderFields);
  __atomic_thread_fence(__ATOMIC_RELEASE);
}

// The other process writes the header: nothing it says may lead outside the
// mapping.
bool COsRingBuffer::HeaderIsSound(int a_iMapped) {
  const OsRingBufferMemoryHeader& h = m_memheader;
  // Zero stands for a side that has not joined yet. With a total of 200, the other valid offsets
  // run from 88 to 192 in steps of 8.
  auto offsetSound = [&](int32_t a_i32) {
    return a_i32 == 0 || (a_i32 >= kMemoryHeader && a_i32 < h.i32Total && a_i32 % 8 == 0);
  };
  // The total is held against the real mapping first, because the limits for the free count and
  // both offsets are derived from it.
  bool sound = h.i32Total >= kMemoryHeader + kRecordHeader && h.i32Total % 8 == 0 && h.i32Total <= a_iMapped &&
               h.i32Free >= 0 && h.i32Free <= h.i32Total - kMemoryHeader && h.i32Free % 8 == 0 &&
               offsetSound(h.i32Writer) && offsetSound(h.i32Reader);
  if (!sound) OSLOG(OS_LOG_ERROR, "memory header is not valid");
  return sound;
}

// Goes round once at most, so the position must lie less than one ring length past the end. With a
// total of 200, position 208 becomes 96 and 200 becomes 88; the total itself is never returned.
int COsRingBuffer::Wrap(long long a_i64Position) {
  int total = m_memheader.i32Total;
  return a_i64Position >= total ? (int)(kMemoryHeader + (a_i64Position - total)) : (int)a_i64Position;
}

// Splits the copy where the ring ends: with a total of 200, 24 bytes for position 184 go as 16
// bytes there and 8 at 88. Without a wrap the second copy has length zero. The caller must have
// checked that the count fits the ring.
void COsRingBuffer::CopyIn(int a_iPosition, const uint8_t* a_pu8Source, int a_iCount) {
  int first = m_memheader.i32Total - a_iPosition;
  if (first > a_iCount) first = a_iCount;
  memcpy(m_pu8Memory + a_iPosition, a_pu8Source, (size_t)first);
  memcpy(m_pu8Memory + kMemoryHeader, a_pu8Source + first, (size_t)(a_iCount - first));
}

void COsRingBuffer::CopyOut(int a_iPosition, uint8_t* a_pu8Target, int a_iCount) {
  int first = m_memheader.i32Total - a_iPosition;
  if (first > a_iCount) first = a_iCount;
  memcpy(a_pu8Target, m_pu8Memory + a_iPosition, (size_t)first);
  memcpy(a_pu8Target + first, m_pu8Memory + kMemoryHeader, (size_t)(a_iCount - first));
}

// Emptiness is decided by the offsets and the free count, never by the
// 8-bit record counters, which look equal whenever a multiple of 256
// records is pending.
bool COsRingBuffer::IsDataHeaderValid() {
  // Equal offsets alone could mean empty or full. With a total of 200 the ring holds 112 bytes;
  // one record of 96 fills it and brings the writer back to 88, equal to the reader, but the free
  // count is then 0 and not 112.
  return m_memheader.i32Writer != m_memheader.i32Reader ||
         m_memheader.i32Free < m_memheader.i32Total - kMemoryHeader;
}

// The block is requested already locked and stays so until its header is complete, so a process
// that connects meanwhile gets OS_STS_BUSY and never sees a half-written header.
EOSSTS COsRingBuffer::Create(const char* a_szName, bool a_blWriter, int a_iSize) {
  if (m_pu8Memory || !a_szName) {
    OSLOG(OS_LOG_ERROR, "memory already created or connected to");
    return OS_STS_FAIL;
  }
  // The size is checked before any arithmetic on it: rounding INT_MAX up
  // would overflow.
  if (a_iSize < 0 || a_iSize > INT_MAX - BufferOverhead()) {
    OSLOG(OS_LOG_ERROR, "requested size too large");
    return OS_STS_FAIL;
  }
  long long total = (long long)BufferOverhead() + (((long long)a_iSize + 7) & ~7LL);
  // Rounding up can carry the sum past INT_MAX even after the first test has passed.
  if (total > INT_MAX) {
    OSLOG(OS_LOG_ERROR, "requested size too large");
    return OS_STS_FAIL;
  }
  uint8_t* block = nullptr;
  if (g_posmem)
    block = (uint8_t*)g_posmem->SharedAlloc(OS_SHAREDALLOC_CREATETEMPORARY, a_szName, (unsigned long)total, 0,
                                            (unsigned long)total, OS_SHAREDLOCK_LOCK, OS_SHAREDACCESS_NOPAGEFILE,
                                            __FILE__, __LINE__);
  // A block that someone else holds locked is not ours to lay out.
  if (block && g_posmem->SharedTestLock(block, __FILE__, __LINE__) != OS_STS_LOCK_HELD) {
    g_posmem->Free(block, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
    block = nullptr;
  }
  if (!block) {
    OSLOG(OS_LOG_ERROR, "unable to create the memory");
    return OS_STS_FAIL;
  }
  m_pu8Memory = block;
  m_iMapped = (int)total;
  m_blWriter = a_blWriter;
  m_u8RecordsRead = 0;
  memset(&m_memheader, 0, sizeof m_memheader);
  m_memheader.u8Version = 1;
  m_memheader.u8Created = 1;
  m_memheader.i32Total = (int32_t)total;
  // The free count covers the ring without the header. Only the creator's own offset is set next;
  // the other stays 0 until that side connects.
  m_memheader.i32Free = (int32_t)total - kMemoryHeader;
  (a_blWriter ? m_memheader.i32Writer : m_memheader.i32Reader) = kMemoryHeader;
  StoreHeader(true);
  ReleaseLock();
  OSLOGDBG(OS_LOG_INFO, "%s", a_blWriter ? "created as a writer process" : "created as a reader process");
  return OS_STS_SUCCESS;
}

// Joins an existing block in a role nobody has claimed. Failures after the mapping go through
// Close, since a pointer left behind would make the next Create or Connect refuse.
EOSSTS COsRingBuffer::Connect(const char* a_szName, bool a_blWriter) {
  if (m_pu8Memory || !a_szName) {
    OSLOG(OS_LOG_ERROR, "memory already created or connected to");
    return OS_STS_FAIL;
  }
  uint8_t* block = nullptr;
  OsMemSettings settings;
  if (g_posmem) {
    block = (uint8_t*)g_posmem->SharedAlloc(OS_SHAREDALLOC_OPEN, a_szName, 0, 0, 0, OS_SHAREDLOCK_NONE, 0, __FILE__,
                                            __LINE__);
    if (block && (g_posmem->GetSettings((void*)block, &settings, 0) != OS_STS_SUCCESS ||
                  settings.u64Mapped < (unsigned long long)BufferOverhead() || settings.u64Mapped > INT_MAX)) {
      g_posmem->Free(block, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
      block = nullptr;
    }
  }
  if (!block) {
    Close();
    OSLOG(OS_LOG_ERROR, "unable to map view of file");
    return OS_STS_FAIL;
  }
  m_pu8Memory = block;
  m_iMapped = (int)settings.u64Mapped;
  EOSSTS sts = TakeLock();
  if (sts != OS_STS_SUCCESS) {
    Close();
    return sts;
  }
  LoadHeader();
  if (m_memheader.u8Version != 1) {
    ReleaseLock();
    Close();
    OSLOG(OS_LOG_ERROR, "version number not compatible");
    return OS_STS_FAIL;
  }
  if (!HeaderIsSound(m_iMapped)) {
    ReleaseLock();
    Close();
    return OS_STS_FAIL;
  }
  // A nonzero offset marks the role as claimed. Test and claim happen under one lock, so two
  // processes cannot both get it.
  int32_t& own = a_blWriter ? m_memheader.i32Writer : m_memheader.i32Reader;
  if (own != 0) {
    ReleaseLock();
    Close();
    OSLOG(OS_LOG_ERROR, "%s", a_blWriter ? "writer process is already in use" : "reader process is already in use");
    return OS_STS_FAIL;
  }
  // Both sides start at 88, so a reader that joins late still finds the first record written.
  own = kMemoryHeader;
  StoreHeader(false);
  ReleaseLock();
  m_blWriter = a_blWriter;
  m_u8RecordsRead = 0;
  OSLOGDBG(OS_LOG_INFO, "%s", a_blWriter ? "connected as a writer process" : "connected as a reader process");
  return OS_STS_SUCCESS;
}

// Stores one record with as many of the bytes as fit. A short write is a success too, so the
// caller must compare a_piWritten with its count and send the rest itself.
EOSSTS COsRingBuffer::Write(const void* a_pvBuffer, int a_iOffset, int a_iCount, int* a_piWritten) {
  if (!m_pu8Memory || !m_blWriter || !a_pvBuffer || a_iCount <= 0 || a_iOffset < 0) {
    OSLOG(OS_LOG_ERROR, "memory not created/connected OR not setup as writer");
    return OS_STS_FAIL;
  }
  EOSSTS sts = TakeLock();
  if (sts != OS_STS_SUCCESS) return sts;
  LoadHeader();
  if (!HeaderIsSound(m_iMapped) || m_memheader.i32Writer == 0) {
    ReleaseLock();
    return OS_STS_FAIL;
  }
  const int total = m_memheader.i32Total;
  int writer = m_memheader.i32Writer;
  int free = m_memheader.i32Free;
  // Offsets are multiples of 8, so the skipped tail is 8 bytes. Only locals change here: giving up
  // below leaves the shared header as it was. Read makes the same test and so skips the same
  // bytes.
  if (writer + kRecordHeader > total) {
    // A record header is never split: the tail bytes are skipped.
    free -= total - writer;
    writer = kMemoryHeader;
  }
  if (free < kRecordHeader + 8) {
    ReleaseLock();
    OSLOGDBG(OS_LOG_INFO, "not enough free space, need to retry...%d < (%d + %d)", free, kRecordHeader, 8);
    return OS_STS_NOT_FOUND;
  }
  // With 40 bytes free, a request for 100 stores 24, because the record header takes 16.
  int n = a_iCount < free - kRecordHeader ? a_iCount : free - kRecordHeader;
  int data = Wrap((long long)writer + kRecordHeader);
  CopyIn(data, (const uint8_t*)a_pvBuffer + a_iOffset, n);
  memset(&m_recheader, 0, sizeof m_recheader);
  m_recheader.i32Length = n;
  memcpy(m_pu8Memory + writer, &m_recheader, sizeof m_recheader);
  m_memheader.i32Free = free - kRecordHeader - RoundUp(n);
  m_memheader.i32Writer = Wrap((long long)data + RoundUp(n));
  m_memheader.u8Written++;
  StoreHeader(false);
  ReleaseLock();
  OSLOGDBG(OS_LOG_INFO, "wrote %d bytes to memory", n);
  if (a_piWritten) *a_piWritten = n;
  return OS_STS_SUCCESS;
}

// Takes bytes from the oldest record only, so one call never joins two records. A record larger
// than the buffer is read over several calls, with a_piLeft telling how much of it remains.
EOSSTS COsRingBuffer::Read(void* a_pvBuffer, int a_iOffset, int a_iCount, int* a_piRead, int* a_piLeft) {
  if (!m_pu8Memory || m_blWriter || !a_pvBuffer || a_iCount <= 0 || a_iOffset < 0) {
    OSLOG(OS_LOG_ERROR, "memory not created/connected OR not setup as reader");
    return OS_STS_FAIL;
  }
  // A first look without the lock spares the lock while nothing is there.
  LoadHeader();
  if (!IsDataHeaderValid()) return OS_STS_NOT_FOUND;

  EOSSTS sts = TakeLock();
  if (sts != OS_STS_SUCCESS) return sts;
  // The first look may be out of date by now, so the header is loaded and tested again under the
  // lock.
  LoadHeader();
  if (!HeaderIsSound(m_iMapped) || m_memheader.i32Reader == 0) {
    ReleaseLock();
    return OS_STS_FAIL;
  }
  if (!IsDataHeaderValid()) {
    ReleaseLock();
    OSLOGDBG(OS_LOG_INFO, "no data to read");
    return OS_STS_NOT_FOUND;
  }
  const int total = m_memheader.i32Total;
  int reader = m_memheader.i32Reader;
  if (reader + kRecordHeader > total) {
    // The writer skipped these tail bytes: give them back.
    m_memheader.i32Free += total - reader;
    reader = kMemoryHeader;
    m_memheader.i32Reader = reader;
  }
  memcpy(&m_recheader, m_pu8Memory + reader, sizeof m_recheader);
  const int length = m_recheader.i32Length;
  // The record header comes from the other process as well; these bounds keep the copy inside the
  // ring and the wrap to a single turn.
  if (length <= 0 || length > total - kMemoryHeader - kRecordHeader || m_recheader.i32Read < 0 ||
      m_recheader.i32Read > length) {
    ReleaseLock();
    OSLOGDBG(OS_LOG_INFO, "no data to read");
    return OS_STS_NOT_FOUND;
  }
  // Continues behind what earlier calls took: a 48-byte record read 32 bytes at a time gives 32
  // with 16 left, then 16 with 0 left.
  int data = Wrap((long long)reader + kRecordHeader + m_recheader.i32Read);
  int n = a_iCount < length - m_recheader.i32Read ? a_iCount : length - m_recheader.i32Read;
  CopyOut(data, (uint8_t*)a_pvBuffer + a_iOffset, n);
  m_recheader.i32Read += n;
  int left = length - m_recheader.i32Read;
  // Space is given back only once the whole record is read, 64 bytes for a record of 48. Until
  // then the reader offset stays on it, and i32Read in the shared record header keeps the place.
  if (left == 0) {
    memset(&m_recheader, 0, sizeof m_recheader);
    m_memheader.i32Free += kRecordHeader + RoundUp(length);
    m_memheader.i32Reader = Wrap((long long)reader + kRecordHeader + RoundUp(length));
    m_u8RecordsRead++;
  }
  memcpy(m_pu8Memory + reader, &m_recheader, sizeof m_recheader);
  StoreHeader(false);
  ReleaseLock();
  OSLOGDBG(OS_LOG_INFO, "read %d bytes from memory", n);
  if (a_piRead) *a_piRead = n;
  if (a_piLeft) *a_piLeft = left;
  return OS_STS_SUCCESS;
}

// Looks without the lock, so the answer is a snapshot. It counts the unread bytes of the oldest
// record, not of the whole ring, and 0 also stands for wrong use or an unsound header.
int COsRingBuffer::AvailableBytes() {
  if (!m_pu8Memory || m_blWriter) {
    OSLOG(OS_LOG_ERROR, "memory not created/connected OR not setup as reader");
    return 0;
  }
  LoadHeader();
  if (!IsDataHeaderValid() || !HeaderIsSound(m_iMapped) || m_memheader.i32Reader == 0) return 0;
  int reader = m_memheader.i32Reader;
  // Steps over a skipped tail for this look only; the stored offset is moved by Read.
  if (reader + kRecordHeader > m_memheader.i32Total) reader = kMemoryHeader;
  OsRingBufferRecordHeader record;
  memcpy(&record, m_pu8Memory + reader, sizeof record);
  if (record.i32Length <= 0 || record.i32Read < 0 || record.i32Read > record.i32Length) return 0;
  return record.i32Length - record.i32Read;
}

// Open to both roles. No offset from the header is followed, so its soundness is not tested. More
// than 64 bytes are cut to 64; fewer leave the remaining user bytes as they were.
EOSSTS COsRingBuffer::UserAreaWrite(const void* a_pvBytes, int a_iCount, int* a_piStored) {
  if (!m_pu8Memory) {
    OSLOG(OS_LOG_ERROR, "memory not created/connected");
    return OS_STS_FAIL;
  }
  if (!a_pvBytes || a_iCount < 0) return OS_STS_FAIL;
  EOSSTS sts = TakeLock();
  if (sts != OS_STS_SUCCESS) return sts;
  LoadHeader();
  int n = a_iCount < kUserArea ? a_iCount : kUserArea;
  memcpy(m_memheader.au8User, a_pvBytes, (size_t)n);
  memcpy(m_pu8Memory + kUserAreaOffset, m_memheader.au8User, (size_t)n);
  ReleaseLock();
  OSLOGDBG(OS_LOG_INFO, "wrote %d bytes to user area", n);
  if (a_piStored) *a_piStored = n;
  return OS_STS_SUCCESS;
}

// Asking for 100 bytes succeeds with 64, so a_piCopied tells how much of the buffer is filled.
EOSSTS COsRingBuffer::UserAreaRead(void* a_pvBuffer, int a_iCount, int* a_piCopied) {
  if (!m_pu8Memory) {
    OSLOG(OS_LOG_ERROR, "memory not created/connected");
    return OS_STS_FAIL;
  }
  if (!a_pvBuffer || a_iCount < 0) return OS_STS_FAIL;
  EOSSTS sts = TakeLock();
  if (sts != OS_STS_SUCCESS) return sts;
  LoadHeader();
  int n = a_iCount < kUserArea ? a_iCount : kUserArea;
  memcpy(a_pvBuffer, m_memheader.au8User, (size_t)n);
  ReleaseLock();
  OSLOGDBG(OS_LOG_INFO, "read %d bytes from user data", n);
  if (a_piCopied) *a_piCopied = n;
  return OS_STS_SUCCESS;
}

// May be called again or with nothing mapped. It does not release the lock, so callers that hold
// it do that first, while the pointer is still set.
void COsRingBuffer::Close() {
  if (m_pu8Memory && g_posmem) g_posmem->Free(m_pu8Memory, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  m_pu8Memory = nullptr;
  m_iMapped = 0;
  m_blWriter = false;
  m_u8RecordsRead = 0;
}
