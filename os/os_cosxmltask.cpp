// The task-message builder: the body, its buffer, the envelope, commands,
// arguments and pass-through fragments.
#include "os/os_cosxmltask.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml_chars.h"
#include "os/os_cosxmltask_digits.h"

namespace {

const unsigned int kMinimumCapacity = 65536;
const unsigned long kNameSize = 64;
const unsigned long kFieldWidth = 20;

// The start tag as StartTask writes it: bytes still unknown, id and reply unset.
const char kEnvelopeStart[] =
    "<task bytes='####################' id='00000000000000000000' reply='00000000000000000000'>\n";
const unsigned long kEnvelopeStartLength = sizeof kEnvelopeStart - 1;  // 91
const unsigned long kBytesPosition = 13;
const unsigned long kIdPosition = 39;
const unsigned long kReplyPosition = 68;
const char kEnvelopeEnd[] = "</task>\n";
const unsigned long kEnvelopeEndLength = sizeof kEnvelopeEnd - 1;

const char kOverflow[] = "xmltask>>> overflow...";
const char kOutOfOrder[] = "xmltask>>> out of order...";
const char kNameIsNull[] = "xmltask>>> a_pszName is null...";
const char kNoBuffer[] = "GetXmlTaskBuffer failed...";

const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t";
// A run of tabs written as one word, longer than the deepest indent.
const unsigned long kSpill = 16;
const char kSpillTabs[kSpill + 1] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
// An argument value whose length the writer works out itself.
const unsigned long kUnmeasured = ~0UL;
const int kMaximumIndent = 10;

// The characters that end the scan of a plain value: its terminator and
// the three that make it markup.
struct ValueStops {
  bool abStop[256];
  constexpr ValueStops() : abStop() {
    abStop[0] = abStop[(unsigned char)'<'] = abStop[(unsigned char)'>'] = abStop[(unsigned char)'&'] = true;
  }
};
constexpr ValueStops kValueStops;

// The characters that end the quick scan of a value: those above, and every
// byte that is not printable ASCII (a control, or part of a multi-byte
// character), which must be looked at more closely.
struct PlainStops {
  bool abStop[256];
  constexpr PlainStops() : abStop() {
    for (int c = 0; c < 256; ++c) abStop[c] = c < 0x20 || c >= 0x80 || kValueStops.abStop[c];
  }
};
constexpr PlainStops kPlainStops;

// Whether a value holds markup and must go into CDATA.
bool NeedsCdata(const char* a_szValue) {
  if (!a_szValue) return false;
  const char* at = a_szValue;
  while (!kValueStops.abStop[(unsigned char)*at]) ++at;
  return *at != 0;
}

// Length of a value once wrapped in CDATA, with every "]]>" split and
// every character XML does not take replaced.
unsigned long CdataLength(const char* a_szValue) {
  unsigned long length = 0;
  OsXmlCdataCharsPieces(a_szValue, [&](const char*, size_t a_length) { length += a_length; });
  return length;
}

// Copies from one to two words' worth of characters as two overlapping
// words, the first and the last.
template <class Word>
void CopyEnds(char* a_pszAt, const char* a_szText, unsigned long a_u64Length) {
  Word head, tail;
  memcpy(&head, a_szText, sizeof head);
  memcpy(&tail, a_szText + a_u64Length - sizeof tail, sizeof tail);
  memcpy(a_pszAt, &head, sizeof head);
  memcpy(a_pszAt + a_u64Length - sizeof tail, &tail, sizeof tail);
}

// Names and most values are a few characters long: those are copied in
// words instead of through a call.
char* WriteText(char* a_pszAt, const char* a_szText, unsigned long a_u64Length) {
  if (a_u64Length > 16)
    memcpy(a_pszAt, a_szText, a_u64Length);
  else if (a_u64Length >= 8)
    CopyEnds<uint64_t>(a_pszAt, a_szText, a_u64Length);
  else if (a_u64Length >= 4)
    CopyEnds<uint32_t>(a_pszAt, a_szText, a_u64Length);
  else if (a_u64Length >= 2)
    CopyEnds<uint16_t>(a_pszAt, a_szText, a_u64Length);
  else if (a_u64Length == 1)
    a_pszAt[0] = a_szText[0];
  return a_pszAt + a_u64Length;
}

char* WriteTabs(char* a_pszAt, unsigned long a_u64Count) {
  memset(a_pszAt, '\t', a_u64Count);
  return a_pszAt + a_u64Count;
}

// Whether every byte of the word is a decimal digit: all of them in 0x30 to
// 0x3f, and still so with 6 added (which carries no byte into the next).
bool AreDigits(uint64_t a_u64Word) {
  const uint64_t high = 0xf0f0f0f0f0f0f0f0ULL, digits = 0x3030303030303030ULL;
  return (a_u64Word & high) == digits && ((a_u64Word + 0x0606060606060606ULL) & high) == digits;
}

// Whether a 20-character field holds digits only, read as three words (the
// last overlapping the second).
bool IsFieldText(const char* a_szField) {
  uint64_t words[3];
  memcpy(&words[0], a_szField, 8);
  memcpy(&words[1], a_szField + 8, 8);
  memcpy(&words[2], a_szField + kFieldWidth - 8, 8);
  return AreDigits(words[0]) && AreDigits(words[1]) && AreDigits(words[2]);
}

// Whether the text starts with the envelope as the builder writes it, its
// bytes and id fields digits: then each attribute is first found where
// StartTask puts it, and no search is needed.
bool IsStandardEnvelope(const char* a_szTask, unsigned long a_u64Length) {
  return a_u64Length >= kEnvelopeStartLength && memcmp(a_szTask, kEnvelopeStart, kBytesPosition) == 0 &&
         memcmp(a_szTask + kBytesPosition + kFieldWidth, kEnvelopeStart + kBytesPosition + kFieldWidth,
                kIdPosition - kBytesPosition - kFieldWidth) == 0 &&
         memcmp(a_szTask + kIdPosition + kFieldWidth, kEnvelopeStart + kIdPosition + kFieldWidth,
                kReplyPosition - kIdPosition - kFieldWidth) == 0 &&
         IsFieldText(a_szTask + kBytesPosition) && IsFieldText(a_szTask + kIdPosition);
}

char* WriteCdata(char* a_pszAt, const char* a_szValue) {
  OsXmlCdataCharsPieces(a_szValue, [&](const char* a_szPiece, size_t a_length) {
    a_pszAt = WriteText(a_pszAt, a_szPiece, a_length);
  });
  return a_pszAt;
}

// A plain text value as written, characters XML does not take replaced.
char* WritePlainText(char* a_pszAt, const char* a_szValue, unsigned long a_u64Length) {
  OsXmlCharsPieces(a_szValue, a_u64Length, [&](const char* a_szPiece, size_t a_length) {
    a_pszAt = WriteText(a_pszAt, a_szPiece, a_length);
  });
  return a_pszAt;
}

// The rest of PlainValueEnd once the quick scan stopped on a byte other
// than the terminator: kept out of line, as most values never need it.
__attribute__((noinline)) const char* PlainValueEndSlow(const char* a_pAt) {
  for (const char* at = a_pAt;;) {
    // The terminator stops OsXmlCharLength as it stops the scan.
    const size_t length = kValueStops.abStop[(unsigned char)*at] ? 0 : OsXmlCharLength(at, ~(size_t)0);
    if (!length) return nullptr;
    at += length;
    while (!kPlainStops.abStop[(unsigned char)*at]) ++at;
    if (!*at) return at;
  }
}

// The end of a plain value that needs nothing done to it, or null when it
// holds markup, a character XML does not take or bytes that are not UTF-8.
inline const char* PlainValueEnd(const char* a_szValue) {
  const char* at = a_szValue;
  while (!kPlainStops.abStop[(unsigned char)*at]) ++at;
  return *at ? PlainValueEndSlow(at) : at;
}

}  // namespace

class COsXmlTaskImpl {
 public:
  char* m_pszBuffer = nullptr;       // own buffer; null in named mode
  unsigned long m_u64Length = 0;     // characters written
  unsigned long m_u64BytesPosition = 0;
  unsigned long m_u64IdPosition = 0;
  unsigned long m_u64ReplyPosition = 0;
  bool m_blStarted = false;
  bool m_blCommandOpen = false;
  char m_szName[kNameSize] = "";     // empty: own buffer
  unsigned int m_u32Capacity = 0;
  unsigned int m_u32Depth = 0;
  bool m_blError = false;
  // Bytes past this mark were never written in any block this builder used,
  // so clearing need not zero the whole capacity every time.
  unsigned long m_u64Dirty = 0;
  // The block fetched by the write in progress (Reserve, then Commit).
  char* m_pszCurrent = nullptr;
  // The capacity the builder was made with, and the most its own buffer may
  // grow to (at most that capacity: it never grows).
  unsigned int m_u32Base = 0;
  unsigned int m_u32Limit = 0;

  bool IsNamed() const { return m_szName[0] != 0; }

  // Moves the text into an own buffer of the new capacity; false (nothing
  // changed) when it cannot be had.
  bool Resize(unsigned int a_u32Capacity) {
    char* buffer = static_cast<char*>(OsMemAlloc(a_u32Capacity));
    if (!buffer) return false;
    const unsigned long kept = std::min<unsigned long>(m_u64Dirty, std::min(m_u32Capacity, a_u32Capacity));
    memcpy(buffer, m_pszBuffer, kept);
    memset(buffer + kept, 0, a_u32Capacity - kept);
    OsMemFree(m_pszBuffer);
    m_pszBuffer = buffer;
    m_u32Capacity = a_u32Capacity;
    m_u64Dirty = kept;
    return true;
  }

  // Room for a_u64Count more characters and a terminator: the own buffer at
  // least doubles, so that a long text is copied a few times only.
  bool Grow(unsigned long a_u64Count) {
    const unsigned long needed = m_u64Length + a_u64Count + 1;
    if (IsNamed() || !m_pszBuffer || needed > m_u32Limit) return false;
    const unsigned long doubled = 2UL * m_u32Capacity;
    return Resize((unsigned int)std::min<unsigned long>(std::max(doubled, needed), m_u32Limit));
  }

  // Named: the calling thread's block of the tracked allocator's
  // thread-safe memory, made or grown to the capacity on first use.
  char* Buffer() {
    if (!IsNamed()) return m_pszBuffer;
    if (!g_posmem) return nullptr;
    return static_cast<char*>(g_posmem->ThreadSafeAlloc(m_szName, m_u32Capacity, __FILE__, __LINE__, OS_LOG_MEM));
  }
};

// ---------------------------------------------------------------------------
// Life cycle and the buffer.

COsXmlTask::COsXmlTask(const char* a_szName, unsigned int a_u32Size) : m_posxmltaskimpl(nullptr) {
  COsXmlTaskImpl* impl = new (std::nothrow) COsXmlTaskImpl;
  if (!impl) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)impl, (int)sizeof(COsXmlTaskImpl),
           "COsXmlTaskImpl");
  m_posxmltaskimpl = impl;
  impl->m_u32Capacity = a_u32Size > kMinimumCapacity ? a_u32Size : kMinimumCapacity;
  impl->m_u32Base = impl->m_u32Limit = impl->m_u32Capacity;
  if (a_szName && a_szName[0]) {
    // The thread-safe allocator keys its blocks with ':' around the name.
    if (strlen(a_szName) >= kNameSize || strchr(a_szName, ':')) {
      SetError("xmltask>>> the name must be at most 63 characters without ':'...");
      return;
    }
    memcpy(impl->m_szName, a_szName, strlen(a_szName) + 1);
    return;
  }
  impl->m_pszBuffer = static_cast<char*>(OsMemAlloc(impl->m_u32Capacity));
  if (!impl->m_pszBuffer) {
    SetError("OsMemAlloc failed");
    return;
  }
  memset(impl->m_pszBuffer, 0, impl->m_u32Capacity);
}

COsXmlTask::~COsXmlTask() {
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  if (!impl) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)impl);
  if (impl->IsNamed()) {
    if (g_posmem) g_posmem->ThreadSafeFree(impl->m_szName, __FILE__, __LINE__, OS_LOG_MEM);
  } else {
    OsMemFree(impl->m_pszBuffer);
  }
  m_posxmltaskimpl = nullptr;
  delete impl;
}

bool COsXmlTask::CheckBody() {
  if (m_posxmltaskimpl) return true;
  OSLOG(OS_LOG_PROGRAM, "m_posxmltaskimpl is null...");
  return false;
}

void COsXmlTask::SetError(const char* a_szMessage) {
  OSLOG(OS_LOG_PROGRAM, "%s", a_szMessage);
  if (m_posxmltaskimpl) m_posxmltaskimpl->m_blError = true;
}

// Room for a_u64Count characters and a terminator at the end of the text, or
// null (the error set) when they would reach the capacity.  Nothing is
// written for an element that does not fit.
char* COsXmlTask::Reserve(unsigned long a_u64Count, const char* a_szOverflowMessage) {
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  impl->m_pszCurrent = impl->Buffer();
  if (!impl->m_pszCurrent) {
    SetError(kNoBuffer);
    return nullptr;
  }
  if (a_u64Count >= impl->m_u32Capacity - impl->m_u64Length) {
    if (!impl->Grow(a_u64Count)) {
      if (a_szOverflowMessage)
        SetError(a_szOverflowMessage);
      else
        impl->m_blError = true;
      return nullptr;
    }
    impl->m_pszCurrent = impl->m_pszBuffer;
  }
  return impl->m_pszCurrent + impl->m_u64Length;
}

void COsXmlTask::SetGrowthLimit(unsigned int a_u32Limit) {
  if (!CheckBody()) return;
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  impl->m_u32Limit = std::max(a_u32Limit, impl->m_u32Base);
}

void COsXmlTask::Commit(unsigned long a_u64Count) {
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  impl->m_u64Length += a_u64Count;
  impl->m_pszCurrent[impl->m_u64Length] = 0;
  impl->m_u64Dirty = std::max(impl->m_u64Dirty, impl->m_u64Length + 1);
}

// One line "<name>" or "</name>" after a_u32Tabs tabs.
bool COsXmlTask::WriteTagLine(unsigned int a_u32Tabs, bool a_blClosing, const char* a_szName) {
  const unsigned long nameLength = strlen(a_szName);
  const unsigned long count = a_u32Tabs + (a_blClosing ? 2 : 1) + nameLength + 2;
  char* at = Reserve(count, kOverflow);
  if (!at) return false;
  at = WriteTabs(at, a_u32Tabs);
  at = WriteText(at, a_blClosing ? "</" : "<", a_blClosing ? 2 : 1);
  at = WriteText(at, a_szName, nameLength);
  WriteText(at, ">\n", 2);
  Commit(count);
  return true;
}

// Overwrites one fixed-width envelope field; a field that is not in the
// text (position 0) stays as it is.
void COsXmlTask::WriteField(unsigned long a_u64Position, unsigned long a_u64Value) {
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  if (!a_u64Position) return;
  char* buffer = impl->Buffer();
  if (!buffer) {
    SetError(kNoBuffer);
    return;
  }
  if (a_u64Position + kFieldWidth > impl->m_u64Length) {
    SetError("xmltask>>> field does not fit the text...");
    return;
  }
  OsXmlZeroPadded(buffer + a_u64Position, (unsigned int)kFieldWidth, a_u64Value);
}

void COsXmlTask::Clear() {
  if (!CheckBody()) return;
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  // A grown buffer is given back with its text: the memory follows the
  // message being written, not the longest one ever written.  Kept when a
  // smaller one cannot be had.
  if (impl->m_u32Capacity > impl->m_u32Base && !impl->IsNamed()) {
    const unsigned long dirty = impl->m_u64Dirty;
    impl->m_u64Dirty = 0;  // none of the text goes along
    if (!impl->Resize(impl->m_u32Base)) impl->m_u64Dirty = dirty;
  }
  char* buffer = impl->Buffer();
  if (buffer) memset(buffer, 0, std::min<unsigned long>(impl->m_u64Dirty, impl->m_u32Capacity));
  // Named blocks of other threads may still hold text up to the mark.
  if (!impl->IsNamed()) impl->m_u64Dirty = 0;
  impl->m_u64Length = 0;
  impl->m_u64BytesPosition = impl->m_u64IdPosition = impl->m_u64ReplyPosition = 0;
  impl->m_blStarted = impl->m_blCommandOpen = false;
  impl->m_u32Depth = 0;
  impl->m_blError = false;
}

char* COsXmlTask::GetTaskBuffer() {
  if (!CheckBody()) return nullptr;
  return m_posxmltaskimpl->Buffer();
}

EOSSTS COsXmlTask::SetTaskBuffer(const char* a_szTask) {
  if (!CheckBody()) return OS_STS_FAIL;
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  if (!impl->Buffer()) {
    OSLOG(OS_LOG_PROGRAM, "%s", kNoBuffer);
    return OS_STS_FAIL;
  }
  Clear();
  if (!a_szTask) {
    SetError("xmltask>>> a_szTask is null...");
    return OS_STS_FAIL;
  }
  const unsigned long length = strlen(a_szTask);
  char* at = Reserve(length, kOverflow);
  if (!at) return OS_STS_BUFFER_TOO_SMALL;
  memcpy(at, a_szTask, length);
  Commit(length);
  if (IsStandardEnvelope(a_szTask, length)) {
    impl->m_u64BytesPosition = kBytesPosition;
    impl->m_u64IdPosition = kIdPosition;
    impl->m_u64ReplyPosition = kReplyPosition;
    return OS_STS_SUCCESS;
  }
  auto positionAfter = [a_szTask](const char* a_szAttribute) -> unsigned long {
    const char* found = strstr(a_szTask, a_szAttribute);
    return found ? (unsigned long)(found - a_szTask) + strlen(a_szAttribute) : 0;
  };
  impl->m_u64IdPosition = positionAfter("id='");
  impl->m_u64ReplyPosition = positionAfter("reply='");
  impl->m_u64BytesPosition = positionAfter("bytes='");
  return OS_STS_SUCCESS;
}

unsigned long COsXmlTask::Size() {
  if (!CheckBody()) return 0;
  return m_posxmltaskimpl->m_u64Length;
}

unsigned long COsXmlTask::Capacity() {
  if (!CheckBody()) return 0;
  return m_posxmltaskimpl->m_u32Capacity;
}

bool COsXmlTask::IsError(bool a_blReset) {
  if (!CheckBody()) return false;
  const bool error = m_posxmltaskimpl->m_blError;
  if (a_blReset) m_posxmltaskimpl->m_blError = false;
  return error;
}

// ---------------------------------------------------------------------------
// The envelope.

void COsXmlTask::StartTask(int a_iTaskId, int a_iReplyId, const char* a_szStatus) {
  if (!CheckBody()) return;
  Clear();
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  char* at = Reserve(kEnvelopeStartLength, kOverflow);
  if (!at) return;
  WriteText(at, kEnvelopeStart, kEnvelopeStartLength);
  Commit(kEnvelopeStartLength);
  impl->m_blStarted = true;
  impl->m_u64BytesPosition = kBytesPosition;
  impl->m_u64IdPosition = kIdPosition;
  impl->m_u64ReplyPosition = kReplyPosition;
  if (a_iTaskId != 0) SetId(a_iTaskId);
  if (a_iReplyId != 0) SetReplyId(a_iReplyId);
  if (a_szStatus && a_szStatus[0]) AddStatus(a_szStatus);
}

void COsXmlTask::SetId(int a_iTaskId) {
  if (!CheckBody()) return;
  if (a_iTaskId < 0) {
    SetError("xmltask>>> a_nTaskId is negative...");
    return;
  }
  WriteField(m_posxmltaskimpl->m_u64IdPosition, (unsigned long)a_iTaskId);
}

void COsXmlTask::SetReplyId(int a_iReplyId) {
  if (!CheckBody()) return;
  if (a_iReplyId < 0) {
    SetError("xmltask>>> a_nReplyId is negative...");
    return;
  }
  WriteField(m_posxmltaskimpl->m_u64ReplyPosition, (unsigned long)a_iReplyId);
}

// A task read from elsewhere may answer an id beyond int: the field is
// 20 digits wide, so it is echoed whole.
void COsXmlTask::WriteReplyField(unsigned long a_u64ReplyId) {
  if (!CheckBody()) return;
  WriteField(m_posxmltaskimpl->m_u64ReplyPosition, a_u64ReplyId);
}

void COsXmlTask::WriteIdField(unsigned long a_u64TaskId) {
  if (!CheckBody()) return;
  WriteField(m_posxmltaskimpl->m_u64IdPosition, a_u64TaskId);
}

void COsXmlTask::SetBytes() {
  if (!CheckBody()) return;
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  char* buffer = impl->Buffer();
  if (!buffer) {
    SetError(kNoBuffer);
    return;
  }
  WriteField(impl->m_u64BytesPosition, strnlen(buffer, impl->m_u32Capacity));
}

void COsXmlTask::FinalizeTask() {
  if (!CheckBody()) return;
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  if (!impl->m_blStarted || impl->m_blCommandOpen) {
    SetError(kOutOfOrder);
    return;
  }
  if (impl->m_u32Depth != 0) {
    OSLOG(OS_LOG_PROGRAM, "xmltask>>> depth error...%d, must be 0", (int)impl->m_u32Depth);
    impl->m_blError = true;
    return;
  }
  impl->m_blStarted = false;
  char* at = Reserve(kEnvelopeEndLength, nullptr);
  if (!at) {
    OSLOG(OS_LOG_PROGRAM, "buffer overflow...%d", (int)(impl->m_u64Length + kEnvelopeEndLength));
    return;
  }
  WriteText(at, kEnvelopeEnd, kEnvelopeEndLength);
  Commit(kEnvelopeEndLength);
  WriteField(impl->m_u64BytesPosition, impl->m_u64Length);
}

// ---------------------------------------------------------------------------
// Commands.

void COsXmlTask::StartCommand(const char* a_szName, unsigned int a_u32Depth) {
  if (!CheckBody()) return;
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  if (!a_szName) {
    SetError(kNameIsNull);
    return;
  }
  if (!impl->m_blStarted) {
    SetError(kOutOfOrder);
    return;
  }
  if (a_u32Depth != impl->m_u32Depth + 1) {
    OSLOG(OS_LOG_PROGRAM, "xmltask>>> depth error...%d, must be %d", (int)a_u32Depth, (int)impl->m_u32Depth + 1);
    impl->m_blError = true;
    return;
  }
  WriteTagLine(a_u32Depth, false, a_szName);
  impl->m_u32Depth = a_u32Depth;
  impl->m_blCommandOpen = true;
}

void COsXmlTask::FinalizeCommand(const char* a_szName) {
  if (!CheckBody()) return;
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  if (!a_szName) {
    SetError(kNameIsNull);
    return;
  }
  if (!impl->m_blStarted || !impl->m_blCommandOpen) {
    SetError(kOutOfOrder);
    return;
  }
  if (impl->m_u32Depth == 0) {
    SetError("xmltask>>> depth error...0, must be 1 or more");
    return;
  }
  WriteTagLine(impl->m_u32Depth, true, a_szName);
  impl->m_u32Depth -= 1;
  impl->m_blCommandOpen = impl->m_u32Depth > 0;
}

// Every reply starts with its status block: with the own buffer, nothing
// open yet and a plain word, the block goes in as one piece.
void COsXmlTask::AddStatus(const char* a_szStatus) {
  static const char kHead[] = "\t<reportstatus>\n\t\t<status>";
  static const char kTail[] = "</status>\n\t</reportstatus>\n";
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  const char* end = a_szStatus ? PlainValueEnd(a_szStatus) : nullptr;
  if (impl && end && !impl->IsNamed() && impl->m_pszBuffer && impl->m_blStarted && impl->m_u32Depth == 0) {
    const unsigned long length = (unsigned long)(end - a_szStatus);
    const unsigned long count = sizeof kHead - 1 + length + sizeof kTail - 1;
    if (count < impl->m_u32Capacity - impl->m_u64Length) {
      char* at = impl->m_pszBuffer + impl->m_u64Length;
      memcpy(at, kHead, sizeof kHead - 1);
      at = WriteText(at + sizeof kHead - 1, a_szStatus, length);
      memcpy(at, kTail, sizeof kTail);  // with its terminator
      impl->m_u64Length += count;
      if (impl->m_u64Dirty <= impl->m_u64Length) impl->m_u64Dirty = impl->m_u64Length + 1;
      impl->m_blCommandOpen = false;
      return;
    }
  }
  StartCommand("reportstatus", 1);
  AddArgument("status", a_szStatus);
  FinalizeCommand("reportstatus");
}

void COsXmlTask::StartNonTask(const char* a_szName, unsigned int a_u32Depth) {
  if (!CheckBody()) return;
  Clear();
  if (!a_szName) {
    SetError(kNameIsNull);
    return;
  }
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  WriteTagLine(a_u32Depth, false, a_szName);
  impl->m_u32Depth = a_u32Depth;
  impl->m_blStarted = true;
  impl->m_blCommandOpen = a_u32Depth != 0;
}

void COsXmlTask::FinalizeNonTask(const char* a_szName) {
  if (!CheckBody()) return;
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  if (!a_szName) {
    SetError(kNameIsNull);
    return;
  }
  if (!impl->m_blStarted || (impl->m_blCommandOpen && impl->m_u32Depth == 0)) {
    SetError(kOutOfOrder);
    return;
  }
  WriteTagLine(impl->m_u32Depth, true, a_szName);
  // The terminator belongs to the text of a plain element.
  char* buffer = impl->Buffer();
  if (buffer) {
    buffer[impl->m_u64Length] = 0;
    impl->m_u64Length += 1;
    impl->m_u64Dirty = std::max(impl->m_u64Dirty, impl->m_u64Length);
  }
  impl->m_blStarted = impl->m_blCommandOpen = false;
  impl->m_u32Depth = 0;
}

// ---------------------------------------------------------------------------
// Arguments.

// The one body of every argument: depth + 1 tabs (none inline), then
// <name>value</name> and a line feed, the value in CDATA when asked.  A
// value of known length is the builder's own text (digits); any other is
// text from anywhere, written with every character XML does not take
// replaced, and measured as written before the room is checked.
void COsXmlTask::WriteArgument(const char* a_szName, const char* a_szValue, bool a_blCdata, bool a_blInline,
                               unsigned long a_u64PlainLength, bool a_blFirstLevel) {
  if (!CheckBody()) return;
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  if (!a_szName || !a_szValue) {
    SetError("xmltask>>> a_pszName or a_pszValue is null...");
    return;
  }
  const bool placed = impl->m_blCommandOpen || a_blInline || (a_blFirstLevel && impl->m_u32Depth == 0);
  if (!impl->m_blStarted || !placed) {
    SetError(kOutOfOrder);
    return;
  }
  const unsigned long tabs = a_blInline ? 0 : impl->m_u32Depth + 1;
  const unsigned long nameLength = strlen(a_szName);
  const bool ownText = a_u64PlainLength != kUnmeasured;
  unsigned long valueLength = a_u64PlainLength, textLength = 0;
  if (a_blCdata) {
    valueLength = CdataLength(a_szValue);
  } else if (!ownText) {
    textLength = strlen(a_szValue);
    valueLength = OsXmlCharsWrittenLength(a_szValue, textLength);
  }
  const unsigned long count = tabs + nameLength + 2 + valueLength + nameLength + 3 + 1;
  char* at = Reserve(count, kOverflow);
  if (!at) return;
  at = WriteTabs(at, tabs);
  *at++ = '<';
  at = WriteText(at, a_szName, nameLength);
  *at++ = '>';
  if (a_blCdata)
    at = WriteCdata(at, a_szValue);
  else
    at = ownText ? WriteText(at, a_szValue, valueLength) : WritePlainText(at, a_szValue, textLength);
  *at++ = '<';
  *at++ = '/';
  at = WriteText(at, a_szName, nameLength);
  *at++ = '>';
  *at = '\n';
  Commit(count);
}

// Replies carry dozens of short plain arguments each, so the common case
// (own buffer, plain value, room to spare) is written in one step here: one
// scan of the value, one bounds check, and the pieces copied straight in.
// Everything else takes the general road, which logs what went wrong.
bool COsXmlTask::AppendPlainArgument(const char* a_szName, const char* a_szValue, bool a_blInline) {
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  if (!impl || !a_szName || !a_szValue || impl->IsNamed() || !impl->m_pszBuffer || !impl->m_blStarted ||
      (!impl->m_blCommandOpen && !a_blInline))
    return false;
  const char* end = PlainValueEnd(a_szValue);
  if (!end) return false;
  const unsigned long valueLength = (unsigned long)(end - a_szValue);
  const unsigned long nameLength = strlen(a_szName);
  const unsigned long tabs = a_blInline ? 0 : impl->m_u32Depth + 1;
  // Tabs, "<name>", the value, "</name>" and the line feed.
  const unsigned long count = tabs + 2 * nameLength + valueLength + 6;
  if (tabs >= sizeof kTabs || count >= impl->m_u32Capacity - impl->m_u64Length) return false;
  char* const start = impl->m_pszBuffer + impl->m_u64Length;
  char* at = start;
  if (count >= kSpill) {
    // The tabs go in as one word whose tail the rest of the element then
    // covers.
    memcpy(at, kSpillTabs, kSpill);
    at += tabs;
  } else {
    at = WriteText(at, kTabs, tabs);
  }
  *at++ = '<';
  at = WriteText(at, a_szName, nameLength);
  *at++ = '>';
  at = WriteText(at, a_szValue, valueLength);
  at[0] = '<';
  at[1] = '/';
  at = WriteText(at + 2, a_szName, nameLength);
  at[0] = '>';
  at[1] = '\n';
  at[2] = 0;
  impl->m_u64Length += count;
  if (impl->m_u64Dirty <= impl->m_u64Length) impl->m_u64Dirty = impl->m_u64Length + 1;
  return true;
}

void COsXmlTask::AddArgument(const char* a_szName, const char* a_szValue, bool a_blInline) {
  if (AppendPlainArgument(a_szName, a_szValue, a_blInline)) return;
  WriteArgument(a_szName, a_szValue, NeedsCdata(a_szValue), a_blInline);
}

void COsXmlTask::WriteNumberArgument(const char* a_szName, long long a_i64Value, bool a_blInline) {
  char value[kOsXmlDigitsSize];
  char* end = value + sizeof value - 1;
  *end = 0;
  const char* start = OsXmlSignedDigitsBefore(end, a_i64Value);
  if (AppendPlainArgument(a_szName, start, a_blInline)) return;
  WriteArgument(a_szName, start, false, a_blInline, (unsigned long)(end - start));
}

void COsXmlTask::AddArgument(const char* a_szName, int a_iValue, bool a_blInline) {
  WriteNumberArgument(a_szName, a_iValue, a_blInline);
}

void COsXmlTask::AddArgument(const char* a_szName, unsigned int a_u32Value, bool a_blInline) {
  WriteNumberArgument(a_szName, a_u32Value, a_blInline);
}

void COsXmlTask::AddArgument(const char* a_szName, long a_lValue, bool a_blInline) {
  WriteNumberArgument(a_szName, a_lValue, a_blInline);
}

void COsXmlTask::AddArgument(const char* a_szName, unsigned long a_u64Value, bool a_blInline) {
  char value[kOsXmlDigitsSize];
  char* end = value + sizeof value - 1;
  *end = 0;
  const char* start = OsXmlDigitsBefore(end, a_u64Value);
  if (AppendPlainArgument(a_szName, start, a_blInline)) return;
  WriteArgument(a_szName, start, false, a_blInline, (unsigned long)(end - start));
}

void COsXmlTask::AddArgumentDouble(const char* a_szName, double a_dValue, bool a_blInline) {
  char value[512];  // "%f" of the largest double has 309 digits before the point
  snprintf(value, sizeof value, "%f", a_dValue);
  WriteArgument(a_szName, value, false, a_blInline);
}

void COsXmlTask::AddArgumentHexPtr(const char* a_szName, const void* a_pvValue) {
  char value[32];
  COsString::PtrToStr(value, sizeof value, a_pvValue);
  WriteArgument(a_szName, value, false, false);
}

void COsXmlTask::AddArgumentSafe(const char* a_szName, const char* a_szValue) {
  WriteArgument(a_szName, a_szValue, true, false);
}

void COsXmlTask::AddArgumentCheck(const char* a_szName, const char* a_szValue) {
  if (!CheckBody()) return;
  if (!a_szName) {
    SetError("a_pszName is null...");
    return;
  }
  WriteArgument(a_szName, a_szValue, NeedsCdata(a_szValue), false);
}

void COsXmlTask::AddElementText(const char* a_szName, const char* a_szValue) {
  if (!CheckBody()) return;
  if (!a_szName) {
    SetError(kNameIsNull);
    return;
  }
  WriteArgument(a_szName, a_szValue, NeedsCdata(a_szValue), false, kUnmeasured, true);
}

// ---------------------------------------------------------------------------
// Pass-through fragments.

void COsXmlTask::DropTrailingTab() {
  COsXmlTaskImpl* impl = m_posxmltaskimpl;
  char* buffer = impl->Buffer();
  if (!buffer || impl->m_u64Length == 0 || buffer[impl->m_u64Length - 1] != '\t') return;
  impl->m_u64Length -= 1;
  buffer[impl->m_u64Length] = 0;
}

// Copies a_u64Length characters, less one line feed at the start, then
// drops a final tab.
void COsXmlTask::PassThroughLine(const char* a_szText, unsigned long a_u64Length) {
  if (a_u64Length > 0 && a_szText[0] == '\n') {
    ++a_szText;
    --a_u64Length;
  }
  char* at = Reserve(a_u64Length, kOverflow);
  if (!at) return;
  WriteText(at, a_szText, a_u64Length);
  Commit(a_u64Length);
  DropTrailingTab();
}

void COsXmlTask::AddPassThrough(const char* a_szText, unsigned long a_u64Length, int a_iIndent) {
  if (!CheckBody()) return;
  if (!a_szText) {
    SetError(kNameIsNull);
    return;
  }
  if (!m_posxmltaskimpl->m_blStarted) {
    SetError(kOutOfOrder);
    return;
  }
  const unsigned long length = a_u64Length ? strnlen(a_szText, a_u64Length) : strlen(a_szText);
  if (a_iIndent < 1 || length == 0) {
    PassThroughLine(a_szText, length);
    return;
  }
  // Each line after a run of tabs, which loses one of its tabs like any
  // fragment ending in a tab: indent - 1 tabs before each line.
  const unsigned long tabs = (unsigned long)std::min(a_iIndent, kMaximumIndent);
  const char* end = a_szText + length;
  for (const char* line = a_szText; line < end;) {
    const char* feed = static_cast<const char*>(memchr(line, '\n', (size_t)(end - line)));
    const char* next = feed ? feed + 1 : end;
    PassThroughLine(kTabs, tabs);
    PassThroughLine(line, (unsigned long)(next - line));
    line = next;
  }
  DropTrailingTab();
}
