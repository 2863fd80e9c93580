/*
 * Fills the database's colour-table header with three built-in tables, then builds the setting's
 * value list from it. Entry 0 holds the default table's number, entries 1 to 3 hold the tables,
 * and entries after them stay zero, which ends the loops. The value labels point into the header,
 * so a change of language refills it in place.
 */
#include "db/id/db_id_colortable.h"

#include <cstring>

#include "db/db_cdblabelimpl.h"
#include "db/db_cdblookupwritable.h"
#include "db/db_dbrecords.h"
#include "db/id/rule/db_rule.h"

namespace {

struct BuiltIn {
  unsigned int u32Value;
  const char* szName;
  const char* szLabelId;
  const char* szFallback;
  unsigned int u32Default;
};

// Entry 0 carries this table number in u32Default; in a table's own entry the same field is a 0 or
// 1 flag.
const unsigned int kDefaultTable = DB_ID_COLORTABLE_ENUM_FILE03;
const BuiltIn kTables[] = {
    {DB_ID_COLORTABLE_ENUM_FILE01, "Pictures", "colortable_picture", "picture", 0},
    {DB_ID_COLORTABLE_ENUM_FILE02, "Text", "colortable_text", "text", 0},
    {DB_ID_COLORTABLE_ENUM_FILE03, "Text with Pictures", "colortable_textwithpicture", "text with picture", 1},
};

// A translated label may be longer than its field: it is cut on a
// character boundary rather than dropped, which would end the value list.
void CopyCut(char* a_szField, unsigned long a_u64Size, const char* a_szText) {
  if (!a_szText) return;
  // One byte is kept back for the terminator: a 32-byte field takes at most 31 bytes of text.
  unsigned long fit = CDbLabelImpl::Utf8Fit(a_szText, strlen(a_szText), a_u64Size - 1);
  memcpy(a_szField, a_szText, fit);
  a_szField[fit] = 0;
}

}  // namespace

EOSSTS LoadColorTables(CCOLORTABLE*) {
  CDatabase* database = dbrule::Db();
  if (!database || !database->IsIdSupported(DB_ID_COLORTABLE)) return OS_STS_SUCCESS;
  DbColorTableHeader* header = database->DeviceGetColorTableHeader();
  memset(header, 0, sizeof *header);
  DbColorTableEntry& head = header->aentry[0];
  CopyCut(head.szName, sizeof head.szName, "(unknown)");
  CopyCut(head.szLabel, sizeof head.szLabel, "(unknown)");
  head.u32Default = kDefaultTable;
  int entry = 1;
  for (const BuiltIn& table : kTables) {
    DbColorTableEntry& e = header->aentry[entry++];
    e.u32Value = table.u32Value;
    e.u32Default = table.u32Default;
    CopyCut(e.szName, sizeof e.szName, table.szName);
    CopyCut(e.szLabel, sizeof e.szLabel, database->LabelGet(table.szLabelId, table.szFallback, -1));
  }
  DbLookup2* record = database->LookupEdbid(DB_ID_COLORTABLE);
  if (!record) return OS_STS_SUCCESS;
  // Lives until the function returns, so it spans the label writes below.
  CDbLookupWritable writable;
  for (int i = 1; i < DB_COLORTABLE_ENTRIES && header->aentry[i].u32Value; i++) {
    DbLookupEnum* value = database->LookupDbEnum(record, (int)header->aentry[i].u32Value);
    // The record keeps a pointer into the header, not a copy of the text.
    if (value) value->szLabel = header->aentry[i].szLabel;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CCOLORTABLE::FixDefault() {
  // Without 24-bit RGB among the configured image formats the setting is undefined and no table is
  // loaded.
  if (!dbrule::ConfigEnumExists("imageformat", "rgb_24")) {
    SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  // Must come before the list is built, since the loop below reads the header and stops at the
  // first empty label. The result is FILE01, FILE02 and FILE03, with FILE03 as the default.
  LoadColorTables(this);
  CDatabase* database = dbrule::Db();
  if (database) {
    DbColorTableHeader* header = database->DeviceGetColorTableHeader();
    DeleteAllDefaultItems();
    for (int i = 1; i < DB_COLORTABLE_ENTRIES && header->aentry[i].szLabel[0]; i++)
      AddDefaultItem((int)header->aentry[i].u32Value);
    SetDefaultLong((int)header->aentry[0].u32Default);
    FixDefaultReset();
  }
  return CDbEnum::FixDefault();
}

// The labels follow a change of language.
EOSSTS CCOLORTABLE::FixCurrent() {
  if (dbrule::Changed(DB_ID_LANGUAGE)) LoadColorTables(this);
  return OS_STS_SUCCESS;
}
