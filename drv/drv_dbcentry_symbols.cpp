// The compiler's symbol table: the numbers behind the names its sources
// use, read as plain text from the enumeration lines of the C headers that
// the settings database is built from.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drv/drv_dbcentry.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// A word the sources may use without any header defining it.
struct Keyword {
  const char* szName;
  EDBTAGTYPE edbtagtype;
  // Tells TRUE from FALSE; for the other words the tag type carries the meaning and this is 0.
  int iValue;
};

// The order is free, because LoadLookupTable sorts the whole table at the end.
const Keyword kKeywords[] = {
    {"ACCESS", DB_TAG_ACCESS, 0},
    {"DATATYPE", DB_TAG_DATATYPE, 0},
    {"FAMILY", DB_TAG_FAMILY, 0},
    {"INTERFACE", DB_TAG_INTERFACE, 0},
    {"DEVICEDATA", DB_TAG_DEVICEDATA, 0},
    {"SET", DB_TAG_SET, 0},
    {"CURRENTVALUE", DB_TAG_CURRENTVALUE, 0},
    {"DEFAULTVALUE", DB_TAG_DEFAULTVALUE, 0},
    {"CURRENTRANGE", DB_TAG_CURRENTRANGE, 0},
    {"DEFAULTRANGE", DB_TAG_DEFAULTRANGE, 0},
    {"CURRENTENUM", DB_TAG_CURRENTENUM, 0},
    {"DEFAULTENUM", DB_TAG_DEFAULTENUM, 0},
    {"CURRENTSTRING", DB_TAG_CURRENTSTRING, 0},
    {"DEFAULTSTRING", DB_TAG_DEFAULTSTRING, 0},
    {"MAXSTRINGSIZE", DB_TAG_MAXSTRINGSIZE, 0},
    {"TRUE", DB_TAG_BOOL, 1},
    {"FALSE", DB_TAG_BOOL, 0},
};

int CompareLookupTable(const void* a_pv1, const void* a_pv2) {
  // The order ignores case, but LookupFind compares exactly and scans from the start, so it does
  // not depend on the sorting.
  return strcasecmp(static_cast<const LookupTable*>(a_pv1)->szName, static_cast<const LookupTable*>(a_pv2)->szName);
}

// A header's whole text as a tracked block; the failures are printed, as
// the tool's user reads them.
EOSSTS ReadHeader(const char* a_szPath, char** a_pszText) {
  *a_pszText = nullptr;
  if (!COsFile::Exists(a_szPath)) {
    printf("File not found...<%s>\r\n", a_szPath);
    OSLOGDBG(OS_LOG_TRACE, "File not found...<%s>", a_szPath);
    return OS_STS_FAIL;
  }
  unsigned long size = 0;
  if (COsFile::ReadFile(a_szPath, a_pszText, true, 0, &size, -1) != OS_STS_SUCCESS || !*a_pszText) {
    puts("OsMemAlloc failed...\r");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  // An empty header counts as a failure. The block is freed here, so the caller owns a text only
  // on success.
  if (size == 0) {
    OsMemFree(*a_pszText);
    *a_pszText = nullptr;
    puts("ReadFile failed...\r");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// The line's name: leading blanks skipped, cut at the first blank, tab or
// line end; false when it does not fit a slot.
bool LineName(const char* a_szLine, char* a_szName, unsigned long a_u32Size) {
  while (*a_szLine == ' ' || *a_szLine == '\t') ++a_szLine;
  // The '=' does not end a name, so a blank must stand before it: "  DB_ID_A = 5," gives
  // "DB_ID_A", but "DB_ID_A=5," stays whole.
  const size_t length = strcspn(a_szLine, " \t\r\n");
  // The >= keeps room for the terminator in the slot.
  if (length >= a_u32Size) return false;
  memcpy(a_szName, a_szLine, length);
  a_szName[length] = 0;
  return true;
}

bool Begins(const char* a_szText, const char* a_szPrefix) { return strncmp(a_szText, a_szPrefix, strlen(a_szPrefix)) == 0; }

}  // namespace

// Takes the first free slot, so entries stay in the order in which they were added, with no gaps
// between them.
EOSSTS CDbc::LookupAddToTable(LookupTable* a_plookuptable, int a_iLimit, const char* a_szName,
                              EDBTAGTYPE a_edbtagtype, int a_iValue) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDbc::LookupAddToTable(%s,%d)", a_szName, a_iValue);
  for (int i = 0; i < a_iLimit; ++i) {
    if (a_plookuptable[i].edbtagtype != DB_TAG_FREE) continue;
    COsString::SStrCpy(a_plookuptable[i].szName, sizeof a_plookuptable[i].szName, a_szName);
    a_plookuptable[i].iValue = a_iValue;
    a_plookuptable[i].edbtagtype = a_edbtagtype;
    return OS_STS_SUCCESS;
  }
  return OS_STS_SUCCESS;
}

// The order of the steps matters. The language names come before db_def.h, whose values may refer
// to them. Sorting comes last, because DB_BIN_LAST takes its value from the entry loaded just
// before it.
EOSSTS CDbc::LoadLookupTable() {
  // Clearing marks all slots as free, which holds as long as DB_TAG_FREE is zero.
  memset(m_alookuptable, 0, sizeof m_alookuptable);
  for (const Keyword& k : kKeywords) {
    EOSSTS sts = LookupAddToTable(m_alookuptable, DBC_TABLE_SIZE, k.szName, k.edbtagtype, k.iValue);
    if (sts != OS_STS_SUCCESS) return sts;
  }
  // In the other modes the table holds the fixed keywords only, and no header is read.
  if (m_blDatabase || m_blLookup) {
    char path[DBC_PATH_SIZE];
    COsFile::PathSet(path, sizeof path, m_szInclude);
    COsFile::PathAppend(path, sizeof path, "../../os/built/os_coslocale.h");
    // The header is looked for in the build tree first, then next to the other headers in the
    // include folder.
    if (!COsFile::Exists(path)) {
      COsFile::PathSet(path, sizeof path, m_szInclude);
      COsFile::PathAppend(path, sizeof path, "os_coslocale.h");
    }
    EOSSTS sts = LoadLookupEnum(path, "OS_LANGUAGE_", m_alookuptableLanguage, &m_iLanguageCount, DBC_TABLE_SIZE);
    if (sts != OS_STS_SUCCESS) return sts;
    COsFile::PathSet(path, sizeof path, m_szInclude);
    COsFile::PathAppend(path, sizeof path, "db_def.h");
    sts = LookupLoadCDatabase(path);
    if (sts != OS_STS_SUCCESS) return sts;
  }
  m_lLookupTableCount = 0;
  while (m_lLookupTableCount < DBC_TABLE_SIZE && m_alookuptable[m_lLookupTableCount].edbtagtype != DB_TAG_FREE)
    ++m_lLookupTableCount;
  // Only the used slots are sorted. Were the free ones included, their empty names would move to
  // the front, and LookupFind, which stops at the first empty name, would find nothing.
  if (m_lLookupTableCount >= 2) qsort(m_alookuptable, m_lLookupTableCount, sizeof(LookupTable), CompareLookupTable);
  return OS_STS_SUCCESS;
}

// Fills the table from index 0 with the lines whose name begins with the prefix and which contain
// a '='. The table and *a_piCount are overwritten, not extended.
EOSSTS CDbc::LoadLookupEnum(const char* a_szPath, const char* a_szPrefix, LookupTable* a_plookuptable,
                            int* a_piCount, int a_iLimit) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDbc::LoadLookupEnum(%s,%s)", a_szPath, a_szPrefix);
  char* text = nullptr;
  EOSSTS sts = ReadHeader(a_szPath, &text);
  if (sts != OS_STS_SUCCESS) return sts;
  *a_piCount = 0;
  char* save = nullptr;
  for (char* line = strtok_r(text, "\r\n", &save); line; line = strtok_r(nullptr, "\r\n", &save)) {
    if (*a_piCount >= a_iLimit) {
      puts("LoadLookupEnum: No more entries...\r");
      break;
    }
    // The name is read straight into the next slot. A rejected line clears it again and leaves the
    // count alone, so the next line reuses the slot.
    LookupTable& slot = a_plookuptable[*a_piCount];
    const char* equals = strchr(line, '=');
    if (!LineName(line, slot.szName, sizeof slot.szName) || !Begins(slot.szName, a_szPrefix) || !equals) {
      slot.szName[0] = 0;
      continue;
    }
    // atoi skips the blank and stops at the comma: " 7," gives 7. It reads decimal numbers only.
    slot.iValue = atoi(equals + 1);
    slot.edbtagtype = DB_TAG_ENUM;
    ++*a_piCount;
  }
  OsMemFree(text);
  return OS_STS_SUCCESS;
}

// Adds the constants of the header behind the keywords already in m_alookuptable. The prefix of a
// name decides its tag type and how its number is read; lines that match no prefix are passed
// over.
EOSSTS CDbc::LookupLoadCDatabase(const char* a_szPath) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDbc::LookupLoadCDatabase(%s)", a_szPath);
  char* text = nullptr;
  EOSSTS sts = ReadHeader(a_szPath, &text);
  if (sts != OS_STS_SUCCESS) return sts;
  unsigned long slot = 0;
  while (slot < DBC_TABLE_SIZE && m_alookuptable[slot].edbtagtype != DB_TAG_FREE) ++slot;
  char* save = nullptr;
  for (char* line = strtok_r(text, "\r\n", &save); line && sts == OS_STS_SUCCESS;
       line = strtok_r(nullptr, "\r\n", &save)) {
    // A fresh, zeroed entry for each line keeps values of an earlier line from showing through.
    LookupTable entry = {};
    const char* equals = strchr(line, '=');
    // A name too long for a slot is passed over, not treated as a failure.
    if (!LineName(line, entry.szName, sizeof entry.szName)) continue;
    const char* value = equals ? equals + 1 : nullptr;
    if (Begins(entry.szName, "DB_ID_") && value) {
      while (*value == ' ' || *value == '\t') ++value;
      // "_ENUM_" anywhere in the name marks an enumeration value, so DB_ID_A_ENUM_B is not entered
      // as a setting's id.
      entry.edbtagtype = strstr(entry.szName, "_ENUM_") ? DB_TAG_ENUM : DB_TAG_ID;
      // The value may be a language constant instead of a number. The blanks had to be skipped
      // first, as the prefix is compared at the very start.
      if (Begins(value, "OS_LANGUAGE_")) {
        char language[512];
        // LookupInTable writes into the string it is given, so it gets a copy. It cuts the name at
        // the comma itself.
        COsString::SStrCpy(language, sizeof language, value);
        entry.iValue = LookupInTable(m_alookuptableLanguage, m_iLanguageCount, language);
        // -1 stands for a name not found, so a language number must not be negative.
        if (entry.iValue < 0) {
          OSLOGDBG(OS_LOG_TRACE, "LookupLoadCDatabase: could not find OS_LANGUAGE_*");
          sts = OS_STS_FAIL;
          break;
        }
      } else {
        entry.iValue = atoi(value);
      }
    } else if (Begins(entry.szName, "DB_BIN_")) {
      // A DB_BIN_ line without '=' is accepted only for DB_BIN_LAST, which becomes one more than
      // the previous entry: after 41 it is 42.
      if (value)
        entry.iValue = atoi(value);
      else if (strstr(entry.szName, "DB_BIN_LAST") && slot > 0)
        entry.iValue = m_alookuptable[slot - 1].iValue + 1;
      else
        continue;
      entry.edbtagtype = DB_TAG_BIN;
    } else if (Begins(entry.szName, "DB_ACCESS_") && value) {
      entry.iValue = atoi(value), entry.edbtagtype = DB_TAG_ACCESSNAME;
    } else if (Begins(entry.szName, "DB_CONTAINERTYPE_") && value) {
      entry.iValue = atoi(value), entry.edbtagtype = DB_TAG_CONTAINERTYPE;
    } else if (Begins(entry.szName, "DB_DATATYPE_") && value) {
      entry.iValue = atoi(value), entry.edbtagtype = DB_TAG_DATATYPENAME;
    } else if (Begins(entry.szName, "DB_GROUP_") && value) {
      // Base 0 accepts hexadecimal and octal as well: "0x10" gives 16, where atoi would give 0.
      entry.iValue = (int)strtol(value, nullptr, 0), entry.edbtagtype = DB_TAG_GROUP;
    } else if (Begins(entry.szName, "DB_DEVICEDATA_") && value) {
      // The three characters skipped are the blank after '=' and the "0x", so exactly one blank is
      // expected: " 0x1F" is read from "1F". A shorter value counts as 0.
      entry.iValue = strlen(value) >= 3 ? (int)COsString::StrToFastHex(value + 3) : 0;
      entry.edbtagtype = DB_TAG_DEVICEDATANAME;
    } else {
      continue;
    }
    // A header that would overflow the table is refused, never written past it.
    if (slot >= DBC_TABLE_SIZE) {
      puts("LookupLoadCDatabase: No more entries...\r");
      sts = OS_STS_FAIL;
      break;
    }
    m_alookuptable[slot++] = entry;
  }
  // All ways out of the loop lead here, so the text is freed after a failure too.
  OsMemFree(text);
  return sts;
}

// Compares only the part of a_szName before a comma, blank or line end. The string must be
// writable: it is cut for the comparison and restored before the return.
int CDbc::LookupInTable(LookupTable* a_plookuptable, int a_iCount, char* a_szName) {
  const size_t length = strcspn(a_szName, ", \t\r\n");
  const char kept = a_szName[length];
  a_szName[length] = 0;
  int value = -1;
  for (int i = 0; i < a_iCount; ++i) {
    if (strcmp(a_plookuptable[i].szName, a_szName) == 0) {
      value = a_plookuptable[i].iValue;
      break;
    }
  }
  a_szName[length] = kept;
  return value;
}

// The first empty name ends the search, so entries must stand without gaps. *a_piValue is left
// untouched on a miss, and the separate result allows any number as a value, -1 included.
bool CDbc::LookupFind(const char* a_szName, int* a_piValue) {
  for (unsigned long i = 0; i < DBC_TABLE_SIZE && m_alookuptable[i].szName[0]; ++i) {
    if (strcmp(m_alookuptable[i].szName, a_szName) == 0) {
      *a_piValue = m_alookuptable[i].iValue;
      return true;
    }
  }
  return false;
}

// Suits callers for whom -1 can mean "not found"; a stored -1 looks the same, and only LookupFind
// tells the two apart.
int CDbc::LookupString(const char* a_szName) {
  int value = -1;
  if (!LookupFind(a_szName, &value)) {
    OSLOG(OS_LOG_PROGRAM, "<%s> not found...", a_szName);
    return -1;
  }
  return value;
}
