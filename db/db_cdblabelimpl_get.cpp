// Reading the label table, labelling the setting dictionary, and the dump.
#include <cstdlib>
#include <cstring>

#include "db/db_cdbdatum.h"
#include "db/db_cdblabelimpl.h"
#include "db/db_cdblookup.h"
#include "db/db_cdblookupwritable.h"
#include "db/db_dbdump.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

const char kNoLabel[] = "???";
// The colour-table list starts with a head entry; both lists are arrays
// of 64 entries at most.
const int kListEntries = 64;

int DbLookupLabelSearchTags(const void* a_pvKey, const void* a_pvRecord) {
  return strcmp(static_cast<const char*>(a_pvKey), (*static_cast<DbLabelRecord* const*>(a_pvRecord))->szId);
}

// The index form's block: one per thread, since the assistant bridge and
// the GUI dispatcher may both walk the table.
thread_local char t_szBlock[DB_LABEL_BLOCK_SIZE];

}  // namespace

const char* CDbLabelImpl::Find(const char* a_szId) {
  if (!m_pbody || !a_szId || !m_pbody->iCount) return nullptr;
  void* found = bsearch(a_szId, m_pbody->apdblabelrecord, (size_t)m_pbody->iCount, sizeof(DbLabelRecord*),
                        DbLookupLabelSearchTags);
  return found ? (*static_cast<DbLabelRecord**>(found))->szText : nullptr;
}

const char* CDbLabelImpl::Get(const char* a_szId, int a_iIndex) {
  if (!m_pbody) return nullptr;
  if (a_iIndex < 0) return Find(a_szId);
  if (a_iIndex >= m_pbody->iCount) return nullptr;
  const DbLabelRecord* record = m_pbody->apdblabelrecord[a_iIndex];
  memset(t_szBlock, 0, sizeof t_szBlock);
  const unsigned long id = strlen(record->szId);
  if (id + 2 > sizeof t_szBlock) return nullptr;
  memcpy(t_szBlock, record->szId, id);
  // A text longer than the room left is cut on a character boundary.
  const unsigned long room = sizeof t_szBlock - id - 2;
  const unsigned long fit = Utf8Fit(record->szText, strlen(record->szText), room);
  memcpy(t_szBlock + id + 1, record->szText, fit);
  return t_szBlock;
}

// Every setting and every enumerated value gets its display text; the
// records are changed only inside the write bracket.
void CDbLabelImpl::LabelDictionary() {
  DbLookup2* first = CDbLookupWritable::LinkedRecords();
  if (!first) return;
  CDbLookupWritable writable(first);
  for (int id = 1; id < DB_ID_LAST; id++) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, id, DB_BIN_SEARCH);
    DbLookup2* record = datum ? datum->GetLookup2() : nullptr;
    if (!record || !record->szLexicon) continue;
    const char* label = Find(record->szLexicon);
    record->szLabel = label ? label : kNoLabel;
    for (unsigned int v = 0; record->pdblookupenum && v < record->u32EnumCount; v++) {
      DbLookupEnum* value = &record->pdblookupenum[v];
      char key[256];
      label = nullptr;
      if (COsString::SStrPrintf(key, sizeof key, "enum_%s_%s", record->szLexicon,
                                value->szLexicon ? value->szLexicon : "") >= 0)
        label = Find(key);
      value->szLabel = label ? label : kNoLabel;
    }
  }
  CDbDatum* colortable = CDbDatum::DbDatumFind(0, DB_ID_COLORTABLE, DB_BIN_SEARCH);
  if (colortable && colortable->GetLookup2()) LabelValues(colortable->GetLookup2(), DB_LABELLIST_COLORTABLE, 1);
  CDbDatum* ecdo = CDbDatum::DbDatumFind(0, DB_ID_ECDO, DB_BIN_SEARCH);
  if (ecdo && ecdo->GetLookup2()) LabelValues(ecdo->GetLookup2(), DB_LABELLIST_ECDO, 0);
}

// The device files of a list (numbers above 2) name the values they stand
// for; numbers the setting does not list are passed over.
void CDbLabelImpl::LabelValues(DbLookup2* a_pdblookup2, int a_edblabellist, int a_iFirst) {
  if (!ms_pfnListEntry) return;
  for (int i = a_iFirst; i < kListEntries; i++) {
    unsigned int number = 0;
    const char* name = ms_pfnListEntry(a_edblabellist, i, &number);
    if (!name || number == 0) break;
    if (number <= 2) continue;
    for (unsigned int v = 0; a_pdblookup2->pdblookupenum && v < a_pdblookup2->u32EnumCount; v++)
      if (a_pdblookup2->pdblookupenum[v].u32Value == number) {
        a_pdblookup2->pdblookupenum[v].szLabel = name;
        break;
      }
  }
}

void CDbLabelImpl::Dump(const char* a_szFolder) {
  if (!m_pbody || !m_pbody->pu8Buffer) return;
  char path[OS_PATH_SIZE];
  if (!OsFilePathJoin(path, sizeof path, a_szFolder ? a_szFolder : DbDumpFolder(), "VsqLabel.txt")) return;
  COsFile* file = DbDumpOpen(path);
  if (!file) return;
  for (int i = 0; i < m_pbody->iCount; i++) {
    const DbLabelRecord* record = m_pbody->apdblabelrecord[i];
    char line[2048];
    COsString::SStrPrintf(line, sizeof line, "%-40.40s %04lx <%s>\r\n", record->szId,
                          (unsigned long)record->u64Reserved, record->szText);
    file->Printf("%s", line);
  }
  DbDumpClose(file);
}
