// The package object: opening a script, a single file or a package, moving
// over its files and reading their fields.
#include "pg/pg_cpackage.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "os/os_coslog.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "pg/pg_cpackage_record.h"

using namespace pgrecord;

namespace {

// Keeps an opened script, single file or package as one table of fixed-width records: record 0
// describes the package, records from 1 its files. Each open clears the old state, fills the table
// and makes file 1 current; FileFirst and FileNext then move the current file, and Get reads from
// its record or from record 0. File contents are not held here: they are read from m_szPackageFile
// on request. The table is shared by all CPackage objects, and constructing, opening or closing
// one clears it, so only one package can be open at a time.
uint8_t g_au8Table[PG_TABLE_SIZE];

const char kTestText[] = "Test file: INTERNAL USE ONLY";
const char kTestVersion[] = "Pre-release";

// A type without an extension of its own gives an empty text, so the caller appends nothing.
const char* Extension(uint32_t a_u32Type) {
  switch (a_u32Type) {
    case PG_TYPE_COLORTABLE: return ".rupgct";
    case PG_TYPE_FIRMWARE: return ".rupgfw";
    case PG_TYPE_LANGUAGE: return ".rupglg";
    case PG_TYPE_ECDO:
    case PG_TYPE_MCDO: return ".rupgcd";
    default: return "";
  }
}

// The start of a path's last component.
const char* FilePart(const char* a_szPath) {
  const char* slash = strrchr(a_szPath, '/');
  return slash ? slash + 1 : a_szPath;
}

// Cuts a path at the '.' of its file name's extension, if it has one.
void RemoveExtension(char* a_szPath) {
  char* dot = strrchr(a_szPath, '.');
  // The comparison ignores a dot in a folder name: "/fw.d/image" stays whole, while
  // "/fw.d/image.bin" loses ".bin".
  if (dot && dot >= FilePart(a_szPath)) *dot = 0;
}

// A text into a fixed field, only when it fits with its terminator.
bool PutText(uint8_t* a_pu8Record, unsigned a_uOffset, unsigned a_uWidth, const char* a_szText) {
  size_t length = strlen(a_szText);
  // A field of width 8 takes at most 7 characters. A refused text leaves the field as it was.
  if (length >= a_uWidth) return false;
  // The whole field is cleared first, so no tail of a longer earlier text stays behind the new
  // one.
  memset(a_pu8Record + a_uOffset, 0, a_uWidth);
  memcpy(a_pu8Record + a_uOffset, a_szText, length);
  return true;
}

}  // namespace

uint8_t* pgrecord::Table() { return g_au8Table; }

// Cleanup also zeroes the shared table, so constructing an object discards what another has
// opened.
CPackage::CPackage()
    : m_u32CurrentFile(0),
      m_u32FileCount(0),
      m_szPackageFile(),
      m_szError(),
      m_pu8Header(nullptr),
      m_posfileOpen(OsMemNew(COsFile)),
      m_posfileScript(OsMemNew(COsFile)),
      m_posfileGet(OsMemNew(COsFile)),
      m_posfilePacket(OsMemNew(COsFile)) {
  Cleanup();
}

CPackage::~CPackage() {
  // Runs while the file objects still exist; they are deleted only after it.
  EndOwnPacketStream();
  OsMemDelete(m_posfileOpen);
  OsMemDelete(m_posfileScript);
  OsMemDelete(m_posfileGet);
  OsMemDelete(m_posfilePacket);
}

// Keeps the message for a later Get of PG_FIELD_ERROR and returns PG_STS_FAIL, so that a caller
// can fail in one return statement. Running out of files is how a loop over FileNext ends, so that
// case is logged as information rather than as an error.
int CPackage::Fail(const char* a_szWhere, const char* a_szFormat, ...) {
  va_list args;
  va_start(args, a_szFormat);
  vsnprintf(m_szError, sizeof m_szError, a_szFormat, args);
  va_end(args);
  if (strcmp(a_szWhere, "FileNext") != 0)
    OSLOG(OS_LOG_ERROR, "CPackage::%s(): %s", a_szWhere, m_szError);
  else
    OSLOGDBG(OS_LOG_INFO, "CPackage::%s(): %s", a_szWhere, m_szError);
  return PG_STS_FAIL;
}

// Leaves m_szError alone, so that the reason for a failed open can still be read afterwards; only
// Close empties it.
void CPackage::Cleanup() {
  memset(g_au8Table, 0, sizeof g_au8Table);
  m_pu8Header = nullptr;
  m_u32CurrentFile = 0;
  m_u32FileCount = 0;
  m_szPackageFile[0] = 0;
}

int CPackage::Close() {
  Cleanup();
  m_szError[0] = 0;
  return PG_STS_SUCCESS;
}

// Null unless a table is open and the current number lies in 1 to the file count. Record 0 is the
// package's own and is never returned as a file.
uint8_t* CPackage::FileRecord() const {
  if (!m_pu8Header || m_u32CurrentFile < 1 || m_u32CurrentFile > m_u32FileCount) return nullptr;
  return Record(m_pu8Header, m_u32CurrentFile);
}

// A name ending in ".script", in any case, goes to OpenScript. Any other file is presented as a
// firmware package of one file with test texts, without being opened here. For "/tmp/image.bin"
// the record's name is "image.bin" and the package file becomes "/tmp/image.rupgfw".
int CPackage::OpenFile(const char* a_szPath) {
  if (!a_szPath) return Fail("OpenFile", "Invalid Parameter");
  size_t length = strlen(a_szPath);
  if (length >= 7 && !strcasecmp(a_szPath + length - 7, ".script")) return OpenScript(a_szPath);
  Cleanup();
  m_pu8Header = g_au8Table;
  uint8_t* package = Record(m_pu8Header, 0);
  uint8_t* file = Record(m_pu8Header, 1);
  Put32(package, kPackageType, PG_TYPE_FIRMWARE);
  PutText(package, kPackageDescription, kDescriptionWidth, kTestText);
  PutText(package, kPackageVersion, kVersionWidth, kTestVersion);
  Put32(file, kDestination, PG_DESTINATION_SCANNER);
  Put32(file, kType, PG_TYPE_FIRMWARE);
  PutText(file, kDescription, kDescriptionWidth, kTestText);
  PutText(file, kVersion, kVersionWidth, kTestVersion);
  // The name must fit its field and the path its buffer, both with the terminator; the check comes
  // before the path is copied.
  if (!PutText(file, kName, kNameWidth, FilePart(a_szPath)) || length >= sizeof m_szPackageFile) {
    Cleanup();
    return Fail("OpenFile", "Invalid file name: %s", a_szPath);
  }
  COsString::SStrCpy(m_szPackageFile, sizeof m_szPackageFile, a_szPath);
  RemoveExtension(m_szPackageFile);
  // The new extension can be longer than the one removed, so a path that fitted before may no
  // longer fit.
  if (COsString::SStrCatf(m_szPackageFile, sizeof m_szPackageFile, ".rupgfw") < 0) {
    Cleanup();
    return Fail("OpenFile", "Invalid file name: %s", a_szPath);
  }
  m_u32CurrentFile = m_u32FileCount = 1;
  return PG_STS_SUCCESS;
}

// Defaults of a script kept in a folder tree named by version, model and
// package type: "<root>\<version>\<model>\<type>\<name>.script".
void CPackage::DefaultsFromPath(const char* a_szPath) {
  // Parts are counted from 0: in "root\105\42\FW\x.script" part 1 gives version "105", part 2
  // model 42 and part 3 the firmware type. A path without backslashes is a single part and sets
  // nothing.
  uint8_t* package = Record(m_pu8Header, 0);
  char copy[512];
  if (strlen(a_szPath) >= sizeof copy) return;
  COsString::SStrCpy(copy, sizeof copy, a_szPath);
  char* save = nullptr;
  char* part = COsString::SStrTok(copy, "\\", &save);
  for (int index = 0; part; ++index, part = COsString::SStrTok(nullptr, "\\", &save)) {
    if (index == 1) PutText(package, kPackageVersion, kVersionWidth, part);
    if (index == 2) Put32(package, kModel, (uint32_t)strtoul(part, nullptr, 10));
    if (index != 3) continue;
    uint32_t type = !strcasecmp(part, "CT")   ? PG_TYPE_COLORTABLE
                    : !strcasecmp(part, "FW") ? PG_TYPE_FIRMWARE
                    : !strcasecmp(part, "LG") ? PG_TYPE_LANGUAGE
                    : !strcasecmp(part, "CD") ? PG_TYPE_ECDO
                                              : 0;
    // An unknown folder name leaves the package type untouched.
    if (type) Put32(package, kPackageType, type);
  }
}

// The caller's path is used in the messages, because Cleanup has emptied m_szPackageFile by then.
int CPackage::OpenScript(const char* a_szPath) {
  Cleanup();
  if (!a_szPath) return Fail("OpenScript", "Invalid Parameter");
  if (strlen(a_szPath) >= sizeof m_szPackageFile) return Fail("OpenScript", "Unable to open file: %s", a_szPath);
  m_pu8Header = g_au8Table;
  COsString::SStrCpy(m_szPackageFile, sizeof m_szPackageFile, a_szPath);
  char* dot = strrchr(m_szPackageFile, '.');
  if (dot) *dot = 0;

  unsigned long size = 0, got = 0;
  if (m_posfileScript->Open(a_szPath, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ) != OS_STS_SUCCESS) {
    Cleanup();
    return Fail("OpenScript", "Unable to open file: %s", a_szPath);
  }
  if (m_posfileScript->Size(&size) != OS_STS_SUCCESS) {
    m_posfileScript->Close();
    Cleanup();
    return Fail("OpenScript", "Unable to get file size: %s", a_szPath);
  }
  // One byte more than the file, for the terminator that the parser's text needs.
  char* text = (char*)OsMemAlloc(size + 1);
  // A short read counts as a failure, so a partly read script is never parsed.
  if (!text || m_posfileScript->Read(text, size, &got) != OS_STS_SUCCESS || got != size) {
    OsMemFree(text);
    m_posfileScript->Close();
    Cleanup();
    return Fail("OpenScript", "Unable to read file: %s", a_szPath);
  }
  m_posfileScript->Close();
  text[size] = 0;
  // The defaults must be in the table before the parse, which works on top of them.
  DefaultsFromPath(a_szPath);
  int sts = ParseScriptData(text);
  OsMemFree(text);
  if (sts != PG_STS_SUCCESS) {
    Cleanup();
    return sts;
  }
  // The type is read only after the parse, since the package's extension depends on the final
  // value.
  uint32_t type = Get32(Record(m_pu8Header, 0), kPackageType);
  if (COsString::SStrCatf(m_szPackageFile, sizeof m_szPackageFile, "%s", Extension(type)) < 0) {
    Cleanup();
    return Fail("OpenScript", "Unable to open file: %s", a_szPath);
  }
  m_u32CurrentFile = 1;
  return PG_STS_SUCCESS;
}

// The records a package file brings are outside input: every name must be
// one plain file name, and the data must follow the table without gaps and
// end with the file.
int CPackage::CheckTable(unsigned long a_u64FileSize) {
  // Holds where the next file's data must begin. Being 64 bits wide, it cannot wrap when 32-bit
  // sizes are added. With sizes 100 and 50, the second file must start at PG_DATA_OFFSET + 100 and
  // the package must end at PG_DATA_OFFSET + 150.
  unsigned long long expected = PG_DATA_OFFSET;
  uint32_t count = 0;
  for (uint32_t index = 1; index <= PG_MAX_FILES; ++index) {
    const uint8_t* record = Record(m_pu8Header, index);
    // The first empty name ends the list; records behind it are not looked at.
    if (!record[kName]) break;
    size_t length = TextLength(record, kName, kNameWidth);
    char name[kNameWidth + 1] = "";
    memcpy(name, record + kName, length);
    // A name that fills its whole field has no terminator and is refused, since later users need
    // one that ends inside the field.
    if (length == kNameWidth || !OsFileIsSafeComponent(name))
      return Fail("OpenPackage", "Corrupt package (bad file name): %s", m_szPackageFile);
    if (Get32(record, kOffset) != expected)
      return Fail("OpenPackage", "Corrupt package (data missing): %s", m_szPackageFile);
    expected += Get32(record, kSize);
    count = index;
  }
  if (expected != a_u64FileSize) return Fail("OpenPackage", "Corrupt package (data missing): %s", m_szPackageFile);
  // Set only once every record has passed, so a refused table never has a file count.
  m_u32FileCount = count;
  return PG_STS_SUCCESS;
}

// The table is read straight into the shared buffer and checked there. The package file is closed
// again before returning; GetData reopens it by name, so it must stay in place while the package
// is in use.
int CPackage::OpenPackage(const char* a_szPath) {
  Cleanup();
  if (!a_szPath || strlen(a_szPath) >= sizeof m_szPackageFile)
    return Fail("OpenPackage", "Unable to open file: %s", a_szPath ? a_szPath : "");
  if (m_posfileOpen->Open(a_szPath, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ) != OS_STS_SUCCESS)
    return Fail("OpenPackage", "Unable to open file: %s", a_szPath);
  COsString::SStrCpy(m_szPackageFile, sizeof m_szPackageFile, a_szPath);
  m_pu8Header = g_au8Table;
  uint8_t format = 0;
  unsigned long got = 0, size = 0;
  int sts = PG_STS_SUCCESS;
  // Only the first format has the table that follows.
  if (m_posfileOpen->Read(&format, 1, &got) != OS_STS_SUCCESS || got != 1 || format != 1 ||
      m_posfileOpen->Read(m_pu8Header, PG_TABLE_SIZE, &got) != OS_STS_SUCCESS || got != PG_TABLE_SIZE)
    sts = Fail("OpenPackage", "Unable to read file: %s", a_szPath);
  else if (m_posfileOpen->Size(&size) != OS_STS_SUCCESS)
    sts = Fail("OpenPackage", "Unable to get file size: %s", a_szPath);
  else
    sts = CheckTable(size);
  m_posfileOpen->Close();
  // Cleanup waits until here because CheckTable puts m_szPackageFile in its messages.
  if (sts != PG_STS_SUCCESS) {
    Cleanup();
    return sts;
  }
  m_u32CurrentFile = 1;
  return PG_STS_SUCCESS;
}

// Succeeds even without files; FileRecord then returns null and Get reports that there is no
// current file.
int CPackage::FileFirst() {
  m_u32CurrentFile = 1;
  return PG_STS_SUCCESS;
}

int CPackage::FileNext() {
  // With three files, two calls after FileFirst succeed and the third fails, leaving file 3
  // current.
  if (m_u32CurrentFile >= m_u32FileCount) return Fail("FileNext", "No more Files");
  ++m_u32CurrentFile;
  return PG_STS_SUCCESS;
}

int CPackage::Set(EPGFIELD a_eField, const char* a_szText) {
  OSLOGDBG(OS_LOG_INFO, "CPackage::Set...%d %s", (int)a_eField, a_szText ? a_szText : "");
  return PG_STS_FAIL;
}

// A text field into the caller's buffer with its terminator; a buffer too
// small for the text is refused rather than cut.
int CPackage::GetText(const char* a_szText, unsigned long a_u32Width, void* a_pvBuffer, unsigned long a_u32Size) {
  // The width bounds the search, as a field may be filled to its end without a terminator.
  size_t length = strnlen(a_szText, a_u32Width);
  // The terminator needs room too: "1.2" takes a buffer of 4 bytes, and a size of 0 is always
  // refused.
  if (length >= a_u32Size) return Fail("Get", "Buffer too small: %lu", a_u32Size);
  // Clears no more than the field's width, so bytes of a larger buffer beyond that keep their
  // contents. A text as long as the field ends outside the cleared part, which is why the
  // terminator is written separately.
  memset(a_pvBuffer, 0, a_u32Size < a_u32Width ? a_u32Size : a_u32Width);
  memcpy(a_pvBuffer, a_szText, length);
  ((char*)a_pvBuffer)[length] = 0;
  return PG_STS_SUCCESS;
}

// Numbers are handed out as decimal text: 42 needs a buffer of 3 bytes. The largest 64-bit value
// has 20 digits and fits the local buffer.
int CPackage::GetNumber(unsigned long long a_u64Value, void* a_pvBuffer, unsigned long a_u32Size) {
  char text[32];
  snprintf(text, sizeof text, "%llu", a_u64Value);
  return GetText(text, sizeof text, a_pvBuffer, a_u32Size);
}

// Needs a current file, which Get has checked. Each call reads from the start of the file's data,
// so a smaller size gives its first bytes and a second call does not continue. Size 0 succeeds and
// leaves the buffer alone.
int CPackage::GetData(void* a_pvBuffer, unsigned long a_u32Size) {
  const uint8_t* record = FileRecord();
  // Keeps the read inside this file's data; beyond it the next file's bytes would follow.
  if (a_u32Size > Get32(record, kSize)) return Fail("Get", "Size beyond the file: %lu", a_u32Size);
  unsigned long got = 0;
  if (m_posfileGet->Open(m_szPackageFile, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ) !=
      OS_STS_SUCCESS)
    return Fail("Get", "Unable to open file: %s", m_szPackageFile);
  int sts = PG_STS_SUCCESS;
  if (m_posfileGet->SetFilePointer(OS_FILEPOINTER_BEGIN, Get32(record, kOffset)) != OS_STS_SUCCESS)
    sts = Fail("Get", "Unable to set file pointer: %s", m_szPackageFile);
  else if (a_u32Size && (m_posfileGet->Read(a_pvBuffer, a_u32Size, &got) != OS_STS_SUCCESS || got != a_u32Size))
    sts = Fail("Get", "Unable to read file: %s", m_szPackageFile);
  m_posfileGet->Close();
  return sts;
}

int CPackage::Get(EPGFIELD a_eField, void* a_pvBuffer, unsigned long a_u32Size) {
  if (!a_pvBuffer) return Fail("Get", "Invalid Parameter");
  // Answered before the other checks, so that the reason for a failed open can be read with no
  // package open.
  if (a_eField == PG_FIELD_ERROR) return GetText(m_szError, sizeof m_szError, a_pvBuffer, a_u32Size);
  if (a_eField < PG_FIELD_DATA || a_eField > PG_FIELD_PACKAGEVERSION)
    return Fail("Get", "Unrecognized field: %d", (int)a_eField);
  if (!m_pu8Header) return Fail("Get", "No package open");
  const uint8_t* package = Record(m_pu8Header, 0);
  // The package's fields come from record 0 and need no current file, so they are answered before
  // that test.
  switch (a_eField) {
    case PG_FIELD_PACKAGEMODEL: return GetNumber(Get32(package, kModel), a_pvBuffer, a_u32Size);
    case PG_FIELD_PACKAGEDESCRIPTION:
      return GetText((const char*)package + kPackageDescription, kDescriptionWidth, a_pvBuffer, a_u32Size);
    case PG_FIELD_PACKAGETYPE: return GetNumber(Get32(package, kPackageType), a_pvBuffer, a_u32Size);
    case PG_FIELD_PACKAGEVERSION:
      return GetText((const char*)package + kPackageVersion, kVersionWidth, a_pvBuffer, a_u32Size);
    default: break;
  }
  const uint8_t* file = FileRecord();
  if (!file) return Fail("Get", "No current file");
  switch (a_eField) {
    case PG_FIELD_DATA: return GetData(a_pvBuffer, a_u32Size);
    case PG_FIELD_EXTRA:
      // The extra field is raw bytes: any part from its start may be asked for, and no terminator
      // is added.
      if (a_u32Size > kExtraWidth) return Fail("Get", "Size beyond the field: %lu", a_u32Size);
      memcpy(a_pvBuffer, file + kExtra, a_u32Size);
      return PG_STS_SUCCESS;
    case PG_FIELD_DESCRIPTION:
      return GetText((const char*)file + kDescription, kDescriptionWidth, a_pvBuffer, a_u32Size);
    case PG_FIELD_DESTINATION: return GetNumber(Get32(file, kDestination), a_pvBuffer, a_u32Size);
    case PG_FIELD_NAME: return GetText((const char*)file + kName, kNameWidth, a_pvBuffer, a_u32Size);
    case PG_FIELD_SIZE: return GetNumber(Get32(file, kSize), a_pvBuffer, a_u32Size);
    case PG_FIELD_TYPE: return GetNumber(Get32(file, kType), a_pvBuffer, a_u32Size);
    default: return GetText((const char*)file + kVersion, kVersionWidth, a_pvBuffer, a_u32Size);
  }
}

// The caller's buffer must hold 512 bytes, the size passed to the copy. A directory of 512
// characters or more is refused.
int CPackage::BaseNameFromDir(const char* a_szDirectory, char* a_szOut) {
  if (!a_szDirectory || !a_szOut) return PG_STS_FAIL;
  char copy[512];
  if (strlen(a_szDirectory) >= sizeof copy) return PG_STS_FAIL;
  COsString::SStrCpy(copy, sizeof copy, a_szDirectory);
  size_t length = strlen(copy);
  // Dropping one trailing backslash keeps the last component from being empty: "a\b\" gives "b",
  // and a name without any backslash is returned whole.
  if (length && copy[length - 1] == '\\') copy[length - 1] = 0;
  const char* slash = strrchr(copy, '\\');
  COsString::SStrCpy(a_szOut, 512, slash ? slash + 1 : copy);
  return PG_STS_SUCCESS;
}
