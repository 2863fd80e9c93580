// The text dump of every window-0 setting object, bin by bin, for
// diagnosis: access, kinds, values, value lists and pending change marks.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbrange.h"
#include "db/db_dbdump.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

// Size of both the line buffer and the path buffer, terminator included.
const unsigned long kLineSize = 512;
// All six names together take 106 characters with their commas, so they fit; check this sum when
// adding a kind.
const unsigned long kMarksSize = 256;

// Indexed by bin number minus DB_BIN_MACHINE, so the order must follow the bin numbers.
const char* const kBinNames[] = {"DB_BIN_MACHINE", "DB_BIN_BITONAL_FRONT", "DB_BIN_BITONAL_REAR",
                                 "DB_BIN_COLOR_FRONT", "DB_BIN_COLOR_REAR"};

struct NotifyName {
  unsigned int u32Kind;
  const char* szName;
};
// Names are printed in this order. Each must end in a comma, because DumpMarks joins them as they
// are and cuts the last character.
const NotifyName kNotifyNames[] = {
    {DB_NOTIFY_VALUE, "DB_NOTIFY_VALUE,"},     {DB_NOTIFY_ACCESS, "DB_NOTIFY_ACCESS,"},
    {DB_NOTIFY_CONSTRAINT, "DB_NOTIFY_CONSTRAINT,"}, {DB_NOTIFY_PROFILES, "DB_NOTIFY_PROFILES,"},
    {DB_NOTIFY_SIDES, "DB_NOTIFY_SIDES,"},     {DB_NOTIFY_IMAGES, "DB_NOTIFY_IMAGES,"},
};

const char* AccessWord(int a_edbaccess) {
  static const char* const words[] = {"undefined", "disabled",          "hidden",         "readonly", "readwrite",
                                      "readwritedisabled", "readwritehidden", "readonlyhidden", "enabled"};
  // The access number is the index, so the word order is fixed: 4 gives "readwrite" and 8
  // "enabled", while 0 and 9 give "unknown".
  return a_edbaccess >= 1 && a_edbaccess <= 8 ? words[a_edbaccess] : "unknown";
}

const char* DataTypeWord(int a_iDataType) {
  if (a_iDataType == DB_DATATYPE_LONG) return "long";
  if (a_iDataType == DB_DATATYPE_STRING) return "string";
  return "unknown";
}

const char* DeviceDataWord(unsigned int a_edbdevicedata) {
  switch (a_edbdevicedata) {
    case DB_DEVICEDATA_FWADF: return "fwadf";
    case DB_DEVICEDATA_FWFLATBED: return "fwflatbed";
    case DB_DEVICEDATA_FWADFFLATBED: return "fwadfflatbed";
    case DB_DEVICEDATA_ZIBRO: return "zibro";
    case DB_DEVICEDATA_FWADFFLATBEDZIBRO: return "fwadfflatbedzibro";
    default: return "unknown";
  }
}

// One formatted line, written without its terminator.
void Line(COsFile* a_pfile, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
void Line(COsFile* a_pfile, const char* a_szFormat, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, a_szFormat);
  int length = vsnprintf(line, sizeof line, a_szFormat, args);
  va_end(args);
  if (length < 0) return;
  // vsnprintf returns the length the full text would have had. For a text of 600 characters the
  // buffer holds 511, so the length is cut to 511 to keep the write inside the buffer; the line
  // end is lost with the rest.
  if ((unsigned long)length >= sizeof line) length = (int)sizeof line - 1;
  unsigned long written = 0;
  a_pfile->Write(line, (unsigned long)length, &written);
}

// The item lines of one list: its count, then one line per item.
template <class Count, class Item>
void ItemLines(COsFile* a_pfile, Count a_count, Item a_item) {
  // The two callables let the same code print the current and the default list. The count is read
  // once, so the printed number and the number of item lines agree.
  int count = a_count();
  Line(a_pfile, "\t%ld\r\n", (long)count);
  for (int i = 0; i < count; i++) Line(a_pfile, "\t  %ld\r\n", (long)a_item(i));
}

// The change marks of a datum, their names joined, the last comma dropped.
void DumpMarks(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum, char* a_szMarks) {
  // The buffer must start as an empty string because the names are appended to it.
  a_szMarks[0] = 0;
  // A mark is listed only when the lookup by kind, window, bin and id gives back this very object.
  for (const NotifyName& kind : kNotifyNames)
    if (a_pdatabase->NotifyGet(kind.u32Kind, a_pdbdatum->GetWindow(), a_pdbdatum->GetBin(), a_pdbdatum->GetId()) ==
        a_pdbdatum)
      COsString::SStrCat(a_szMarks, kMarksSize, kind.szName);
  size_t length = strlen(a_szMarks);
  // With no marks the length is 0 and there is no comma to drop; the test keeps the index from
  // going below the buffer.
  if (length) a_szMarks[length - 1] = 0;
}

void DumpRecord(CDatabase* a_pdatabase, COsFile* a_pfile, CDbDatum* a_pdbdatum) {
  char marks[kMarksSize];
  DumpMarks(a_pdatabase, a_pdbdatum, marks);
  const long id = a_pdbdatum->GetId();
  const char* name = a_pdatabase->GetName(a_pdbdatum);
  if (!name) name = "";
  // Shortens the name for the column: DB_ID_COMPRESSION is printed as COMPRESSION. Names without
  // the prefix are printed whole.
  if (!strncmp(name, "DB_ID_", 6)) name += 6;
  const int access = a_pdbdatum->GetAccess();
  // An undefined setting gets a short line with its marks, and its values are not read.
  if (access == DB_ACCESS_UNDEFINED) {
    Line(a_pfile, "%4ld %-32s undefined (%s)\r\n", id, name, marks);
    return;
  }
  const char* words[3] = {AccessWord(access), DataTypeWord(a_pdbdatum->GetDataType()),
                          DeviceDataWord(a_pdbdatum->GetDeviceData())};
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM: {
      CDbEnum* e = static_cast<CDbEnum*>(a_pdbdatum);
      // Current value first, then the default. The two lists follow in the same order, each led by
      // its count.
      Line(a_pfile, "%4ld %-32s enum(%s,%s,%s): %ld %ld (%s)\r\n", id, name, words[0], words[1], words[2],
           (long)e->GetCurrentLong(), (long)e->GetDefaultLong(), marks);
      ItemLines(a_pfile, [e] { return e->GetCurrentItemCount(); }, [e](int i) { return e->GetCurrentItem(i); });
      ItemLines(a_pfile, [e] { return e->GetDefaultItemCount(); }, [e](int i) { return e->GetDefaultItem(i); });
      break;
    }
    case DB_CONTAINERTYPE_RANGE: {
      CDbRange* r = static_cast<CDbRange*>(a_pdbdatum);
      // Two groups of four, split by the comma: value, minimum, maximum and step, first current
      // and then default.
      Line(a_pfile, "%4ld %-32s range(%s,%s,%s): %ld %ld %ld %ld, %ld %ld %ld %ld (%s)\r\n", id, name, words[0],
           words[1], words[2], (long)r->GetCurrentLong(), (long)r->GetMin(), (long)r->GetMax(), (long)r->GetStep(),
           (long)r->GetDefaultLong(), (long)r->GetDefaultMin(), (long)r->GetDefaultMax(), (long)r->GetDefaultStep(),
           marks);
      break;
    }
    case DB_CONTAINERTYPE_STRING: {
      // Null strings are printed as empty, so <> in the dump can mean either.
      const char* current = a_pdbdatum->GetCurrentString();
      const char* fallback = a_pdbdatum->GetDefaultString();
      Line(a_pfile, "%4ld %-32s string(%s,%s,%s): %ld <%s> <%s> (%s)\r\n", id, name, words[0], words[1], words[2],
           (long)a_pdbdatum->GetSizetMaxString(), current ? current : "", fallback ? fallback : "", marks);
      break;
    }
    // Other container kinds leave no line in the dump.
    default:
      break;
  }
}

}  // namespace

// Writes the dump to a file whose path is built from the given name and the local time. Fails when
// the path cannot be built or the file cannot be opened; the results of the single writes are not
// reported.
EDBSTS CDatabase::Dump(const char* a_szName) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDatabase::Dump(%s)", a_szName ? a_szName : "");
  OsTimeRecord now = {};
  COsTime::GetLocalTime(&now, 0, nullptr);
  char path[kLineSize];
  if (!DbDumpPath(path, sizeof path, DbDumpFolder(), a_szName, "VsqDbFixed", now)) {
    OSLOG(OS_LOG_ERROR, "Unable to create file...<%s>", a_szName ? a_szName : "");
    return DB_STS_FAIL;
  }
  // The file is opened before the lock is taken, so a failure returns without having locked the
  // database.
  COsFile* file = DbDumpOpen(path);
  if (!file) return DB_STS_FAIL;
  DbLock lock(this);
  for (int bin = DB_BIN_MACHINE; bin <= DB_BIN_COLOR_REAR; bin++) {
    Line(file, "\r\n%s\r\n", kBinNames[bin - DB_BIN_MACHINE]);
    for (int id = 1; id < DB_ID_LAST; id++) {
      // Ids without an object in this bin are skipped, so the numbers in the dump can have gaps.
      CDbDatum* datum = CDbDatum::DbDatumFind(0, id, bin);
      if (datum) DumpRecord(this, file, datum);
    }
  }
  // The lock is still held here, so the whole dump is written and closed under one lock.
  DbDumpClose(file);
  return DB_STS_SUCCESS;
}
