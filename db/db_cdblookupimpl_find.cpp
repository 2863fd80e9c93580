// The dictionary's lookups, its links to the datum table, its indexes and
// its dump.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "db/db_cdbdatum.h"
#include "db/db_cdblookupimpl.h"
#include "db/db_dbdump.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// Answers lookups on the loaded records, after two steps that prepare them: LinkDatums hands the
// records to the datum table and BuildIndexes sorts pointers to them. A setting is found by binary
// search in one of three pointer arrays, so each sort comparison and its search counterpart must
// order alike. A value is found by its distance from the first when the setting's numbers run
// without gaps, and by a scan otherwise. Linking, indexing and dumping read iRecord as a count, so
// they belong after Open2 has moved it past the last record.
int DbLookupEdbidQsort(const void* a_pvA, const void* a_pvB) {
  const unsigned int a = (*static_cast<DbLookup2* const*>(a_pvA))->u32Id;
  const unsigned int b = (*static_cast<DbLookup2* const*>(a_pvB))->u32Id;
  return a < b ? -1 : (a > b ? 1 : 0);
}

int DbLookupSzLexiconQsort(const void* a_pvA, const void* a_pvB) {
  return strcmp((*static_cast<DbLookup2* const*>(a_pvA))->szLexicon,
                (*static_cast<DbLookup2* const*>(a_pvB))->szLexicon);
}

int DbLookupSzDriverLexiconQsort(const void* a_pvA, const void* a_pvB) {
  return strcmp((*static_cast<DbLookup2* const*>(a_pvA))->szDriverLexicon,
                (*static_cast<DbLookup2* const*>(a_pvB))->szDriverLexicon);
}

// The search keys come first: an id, or a word.
int DbLookupEdbidBsearch(const void* a_pvKey, const void* a_pvRecord) {
  const unsigned int key = *static_cast<const unsigned int*>(a_pvKey);
  const unsigned int id = (*static_cast<DbLookup2* const*>(a_pvRecord))->u32Id;
  // The ids are compared, not subtracted: 0x90000000 minus 1, read as an int, would be negative
  // and send the search the wrong way.
  return key < id ? -1 : (key > id ? 1 : 0);
}

// Must order exactly as DbLookupSzLexiconQsort does, byte by byte and with case counting, or the
// binary search would miss words that are present.
int DbLookupSzLexiconBsearch(const void* a_pvKey, const void* a_pvRecord) {
  return strcmp(static_cast<const char*>(a_pvKey), (*static_cast<DbLookup2* const*>(a_pvRecord))->szLexicon);
}

int DbLookupSzDriverLexiconBsearch(const void* a_pvKey, const void* a_pvRecord) {
  return strcmp(static_cast<const char*>(a_pvKey), (*static_cast<DbLookup2* const*>(a_pvRecord))->szDriverLexicon);
}

// The arrays hold pointers, so bsearch returns the address of a slot and one more step leads to
// the record. If two settings share a key, either of them may be the answer.
DbLookup2* Search(const void* a_pvKey, DbLookup2* const* a_apIndex, unsigned int a_u32Count,
                  int (*a_pfnCompare)(const void*, const void*)) {
  if (!a_u32Count) return nullptr;
  void* found = bsearch(a_pvKey, a_apIndex, a_u32Count, sizeof(DbLookup2*), a_pfnCompare);
  return found ? *static_cast<DbLookup2**>(found) : nullptr;
}

const char* Text(const char* a_sz) { return a_sz ? a_sz : ""; }

// Whether each number of the list is one more than the one before it.
bool NumbersRun(const DbLookup2& a_record) {
  if (!a_record.pdblookupenum || !a_record.u32EnumCount) return false;
  // The numbers 5, 6, 7 run; 5, 7, 8 fail at the second. A list of one value runs as well. The sum
  // is unsigned and may wrap, which FindDbEnum's subtraction undoes in the same way.
  for (unsigned int i = 1; i < a_record.u32EnumCount; i++)
    if (a_record.pdblookupenum[i].u32Value != a_record.pdblookupenum[0].u32Value + i) return false;
  return true;
}

}  // namespace

// Every datum of the record's setting points at it: window 0 of each bin,
// and the windows of a setting that has its own window datums.
void CDbLookupImpl::LinkDatums() {
  if (!CDbDatum::ms_pdatumcommon) return;
  CDbDatum* fallback = CDbDatum::DbDatumFindQuick(0, DB_ID_UNDEFINED, DB_BIN_SEARCH);
  // The fallback datum gets the start of the record block, which is what the destructor compares
  // to tell whether the link is its own.
  if (fallback) fallback->SetLookup2(m_pbody->iRecord > 0 ? m_pbody->pdblookup2 : nullptr);
  for (int i = 0; i < m_pbody->iRecord; i++) {
    DbLookup2* record = &m_pbody->pdblookup2[i];
    // An id outside the datum table has no datum to link, but a nonzero one still enters the id
    // index and can be found there.
    if (!record->u32Id || record->u32Id >= (unsigned int)DB_ID_LAST) continue;
    const int id = (int)record->u32Id;
    for (int bin = DB_BIN_SEARCH; bin < DB_BIN_LAST; bin++) {
      CDbDatum* datum = CDbDatum::DbDatumFind(0, id, bin);
      if (!datum) continue;
      datum->SetLookup2(record);
      CDbDatum* window1 = CDbDatum::DbDatumFind(1, id, bin);
      // The find may answer with a datum of another window, so its own window number is checked.
      // Window 1 decides for the rest: without a datum of its own there, the higher windows are
      // not tried.
      if (!window1 || window1->GetWindow() != 1) continue;
      for (int window = 1; window < DB_WINDOW_COUNT; window++) {
        CDbDatum* proxy = CDbDatum::DbDatumFind(window, id, bin);
        if (proxy && proxy->GetWindow() == window) proxy->SetLookup2(record);
      }
    }
  }
}

void CDbLookupImpl::BuildIndexes() {
  DbLookupBody& b = *m_pbody;
  b.u32IdCount = b.u32LexiconCount = b.u32DriverLexiconCount = 0;
  // The header bounds the records by the index size, so every one fits.
  for (int i = 0; i < b.iRecord && i < DB_LOOKUP_INDEX_SIZE; i++) {
    DbLookup2* record = &b.pdblookup2[i];
    // A zero id or an empty word is left out of its index, so settings that lack one do not all
    // compete for the same key. FindEdbid(0) therefore answers null.
    if (record->u32Id) b.apdblookup2Id[b.u32IdCount++] = record;
    if (record->szLexicon[0]) b.apdblookup2Lexicon[b.u32LexiconCount++] = record;
    if (record->szDriverLexicon[0]) b.apdblookup2DriverLexicon[b.u32DriverLexiconCount++] = record;
    const bool runs = NumbersRun(*record);
    // Filed by the record's place in the block, which sorting does not disturb, because the sorts
    // move only pointers.
    b.aenumrun[i] = {runs ? record->pdblookupenum : nullptr, runs ? record->u32EnumCount : 0};
  }
  qsort(b.apdblookup2Id, b.u32IdCount, sizeof(DbLookup2*), DbLookupEdbidQsort);
  qsort(b.apdblookup2Lexicon, b.u32LexiconCount, sizeof(DbLookup2*), DbLookupSzLexiconQsort);
  qsort(b.apdblookup2DriverLexicon, b.u32DriverLexiconCount, sizeof(DbLookup2*), DbLookupSzDriverLexiconQsort);
}

DbLookup2* CDbLookupImpl::FindEdbid(int a_edbid) {
  if (!m_pbody) return nullptr;
  const unsigned int key = (unsigned int)a_edbid;
  return Search(&key, m_pbody->apdblookup2Id, m_pbody->u32IdCount, DbLookupEdbidBsearch);
}

DbLookup2* CDbLookupImpl::FindLexicon(const char* a_szLexicon) {
  if (!m_pbody || !a_szLexicon) return nullptr;
  return Search(a_szLexicon, m_pbody->apdblookup2Lexicon, m_pbody->u32LexiconCount, DbLookupSzLexiconBsearch);
}

DbLookup2* CDbLookupImpl::FindDriverLexicon(const char* a_szDriverLexicon) {
  if (!m_pbody || !a_szDriverLexicon) return nullptr;
  return Search(a_szDriverLexicon, m_pbody->apdblookup2DriverLexicon, m_pbody->u32DriverLexiconCount,
                DbLookupSzDriverLexiconBsearch);
}

const DbLookupEnumRun* CDbLookupImpl::EnumRun(const DbLookup2* a_pdblookup2) const {
  if (!m_pbody || !m_pbody->pdblookup2 || m_pbody->iRecord <= 0) return nullptr;
  // Compared as addresses first: the record may belong to no block of ours.
  const int records = std::min(m_pbody->iRecord, DB_LOOKUP_INDEX_SIZE);
  const uintptr_t first = (uintptr_t)m_pbody->pdblookup2;
  const uintptr_t at = (uintptr_t)a_pdblookup2;
  if (at < first || at >= first + (uintptr_t)records * sizeof(DbLookup2)) return nullptr;
  // The subtraction is meaningful only because the test above has shown that the record lies
  // within our block.
  const DbLookupEnumRun& run = m_pbody->aenumrun[a_pdblookup2 - m_pbody->pdblookup2];
  // A setting that now has another list or another count no longer matches what was checked when
  // the index was built, so the caller falls back to the scan.
  if (!run.pdblookupenum || run.pdblookupenum != a_pdblookup2->pdblookupenum ||
      run.u32Count != a_pdblookup2->u32EnumCount)
    return nullptr;
  return &run;
}

// A report looks a value up for every item of every list it shows.
DbLookupEnum* CDbLookupImpl::FindDbEnum(DbLookup2* a_pdblookup2, int a_iValue) {
  if (const DbLookupEnumRun* run = EnumRun(a_pdblookup2)) {
    // Below the first the difference wraps past the count.
    const unsigned int offset = (unsigned int)a_iValue - run->pdblookupenum[0].u32Value;
    return offset < run->u32Count ? &a_pdblookup2->pdblookupenum[offset] : nullptr;
  }
  // The scan serves lists with gaps and lists built at run time. The first match wins, and a null
  // list answers null.
  for (unsigned int i = 0; a_pdblookup2->pdblookupenum && i < a_pdblookup2->u32EnumCount; i++)
    if (a_pdblookup2->pdblookupenum[i].u32Value == (unsigned int)a_iValue) return &a_pdblookup2->pdblookupenum[i];
  return nullptr;
}

DbLookupEnum* CDbLookupImpl::FindDbEnumIndex(DbLookup2* a_pdblookup2, int a_iIndex) {
  // Valid indexes are 0 to the count less one, so a caller can count up from 0 and stop at the
  // first null.
  if (a_iIndex < 0 || (unsigned int)a_iIndex >= a_pdblookup2->u32EnumCount || !a_pdblookup2->pdblookupenum)
    return nullptr;
  return &a_pdblookup2->pdblookupenum[a_iIndex];
}

DbLookupEnum* CDbLookupImpl::FindLexiconEnum(const DbLookup2* a_pdblookup2, const char* a_szLexicon) {
  if (!a_szLexicon) return nullptr;
  for (unsigned int i = 0; a_pdblookup2->pdblookupenum && i < a_pdblookup2->u32EnumCount; i++) {
    const char* word = a_pdblookup2->pdblookupenum[i].szLexicon;
    // Parsed values have at least an empty word, but a list built elsewhere may hold null, which
    // strcmp must not be given.
    if (word && strcmp(word, a_szLexicon) == 0) return &a_pdblookup2->pdblookupenum[i];
  }
  return nullptr;
}

DbLookupEnum* CDbLookupImpl::FindLabelEnum(DbLookup2* a_pdblookup2, char* a_szLabel) {
  if (!a_szLabel) return nullptr;
  for (unsigned int i = 0; a_pdblookup2->pdblookupenum && i < a_pdblookup2->u32EnumCount; i++) {
    const char* label = a_pdblookup2->pdblookupenum[i].szLabel;
    // The match is exact, including case, and the first value wins when labels repeat.
    if (label && strcmp(label, a_szLabel) == 0) return &a_pdblookup2->pdblookupenum[i];
  }
  return nullptr;
}

bool CDbLookupImpl::DumpPath(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder, const char* a_szFile,
                             const OsTimeRecord& a_time) {
  return DbDumpPath(a_szPath, a_u32Size, a_szFolder, a_szFile, "VsqDbLookup", a_time);
}

// Reads the clock once and leaves the rest to DumpAt, where a caller can supply the time and so
// fix the file's name.
void CDbLookupImpl::Dump(const char* a_szFile) {
  OsTimeRecord now = {};
  COsTime::GetLocalTime(&now, 0, nullptr);
  DumpAt(a_szFile, now);
}

void CDbLookupImpl::DumpAt(const char* a_szFile, const OsTimeRecord& a_time) {
  // Nothing loaded means no file is created at all, not an empty one.
  if (!m_pbody || !m_pbody->pdblookup2 || m_pbody->iRecord <= 0) return;
  char path[OS_PATH_SIZE];
  if (!DumpPath(path, sizeof path, DbDumpFolder(), a_szFile, a_time)) return;
  COsFile* file = DbDumpOpen(path);
  if (!file) return;
  for (int i = 0; i < m_pbody->iRecord; i++) {
    const DbLookup2& r = m_pbody->pdblookup2[i];
    // Each text is padded or cut to 40 characters so the columns line up. Text() replaces null
    // with an empty string, since printing a null string is undefined. The id is printed in
    // decimal although the source text has it in hexadecimal.
    file->Printf("%-40.40s(%4ld) %-40.40s %-40.40s 0x%04lx %-40.40s %4d\r\n", Text(r.szName), (long)r.u32Id,
                 Text(r.szLexicon), Text(r.szDriverLexicon), (unsigned long)r.u32TwainGroup, Text(r.szLabel),
                 (int)r.u32EnumCount);
    // A setting's values follow it, indented by a tab; their numbers are not printed.
    for (unsigned int v = 0; r.pdblookupenum && v < r.u32EnumCount; v++)
      file->Printf("\t%-40.40s %-40.40s %-40.40s\r\n", Text(r.pdblookupenum[v].szName),
                   Text(r.pdblookupenum[v].szLexicon), Text(r.pdblookupenum[v].szLabel));
  }
  DbDumpClose(file);
}
