// Loading the setting dictionary: one copy of the LOOKUP text, parsed in
// place through the callback template, the records linked to the datum
// table, three sorted indexes, and the text and records write-protected.
#include "db/db_cdblookupimpl.h"

#include <cstdlib>
#include <cstring>

#include "db/db_cdbdatum.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

// Turns a LOOKUP text into tables of settings and values whose strings are pieces of that same
// text. Open2 drives the work: it clears an earlier load, copies the text, lets Parse run the XML
// dispatcher over it, then links, indexes and write-protects the result. The dispatcher reports
// elements to static handlers, which share two cursors in the body, iRecord and iEnum. A name
// element moves its cursor on and the other elements write through it, so a setting's name must
// come before its fields and values.
const unsigned long kTextSpare = 65536;
// The smallest a setting and a value can take in the text ("<a></a><b></b>"
// and "<l></l><m></m><n></n>"): a header announcing more than the text can
// hold would only make us reserve memory for nothing.
const unsigned long kSmallestRecord = 14;
const unsigned long kSmallestValue = 21;
const char kNoLabel[] = "???";

// The same tag differs by depth: an l directly under lookup is the setting's driver lexicon, while
// an l inside Z is a value's name. The handlers are found by name, with the class name as prefix,
// so renaming one means changing this text as well.
const char kTemplate[] =
    "<lookup enter='this.EnterLookup'>"
    "<a enter='this.EnterSetSzDbId'/>"
    "<b enter='this.EnterSetDbId'/>"
    "<c enter='this.EnterSetLexicon'/>"
    "<k enter='this.EnterSetTwainGroup'/>"
    "<l enter='this.EnterSetTwainLexicon'/>"
    "<Z>"
    "<l enter='this.EnterSetSzDbIdEnum'/>"
    "<m enter='this.EnterSetDbIdEnum'/>"
    "<n enter='this.EnterSetLexiconEnum'/>"
    "</Z>"
    "</lookup>";

// The static handlers have no object of their own; the one Parse registers as "this" comes back
// through pvObject.
CDbLookupImpl* Self(OsXmlCallback* a_posxmlcallback) { return static_cast<CDbLookupImpl*>(a_posxmlcallback->pvObject); }

// Null stands for a missing memory manager as well as a failed allocation, so callers have one
// result to test.
void* AllocShared(unsigned long a_u64Size) {
  return g_posmem ? g_posmem->Alloc(a_u64Size, __FILE__, __LINE__, OS_LOG_MEM_SHARED) : nullptr;
}

// The pointer is taken by reference so that the caller's own copy becomes null. That lets
// ReleaseTables run repeatedly, as it does when Open2 and then EnterLookup both clear the tables.
template <class T>
void FreeShared(T*& a_p) {
  if (a_p && g_posmem) g_posmem->Free(a_p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  a_p = nullptr;
}

// A header count: the highest index, so one more slot than it says.  Zero
// when the property is missing.
bool HeaderSlots(COsXml* a_posxml, const char* a_szProperty, unsigned long* a_pu64Slots) {
  // The count is hexadecimal: "1a" is 26, which gives 27 slots for the indexes 0 to 26.
  char value[32];
  if (a_posxml->NodeGetProperty(a_szProperty, value, sizeof value) != OS_STS_SUCCESS) return false;
  *a_pu64Slots = (unsigned long)COsString::StrToFastHex(value) + 1;
  return true;
}

}  // namespace

CDbLookupImpl::CDbLookupImpl() : m_pbody(nullptr) {
  m_pbody = g_posmem ? static_cast<DbLookupBody*>(g_posmem->Alloc(sizeof(DbLookupBody), __FILE__, __LINE__, OS_LOG_MEM))
                     : nullptr;
  // The object exists even without a body; IsUsable then answers false and Open2 fails.
  if (!m_pbody) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  m_pbody->posresource = OsMemNew(COsResource);
  // The name handlers step forward before they store, so starting at -1 puts the first setting and
  // the first value in slot 0.
  m_pbody->iRecord = -1;
  m_pbody->iEnum = -1;
}

CDbLookupImpl::~CDbLookupImpl() {
  if (!m_pbody) return;
  // Open2 records the API on entry, so an object that was never opened has no tables, text or
  // links to undo.
  if (m_pbody->edbapi != DB_API_UNDEFINED) {
    // This comes first, while the records still exist and the fallback datum can still lead to
    // them.
    ShutdownDynamicTables();
    // The write bracket finds the records through the fallback datum: it
    // must not find them once they are gone.
    CDbDatum* fallback = CDbDatum::DbDatumFindQuick(0, DB_ID_UNDEFINED, DB_BIN_SEARCH);
    // Only a link to this dictionary's own records is cleared. If another dictionary has been
    // linked since, its link stays.
    if (fallback && m_pbody->pdblookup2 && fallback->GetLookup2() == m_pbody->pdblookup2) fallback->SetLookup2(nullptr);
    if (m_pbody->posresource) m_pbody->posresource->Close();
    ReleaseTables();
    FreeShared(m_pbody->szText);
  }
  OsMemDelete(m_pbody->posresource);
  OsMemFree(m_pbody);
  m_pbody = nullptr;
}

// Value lists that setting objects built for themselves go before the
// records they hang from.
void CDbLookupImpl::ShutdownDynamicTables() {
  for (int id = 1; id < DB_ID_LAST; id++) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, id, DB_BIN_SEARCH);
    if (datum) datum->FreeDynamicLookup2EnumTable();
  }
}

// Puts the body back to where a load starts, apart from the text. The index arrays keep their old
// pointers, so the counts must drop to zero together with the blocks: a zero count is what stops
// Search from following a pointer to a freed record.
void CDbLookupImpl::ReleaseTables() {
  FreeShared(m_pbody->pdblookup2);
  FreeShared(m_pbody->pdblookupenum);
  m_pbody->iRecordSlots = 0;
  m_pbody->iEnumSlots = 0;
  m_pbody->iRecord = -1;
  m_pbody->iEnum = -1;
  m_pbody->u32IdCount = 0;
  m_pbody->u32LexiconCount = 0;
  m_pbody->u32DriverLexiconCount = 0;
  memset(m_pbody->aenumrun, 0, sizeof m_pbody->aenumrun);
}

EOSSTS CDbLookupImpl::Open2(EDBAPI a_edbapi, const char* a_szFile, const void* a_pvBuffer, unsigned long a_u64Size,
                            bool a_blLinkDatums) {
  if (!m_pbody) return OS_STS_FAIL;
  m_pbody->edbapi = a_edbapi;
  if (m_pbody->posresource) m_pbody->posresource->Close();
  if (a_edbapi != DB_API_1) {
    OSLOG(OS_LOG_ERROR, "Unrecognized API...%d", (int)a_edbapi);
    return (EOSSTS)13;
  }
  COsString::SStrCpy(m_pbody->szResourceName, sizeof m_pbody->szResourceName, "LOOKUP");
  // A dictionary opened again starts from nothing.
  ReleaseTables();
  FreeShared(m_pbody->szText);
  EOSSTS sts = CopyText(a_szFile, a_pvBuffer, a_u64Size);
  if (sts != OS_STS_SUCCESS) return sts;
  sts = Parse();
  if (sts != OS_STS_SUCCESS) {
    // A refused text leaves nothing behind: every lookup answers null.
    ReleaseTables();
    return sts;
  }
  // Until here iRecord is the index of the last setting; from here on it is the count. Three
  // settings leave it at 2 and it becomes 3, and a text with none goes from -1 to 0. LinkDatums
  // and BuildIndexes loop up to it, so this must come before both.
  m_pbody->iRecord++;
  if (a_blLinkDatums) LinkDatums();
  BuildIndexes();
  // Protection has to wait until parsing is over, because Content writes terminators into the text
  // and the handlers fill in the records.
  g_posmem->SetAccess(m_pbody->szText, OS_MEMACCESS_READONLY);
  if (m_pbody->pdblookup2) g_posmem->SetAccess(m_pbody->pdblookup2, OS_MEMACCESS_READONLY);
  if (g_poslog && g_poslog->GetIsDump()) Dump(nullptr);
  return OS_STS_SUCCESS;
}

// One copy of the text, with room to spare, in memory that can be
// write-protected; the whole text ends in a terminator.
EOSSTS CDbLookupImpl::CopyText(const char* a_szFile, const void* a_pvBuffer, unsigned long a_u64Size) {
  const void* source = a_pvBuffer;
  unsigned long size = a_u64Size;
  // A given buffer takes precedence and a_szFile is then not looked at. Otherwise both the pointer
  // and the size come from the resource, and the caller's size is ignored.
  if (!source) {
    if (!m_pbody->posresource ||
        m_pbody->posresource->Open(a_szFile, m_pbody->szResourceName, 1) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Error finding API...%s", m_pbody->szResourceName);
      return (EOSSTS)13;
    }
    source = m_pbody->posresource->GetPointer();
    size = m_pbody->posresource->GetSize();
  }
  // A text of 1000 bytes gets 66536. Content checks its positions against this size, not against
  // the length of the text.
  m_pbody->u64TextSize = size + kTextSpare;
  m_pbody->szText = static_cast<char*>(AllocShared(m_pbody->u64TextSize));
  if (m_pbody->szText && size) memcpy(m_pbody->szText, source, size);
  // The source pointer came from the resource, so it is closed only after the copy, and before the
  // allocation test so that a failure closes it too.
  if (!a_pvBuffer) m_pbody->posresource->Close();
  if (!m_pbody->szText) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return (EOSSTS)13;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDbLookupImpl::Parse() {
  COsXml* xml = OsMemNew(COsXml);
  if (!xml) return OS_STS_FAIL;
  // The text is the copy's own: a byte-order mark is passed over.
  const char* text = m_pbody->szText;
  if ((unsigned char)text[0] == 0xEF) text += 3;
  // Content positions are counted from the first '<', so whatever precedes it has to be added back
  // when a position is turned into a place in szText.
  const char* first = strchr(text, '<');
  m_pbody->szDocument = first ? first : text;
  EOSSTS sts = OS_STS_SUCCESS;
  xml->SetAtomIncrement(16384);
  if (xml->DocumentLoad(text) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DocumentLoad failed...");
    sts = OS_STS_FAIL;
  } else if (xml->DispatchAddObject("this", "CDbLookupImpl", this) != OS_STS_SUCCESS ||
             xml->DispatchLoad(kTemplate) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ParseLoad failed...");
    sts = OS_STS_FAIL;
  } else if (xml->Dispatch(nullptr) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Parse failed...");
    sts = OS_STS_FAIL;
  }
  // Success and all three failures meet here, so the parser is released on each path.
  xml->DocumentFree();
  OsMemDelete(xml);
  return sts;
}

char* CDbLookupImpl::Content(OsXmlCallback* a_posxmlcallback) {
  int offset = 0;
  int size = 0;
  if (a_posxmlcallback->posxml->NodeGetContentLocation(&offset, &size) != OS_STS_SUCCESS) return nullptr;
  // With a byte-order mark and one line break before the first '<', szDocument lies 4 bytes into
  // szText; content at offset 10 then starts at 14.
  const unsigned long start = (unsigned long)(m_pbody->szDocument - m_pbody->szText) + (unsigned long)offset;
  // The sum may not reach the allocation size, because the terminator is written one byte past the
  // content. Negative positions are refused before start is used.
  if (offset < 0 || size < 0 || start + (unsigned long)size >= m_pbody->u64TextSize) {
    OSLOG(OS_LOG_ERROR, "Content outside the text...%d %d", offset, size);
    return nullptr;
  }
  char* content = m_pbody->szText + start;
  // In an element with a closing tag this overwrites that tag's '<', which is how every name and
  // word becomes a string without an allocation of its own.
  content[size] = 0;
  return content;
}

DbLookup2* CDbLookupImpl::CurrentRecord() {
  if (m_pbody->iRecord < 0 || m_pbody->iRecord >= m_pbody->iRecordSlots) {
    OSLOG(OS_LOG_ERROR, "Field outside a setting...%d", m_pbody->iRecord);
    return nullptr;
  }
  return &m_pbody->pdblookup2[m_pbody->iRecord];
}

DbLookupEnum* CDbLookupImpl::CurrentEnum() {
  if (m_pbody->iEnum < 0 || m_pbody->iEnum >= m_pbody->iEnumSlots) {
    OSLOG(OS_LOG_ERROR, "Field outside a value...%d", m_pbody->iEnum);
    return nullptr;
  }
  return &m_pbody->pdblookupenum[m_pbody->iEnum];
}

// Both failures come back as one null, so a handler tests only the record and may then use the
// content.
DbLookup2* CDbLookupImpl::RecordField(OsXmlCallback* a_posxmlcallback, char** a_pszContent) {
  DbLookup2* record = CurrentRecord();
  *a_pszContent = record ? Content(a_posxmlcallback) : nullptr;
  return *a_pszContent ? record : nullptr;
}

DbLookupEnum* CDbLookupImpl::EnumField(OsXmlCallback* a_posxmlcallback, char** a_pszContent) {
  DbLookupEnum* value = CurrentEnum();
  *a_pszContent = value ? Content(a_posxmlcallback) : nullptr;
  return *a_pszContent ? value : nullptr;
}

EOSSTS CDbLookupImpl::EnterLookup(OsXmlCallback* a_posxmlcallback) {
  // Clearing again here means the allocations below cannot overwrite blocks still held if the
  // element is reported more than once.
  ReleaseTables();
  unsigned long records = 0;
  unsigned long enums = 0;
  if (!HeaderSlots(a_posxmlcallback->posxml, "records", &records) ||
      !HeaderSlots(a_posxmlcallback->posxml, "enums", &enums)) {
    OSLOG(OS_LOG_PROGRAM, "NodeGetProperty failed...");
    return OS_STS_FAIL;
  }
  // Every setting has a place in each index.
  if (records > (unsigned long)DB_LOOKUP_INDEX_SIZE) {
    OSLOG(OS_LOG_ERROR, "Too many settings...%lu", records);
    return OS_STS_FAIL;
  }
  const unsigned long room = m_pbody->u64TextSize;
  // For a text of 1000 bytes the room is 66536, so no more than 3169 values are reserved, whatever
  // the header says.
  if (enums > room / kSmallestValue + 1) enums = room / kSmallestValue + 1;
  if (records > room / kSmallestRecord + 1) records = room / kSmallestRecord + 1;
  m_pbody->pdblookup2 = static_cast<DbLookup2*>(AllocShared(records * sizeof(DbLookup2)));
  m_pbody->pdblookupenum = static_cast<DbLookupEnum*>(AllocShared(enums * sizeof(DbLookupEnum)));
  if (!m_pbody->pdblookup2 || !m_pbody->pdblookupenum) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  // The slot counts are set only when both blocks exist, so the bounds tests in the handlers never
  // admit a slot without memory. If just one allocation succeeded, Open2 releases it when the
  // parse fails.
  m_pbody->iRecordSlots = (int)records;
  m_pbody->iEnumSlots = (int)enums;
  return OS_STS_SUCCESS;
}

EOSSTS CDbLookupImpl::EnterSetSzDbId(OsXmlCallback* a_posxmlcallback) {
  // With 27 slots, a cursor at 25 may still step to 26, the last one; at 26 the next setting is
  // refused.
  if (m_pbody->iRecord + 1 >= m_pbody->iRecordSlots) {
    OSLOG(OS_LOG_ERROR, "More settings than the header announces...%d", m_pbody->iRecordSlots);
    return OS_STS_FAIL;
  }
  DbLookup2* record = &m_pbody->pdblookup2[++m_pbody->iRecord];
  char* name = Content(a_posxmlcallback);
  if (!name) return OS_STS_FAIL;
  record->szName = name;
  // Empty words rather than null let BuildIndexes read the first character, and the sorts compare,
  // without a null test. A setting lacking these elements simply stays out of the word indexes.
  record->szLexicon = "";
  record->szDriverLexicon = "";
  // The template has no label element, so a parsed setting keeps this placeholder unless something
  // sets a label later.
  record->szLabel = kNoLabel;
  record->u32EnumCount = 0;
  return OS_STS_SUCCESS;
}

EOSSTS CDbLookupImpl::EnterSetSzDbIdEnum(OsXmlCallback* a_posxmlcallback) {
  DbLookup2* record = CurrentRecord();
  if (!record) return OS_STS_FAIL;
  if (m_pbody->iEnum + 1 >= m_pbody->iEnumSlots) {
    OSLOG(OS_LOG_ERROR, "More values than the header announces...%d", m_pbody->iEnumSlots);
    return OS_STS_FAIL;
  }
  DbLookupEnum* value = &m_pbody->pdblookupenum[++m_pbody->iEnum];
  char* name = Content(a_posxmlcallback);
  if (!name) return OS_STS_FAIL;
  // Only the first value sets the list pointer; later ones lengthen the count. This works because
  // values take consecutive slots while the record stays current: if the first setting uses slots
  // 0 and 1, a second with three values points at slot 2 and counts 3.
  if (++record->u32EnumCount == 1) record->pdblookupenum = value;
  value->szName = name;
  value->szLexicon = "";
  value->szLabel = kNoLabel;
  return OS_STS_SUCCESS;
}

EOSSTS CDbLookupImpl::CDbLookupImpl_EnterLookup(OsXmlCallback* a_p) { return Self(a_p)->EnterLookup(a_p); }

EOSSTS CDbLookupImpl::CDbLookupImpl_EnterSetSzDbId(OsXmlCallback* a_p) { return Self(a_p)->EnterSetSzDbId(a_p); }

EOSSTS CDbLookupImpl::CDbLookupImpl_EnterSetDbId(OsXmlCallback* a_p) {
  char* content = nullptr;
  DbLookup2* record = Self(a_p)->RecordField(a_p, &content);
  // Ids are written in hexadecimal, so "10" becomes 16.
  if (record) record->u32Id = COsString::StrToFastHex(content);
  return record ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS CDbLookupImpl::CDbLookupImpl_EnterSetLexicon(OsXmlCallback* a_p) {
  char* content = nullptr;
  DbLookup2* record = Self(a_p)->RecordField(a_p, &content);
  if (record) record->szLexicon = content;
  return record ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS CDbLookupImpl::CDbLookupImpl_EnterSetTwainGroup(OsXmlCallback* a_p) {
  char* content = nullptr;
  DbLookup2* record = Self(a_p)->RecordField(a_p, &content);
  // Groups add up when a setting has several k elements: 1 followed by 4 leaves both bits set.
  if (record) record->u32TwainGroup |= COsString::StrToFastHex(content);
  return record ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS CDbLookupImpl::CDbLookupImpl_EnterSetTwainLexicon(OsXmlCallback* a_p) {
  char* content = nullptr;
  DbLookup2* record = Self(a_p)->RecordField(a_p, &content);
  if (record) record->szDriverLexicon = content;
  return record ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS CDbLookupImpl::CDbLookupImpl_EnterSetSzDbIdEnum(OsXmlCallback* a_p) { return Self(a_p)->EnterSetSzDbIdEnum(a_p); }

EOSSTS CDbLookupImpl::CDbLookupImpl_EnterSetDbIdEnum(OsXmlCallback* a_p) {
  char* content = nullptr;
  DbLookupEnum* value = Self(a_p)->EnumField(a_p, &content);
  // Also hexadecimal. A repeated element replaces the earlier number, unlike the group bits, which
  // accumulate.
  if (value) value->u32Value = COsString::StrToFastHex(content);
  return value ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS CDbLookupImpl::CDbLookupImpl_EnterSetLexiconEnum(OsXmlCallback* a_p) {
  char* content = nullptr;
  DbLookupEnum* value = Self(a_p)->EnumField(a_p, &content);
  if (value) value->szLexicon = content;
  return value ? OS_STS_SUCCESS : OS_STS_FAIL;
}
