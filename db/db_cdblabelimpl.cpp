// Loading the labels of one language column from the LABELS text.
#include "db/db_cdblabelimpl.h"

#include <cstdlib>
#include <cstring>

#include "os/os_coslocale.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

// Builds a table of label texts, searchable by id, from one language column of an XML text. Open
// skips the work when the locale's language is already loaded; otherwise Load fetches the resource
// and hands it to LoadText. That picks the column, reserves one block, has ReadLabels fill it
// through Store, sorts the index and labels the setting dictionary. Records and index point into
// the block, so it must stay in place until Close, which empties the index with it. A failed load
// leaves the table empty.
DbLabelListEntry CDbLabelImpl::ms_pfnListEntry = nullptr;

namespace {

const char kCdataOpen[] = "<![CDATA[";
const char kCdataClose[] = "]]>";

// qsort hands over the addresses of index slots, which are themselves pointers, hence the double
// step. The order must stay the strcmp order that the search in Find uses, or lookups would miss.
int DbLookupLabelQuickCompare(const void* a_pvA, const void* a_pvB) {
  return strcmp((*static_cast<DbLabelRecord* const*>(a_pvA))->szId, (*static_cast<DbLabelRecord* const*>(a_pvB))->szId);
}

// Searches by size because the text is not assumed to end in a NUL.
const char* FindIn(const char* a_szText, unsigned long a_u64Size, const char* a_szNeedle) {
  return static_cast<const char*>(memmem(a_szText, a_u64Size, a_szNeedle, strlen(a_szNeedle)));
}

bool IsElement(COsXml* a_posxml, const char* a_szName) {
  char name[16];
  return a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS && strcmp(name, a_szName) == 0;
}

// Moves to the next sibling named "a"; false at the end.
bool NextLabel(COsXml* a_posxml) {
  while (a_posxml->NodeSibling() == OS_STS_SUCCESS)
    if (IsElement(a_posxml, "a")) return true;
  return false;
}

}  // namespace

// The longest start of the text that fits the room and ends on a character
// boundary: a cut never leaves half a UTF-8 sequence behind.
unsigned long CDbLabelImpl::Utf8Fit(const char* a_szText, unsigned long a_u64Length, unsigned long a_u64Room) {
  if (a_u64Length <= a_u64Room) return a_u64Length;
  // Here the room is smaller than the length, so the byte at n can be read. For the bytes 61 C3 A9
  // and a room of 2, n starts on the continuation byte A9 and steps back to C3, so only the 61 is
  // kept.
  unsigned long n = a_u64Room;
  while (n > 0 && ((unsigned char)a_szText[n] & 0xC0) == 0x80) n--;
  return n;
}

// The fields of the body are not set here, and Open and the first Close read them as Alloc left
// them, so they must start as zeros. If the allocation fails, the other methods find a null body
// and give up.
CDbLabelImpl::CDbLabelImpl() : m_pbody(nullptr), m_u64Used(0), m_szTextEnd(nullptr) {
  m_pbody = g_posmem ? static_cast<DbLabelBody*>(g_posmem->Alloc(sizeof(DbLabelBody), __FILE__, __LINE__, OS_LOG_MEM))
                     : nullptr;
  if (!m_pbody) OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
}

CDbLabelImpl::~CDbLabelImpl() {
  Close();
  OsMemFree(m_pbody);
  m_pbody = nullptr;
}

// May be called repeatedly, since the buffer pointer is cleared after the free. Clearing the
// language makes the next Open load again.
void CDbLabelImpl::Close() {
  if (!m_pbody) return;
  if (m_pbody->pu8Buffer && g_posmem) g_posmem->Free(m_pbody->pu8Buffer, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  m_pbody->pu8Buffer = nullptr;
  m_pbody->u64BufferSize = 0;
  m_pbody->iCount = 0;
  m_pbody->szLanguage[0] = 0;
  m_u64Used = 0;
}

EOSSTS CDbLabelImpl::Open() {
  if (!m_pbody) return OS_STS_FAIL;
  const char* language = g_poslocale ? g_poslocale->GetLanguageName() : "";
  if (!language) language = "";
  if (m_pbody->szLanguage[0] && strcmp(m_pbody->szLanguage, language) == 0) {
    OSLOGDBG(OS_LOG_INFO, "Language strings already loaded %s", language);
    return OS_STS_SUCCESS;
  }
  return Load(language);
}

EOSSTS CDbLabelImpl::Load(const char* a_szLanguage) {
  Close();
  COsResource* resource = OsMemNew(COsResource);
  if (!resource) return OS_STS_FAIL;
  if (resource->Open("OsResourceGetLocal", "LABELS", 1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Error finding LABELS resource...");
    OsMemDelete(resource);
    return OS_STS_FAIL;
  }
  // Store copies the ids and texts into the table's own block, so the resource can be released as
  // soon as this returns.
  const EOSSTS sts =
      LoadText(a_szLanguage, static_cast<const char*>(resource->GetPointer()), resource->GetSize());
  resource->Close();
  OsMemDelete(resource);
  return sts;
}

int CDbLabelImpl::FindColumn(const char* a_szText, unsigned long a_u64Size) {
  const char* start = FindIn(a_szText, a_u64Size, "<a>bytes=");
  const char* end = FindIn(a_szText, a_u64Size, "<endlangs>");
  if (!start || !end || end < start) {
    OSLOG(OS_LOG_PROGRAM, "Load: Invalid file format");
    return -2;
  }
  // The language search ends where the directory ends, so a similar tag inside the labels cannot
  // match.
  const unsigned long directory = (unsigned long)(end - a_szText);
  const char* found = nullptr;
  // Candidates are tried in the order the locale gives them and the first one listed wins. Without
  // a locale the loop never runs and the result is -1.
  for (int n = 0; g_poslocale && !found; n++) {
    const char* candidate = g_poslocale->FindLanguageName(n, OS_LANGFIND_ENGLISH);
    if (!candidate) break;
    OSLOGDBG(OS_LOG_INFO, "Open: check for language %s", candidate);
    char tag[48];
    if (COsString::SStrPrintf(tag, sizeof tag, "<%s>", candidate) < 0) continue;
    found = FindIn(a_szText, directory, tag);
    if (found) found += strlen(tag);
  }
  if (!found) {
    OSLOG(OS_LOG_PROGRAM, "Load: English not found, so bail...");
    return -1;
  }
  // "bytes=" count "," column; the count is not used.
  const char* comma = nullptr;
  // Stopping at the next tag keeps a comma of the following language from being taken. An entry
  // "bytes=5f0,3" yields column 3.
  for (const char* p = found; p < end && *p != '<'; p++)
    if (*p == ',') {
      comma = p;
      break;
    }
  if (!comma) {
    OSLOG(OS_LOG_PROGRAM, "Couldn't find the comma, using first language..");
    return 0;
  }
  char column[16] = {};
  unsigned long n = 0;
  for (const char* p = comma + 1; p < end && *p != '<' && n + 1 < sizeof column; p++) column[n++] = *p;
  return (int)COsString::StrToFastHex(column);
}

EOSSTS CDbLabelImpl::LoadText(const char* a_szLanguage, const char* a_szText, unsigned long a_u64Size) {
  if (!m_pbody) return OS_STS_FAIL;
  Close();
  if (!a_szText) return OS_STS_FAIL;
  // A leading EF is taken as the start of the three-byte UTF-8 byte order mark, which is stepped
  // over.
  if (a_u64Size >= 3 && (unsigned char)a_szText[0] == 0xEF) {
    a_szText += 3;
    a_u64Size -= 3;
  }
  m_szTextEnd = a_szText + a_u64Size;
  const int column = FindColumn(a_szText, a_u64Size);
  if (column < 0) return OS_STS_FAIL;
  // Store adds the parser's content offsets to this pointer, so it must be the first tag and not
  // the start of the text. The size limit keeps the cast to int below from going negative.
  const char* document = static_cast<const char*>(memchr(a_szText, '<', a_u64Size));
  if (!document || a_u64Size > 0x7FFFFFFF) return OS_STS_FAIL;
  COsXml* xml = OsMemNew(COsXml);
  if (!xml) return OS_STS_FAIL;
  xml->SetAtomIncrement(16384);
  EOSSTS sts = OS_STS_FAIL;
  char records[32];
  if (xml->DocumentLoad(a_szText, (int)a_u64Size) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DocumentLoad failed...");
  } else if (xml->NodeRewind() != OS_STS_SUCCESS ||
             xml->NodeGetProperty("records", records, sizeof records) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "NodeGetProperty failed...");
  } else {
    const unsigned long count = (unsigned long)COsString::StrToFastHex(records);
    sts = AllocBuffer(count, a_u64Size);
    if (sts == OS_STS_SUCCESS) sts = ReadLabels(xml, document, count, column);
  }
  xml->DocumentFree();
  OsMemDelete(xml);
  if (sts != OS_STS_SUCCESS) {
    Close();
    return sts;
  }
  // Sorting comes before LabelDictionary, which looks labels up by binary search. If two records
  // share an id, either one may be found.
  qsort(m_pbody->apdblabelrecord, (size_t)m_pbody->iCount, sizeof(DbLabelRecord*), DbLookupLabelQuickCompare);
  LabelDictionary();
  // The block is locked only after the last write to it; sorting moves pointers in the body, not
  // in the block.
  g_posmem->SetAccess(m_pbody->pu8Buffer, OS_MEMACCESS_READONLY);
  if (g_poslog && g_poslog->GetIsDump()) Dump(nullptr);
  // Recorded last, so a failed load is tried again by the next Open. It is the requested language,
  // even when the column found belongs to another candidate.
  COsString::SStrNcpy(m_pbody->szLanguage, sizeof m_pbody->szLanguage, a_szLanguage ? a_szLanguage : "",
                      sizeof m_pbody->szLanguage - 1);
  return OS_STS_SUCCESS;
}

EOSSTS CDbLabelImpl::AllocBuffer(unsigned long a_u64Records, unsigned long a_u64Size) {
  // One record slot per label the header allows, and one more; the index
  // bounds how many a table may hold.
  if (a_u64Records > (unsigned long)DB_LABEL_INDEX_SIZE) {
    OSLOG(OS_LOG_ERROR, "Too many labels...%lu", a_u64Records);
    return OS_STS_FAIL;
  }
  // The limit above keeps this product small. With 24-byte records, 100 labels reserve 101 slots,
  // or 2424 bytes, and the texts start right behind them.
  const unsigned long slots = (a_u64Records + 1) * sizeof(DbLabelRecord);
  if (slots >= a_u64Size) {
    OSLOG(OS_LOG_ERROR, "More labels announced than the text holds...%lu", a_u64Records);
    return OS_STS_FAIL;
  }
  m_pbody->pu8Buffer = g_posmem ? static_cast<char*>(g_posmem->Alloc(a_u64Size, __FILE__, __LINE__, OS_LOG_MEM_SHARED))
                                : nullptr;
  if (!m_pbody->pu8Buffer) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  m_pbody->u64BufferSize = a_u64Size;
  m_u64Used = slots;
  return OS_STS_SUCCESS;
}

const char* CDbLabelImpl::Store(COsXml* a_posxml, const char* a_szDocument) {
  int offset = 0;
  int size = 0;
  if (a_posxml->NodeGetContentLocation(&offset, &size) != OS_STS_SUCCESS || offset < 0 || size < 0) return nullptr;
  const char* text = a_szDocument + offset;
  unsigned long length = (unsigned long)size;
  // Comparing the length with what is left of the text avoids forming a pointer beyond its end.
  if (text > m_szTextEnd || length > (unsigned long)(m_szTextEnd - text)) return nullptr;
  const unsigned long open = sizeof kCdataOpen - 1;
  const unsigned long close = sizeof kCdataClose - 1;
  // Requiring room for both markers keeps them from overlapping and the subtraction from wrapping.
  // "<![CDATA[Scan]]>" has 16 bytes and leaves the 4 of "Scan".
  if (length >= open + close && memcmp(text, kCdataOpen, open) == 0 &&
      memcmp(text + length - close, kCdataClose, close) == 0) {
    text += open;
    length -= open + close;
  }
  // Each text keeps its terminator and one spare byte.
  const unsigned long left = m_pbody->u64BufferSize - m_u64Used;
  // Below 2 the subtraction in the next step would wrap. With 10 bytes left, a text of 20 is cut
  // to at most 8.
  if (left < 2) return nullptr;
  const unsigned long fit = Utf8Fit(text, length, left - 2);
  char* copy = m_pbody->pu8Buffer + m_u64Used;
  memcpy(copy, text, fit);
  copy[fit] = 0;
  m_u64Used += fit + 2;
  return copy;
}

EOSSTS CDbLabelImpl::ReadLabels(COsXml* a_posxml, const char* a_szDocument, unsigned long a_u64Records,
                                int a_iColumn) {
  DbLabelRecord* records = reinterpret_cast<DbLabelRecord*>(m_pbody->pu8Buffer);
  // The first label follows the directory's own "a".
  if (a_posxml->NodeRewind() != OS_STS_SUCCESS || a_posxml->NodeChild() != OS_STS_SUCCESS) return OS_STS_SUCCESS;
  bool more = NextLabel(a_posxml);
  // A label's "a" holds its id and the siblings after it hold the texts, so column 3 lies three
  // steps on. Column 0 is read as the first.
  const int steps = a_iColumn < 1 ? 1 : a_iColumn;
  // The announced count bounds both the record slots and the index, since AllocBuffer refused
  // anything larger than the index.
  while (more && (unsigned long)m_pbody->iCount < a_u64Records) {
    const char* id = Store(a_posxml, a_szDocument);
    // When the block is full, reading stops and the labels gathered so far are kept as a
    // successful load.
    if (!id) break;
    bool reached = true;
    for (int i = 0; i < steps && reached; i++)
      reached = a_posxml->NodeSibling() == OS_STS_SUCCESS && !IsElement(a_posxml, "a");
    if (!reached) {
      // A label without a text in this column: the next one starts here.
      more = IsElement(a_posxml, "a");
      // The cursor already stands on the next "a", so calling NextLabel here would skip that
      // label.
      continue;
    }
    const char* text = Store(a_posxml, a_szDocument);
    if (!text) break;
    DbLabelRecord* record = &records[m_pbody->iCount];
    record->szId = id;
    record->szText = text;
    m_pbody->apdblabelrecord[m_pbody->iCount++] = record;
    more = NextLabel(a_posxml);
  }
  return OS_STS_SUCCESS;
}
