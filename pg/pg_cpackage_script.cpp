// The package script: a [PACKAGE] section and one [FILE] section per
// piece, "KEY = value" lines, ';' comments.
#include <cstdlib>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "pg/pg_cpackage.h"
#include "pg/pg_cpackage_record.h"

using namespace pgrecord;

namespace {

struct TypeName {
  const char* szName;
  uint32_t u32Code;
  bool blPackage;  // allowed in the package section
};

// A [FILE] section takes all of these names, [PACKAGE] only those marked true. The comparison is
// exact, capitals included.
const TypeName kTypes[] = {
    {"COLORTABLE", PG_TYPE_COLORTABLE, true}, {"FIRMWARE", PG_TYPE_FIRMWARE, true},
    {"GAMMATABLE", PG_TYPE_GAMMATABLE, false}, {"INFO", PG_TYPE_INFO, false},
    {"LANGUAGE", PG_TYPE_LANGUAGE, true},     {"MISCELLANEOUS", PG_TYPE_MISCELLANEOUS, true},
    {"REBOOT", PG_TYPE_REBOOT, false},        {"GAMMA", PG_TYPE_GAMMA, false},
    {"COLOR_YCC", PG_TYPE_COLOR_YCC, false},  {"COLOR_CC", PG_TYPE_COLOR_CC, false},
    {"ECDO", PG_TYPE_ECDO, true},             {"MCDO", PG_TYPE_MCDO, true},
};

bool IsBlank(char a_c) { return a_c == ' ' || a_c == '\t'; }

void TrimRight(char* a_szText) {
  size_t length = strlen(a_szText);
  while (length && IsBlank(a_szText[length - 1])) a_szText[--length] = 0;
}

// A text field that only takes a value that fits: one too long leaves the
// field empty, so that the completeness test finds it missing.
void StoreText(uint8_t* a_pu8Record, unsigned a_uOffset, unsigned a_uWidth, const char* a_szValue) {
  // Clearing the full width removes the tail of a longer value stored earlier.
  memset(a_pu8Record + a_uOffset, 0, a_uWidth);
  // Strictly less, so a terminator always remains: 63 characters fit a field of 64, and 64 do not.
  if (strlen(a_szValue) < a_uWidth) memcpy(a_pu8Record + a_uOffset, a_szValue, strlen(a_szValue));
}

bool ParseDecimal(const char* a_szValue, uint32_t* a_pu32) {
  char* end = nullptr;
  unsigned long long value = strtoull(a_szValue, &end, 10);
  // Text after the digits, as in "12a", leaves end short of the terminator. A number too big for
  // strtoull comes back as its maximum and fails the range test. The minus sign needs its own test
  // because strtoull wraps negatives: "-18446744073709551615" would come out as 1.
  if (!a_szValue[0] || *end || value > 0xFFFFFFFFULL || a_szValue[0] == '-') return false;
  *a_pu32 = (uint32_t)value;
  return true;
}

}  // namespace

// Cuts the caller's text into lines in place, so the buffer must be writable and is changed
// afterwards. The first bad line ends the parse, with the values of earlier lines already in the
// table.
int CPackage::ParseScriptData(char* a_szData) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CPackage::ParseScriptData()");
  if (!a_szData) return Fail("ParseScriptData", "Invalid Parameter");
  if (!m_pu8Header) m_pu8Header = Table();
  // Lines ahead of any section header count as package fields.
  bool package = true;
  long lineNumber = 1;
  const char* lastLine = "";
  char* segment = a_szData;
  for (;;) {
    // Either character ends a segment, so "\r\n" yields an extra empty one, which is skipped. Only
    // the '\n' advances the line number, so such a pair counts once.
    size_t length = strcspn(segment, "\r\n");
    char end = segment[length];
    segment[length] = 0;
    char* line = segment;
    while (IsBlank(*line)) ++line;
    // The cut is made before quotes are looked at, so a ';' inside a quoted value starts a comment
    // too.
    char* comment = strchr(line, ';');
    if (comment) *comment = 0;
    TrimRight(line);
    if (*line) {
      int sts = ParseLine(line, lineNumber, &package);
      if (sts != PG_STS_SUCCESS) return sts;
      lastLine = line;
    }
    // The byte saved before the cut tells the end of the text, so a last line without a line break
    // is still parsed.
    if (!end) break;
    if (end == '\n') ++lineNumber;
    segment += length + 1;
  }
  return CheckComplete(lineNumber, lastLine);
}

int CPackage::ParseLine(char* a_szLine, long a_lLine, bool* a_pblPackage) {
  if (a_szLine[0] == '[') {
    if (!strcmp(a_szLine, "[PACKAGE]")) {
      *a_pblPackage = true;
    } else if (!strcmp(a_szLine, "[FILE]")) {
      // The table has room for this many pieces.
      if (m_u32FileCount >= PG_MAX_FILES)
        return Fail("ParseScriptData", "Too many files on line %ld: %s", a_lLine, a_szLine);
      *a_pblPackage = false;
      // Counted up before use, as record 0 belongs to the package: the first [FILE] fills record
      // 1.
      m_u32CurrentFile = ++m_u32FileCount;
    } else {
      return Fail("ParseScriptData", "Unexpected '[' on line %ld: %s", a_lLine, a_szLine);
    }
    return PG_STS_SUCCESS;
  }
  // The first '=' divides the line, so a value may contain more of them.
  char* equals = strchr(a_szLine, '=');
  if (!equals) return Fail("ParseScriptData", "Unexpected line %ld: %s", a_lLine, a_szLine);
  char key[128] = "";
  size_t keyLength = (size_t)(equals - a_szLine);
  // A key too long for the buffer stays empty and is refused by ParseValue as an unrecognized
  // field.
  if (keyLength < sizeof key) {
    memcpy(key, a_szLine, keyLength);
    key[keyLength] = 0;
    TrimRight(key);
  }
  char value[512] = "";
  const char* start = equals + 1;
  while (IsBlank(*start)) ++start;
  // A value of 512 characters or more stays empty: number, type and destination keys then fail,
  // and text fields are stored empty.
  if (strlen(start) < sizeof value) COsString::SStrCpy(value, sizeof value, start);
  char* text = value;
  // Each quote is dropped on its own, so an unpaired one goes too. Blanks just inside the quotes
  // survive, since trimming was done while the quotes were still there.
  if (*text == '"') ++text;
  size_t valueLength = strlen(text);
  if (valueLength && text[valueLength - 1] == '"') text[valueLength - 1] = 0;
  return ParseValue(key, text, a_szLine, a_lLine, *a_pblPackage);
}

int CPackage::ParseValue(const char* a_szKey, const char* a_szValue, const char* a_szLine, long a_lLine,
                         bool a_blPackage) {
  // TYPE, VERSION and DESCRIPTION are allowed in both sections but lie at different offsets in the
  // two kinds of record, so the section chooses both the record and the offset.
  uint8_t* record = Record(m_pu8Header, a_blPackage ? 0 : m_u32CurrentFile);
  bool packageOnly = !strcmp(a_szKey, "MODEL");
  bool fileOnly = !strcmp(a_szKey, "NAME") || !strcmp(a_szKey, "DESTINATION");
  if ((packageOnly && !a_blPackage) || (fileOnly && a_blPackage))
    return Fail("ParseScriptData", "Invalid field on line %ld: %s", a_lLine, a_szLine);
  uint32_t number = 0;
  if (packageOnly) {
    if (!ParseDecimal(a_szValue, &number))
      return Fail("ParseScriptData", "Unrecognized value on line %ld: %s", a_lLine, a_szLine);
    Put32(record, kModel, number);
  } else if (!strcmp(a_szKey, "NAME")) {
    StoreText(record, kName, kNameWidth, a_szValue);
  } else if (!strcmp(a_szKey, "DESTINATION")) {
    number = !strcmp(a_szValue, "SCANNER") ? PG_DESTINATION_SCANNER
             : !strcmp(a_szValue, "ZIBRO") ? PG_DESTINATION_ZIBRO
             : !strcmp(a_szValue, "NONE")  ? PG_DESTINATION_NONE
                                           : 0;
    // Zero is the undefined destination, so it can serve here as the sign that no name matched.
    if (!number) return Fail("ParseScriptData", "Unrecognized value on line %ld: %s", a_lLine, a_szLine);
    Put32(record, kDestination, number);
  } else if (!strcmp(a_szKey, "TYPE")) {
    const TypeName* found = nullptr;
    for (const TypeName& type : kTypes)
      if (!strcmp(a_szValue, type.szName)) found = &type;
    if (!found) return Fail("ParseScriptData", "Unrecognized value on line %ld: %s", a_lLine, a_szLine);
    // A known type in the wrong section gets its own message: GAMMATABLE under [PACKAGE] is an
    // invalid value, not an unrecognized one.
    if (a_blPackage && !found->blPackage)
      return Fail("ParseScriptData", "Invalid value on line %ld: %s", a_lLine, a_szLine);
    Put32(record, a_blPackage ? kPackageType : kType, found->u32Code);
  } else if (!strcmp(a_szKey, "VERSION")) {
    StoreText(record, a_blPackage ? kPackageVersion : kVersion, kVersionWidth, a_szValue);
  } else if (!strcmp(a_szKey, "DESCRIPTION")) {
    StoreText(record, a_blPackage ? kPackageDescription : kDescription, kDescriptionWidth, a_szValue);
  } else {
    return Fail("ParseScriptData", "Unrecognized field on line %ld: %s", a_lLine, a_szLine);
  }
  return PG_STS_SUCCESS;
}

// Of the package record only the description is required. Every piece needs all five of its
// fields, and the first one lacking is named. A script without [FILE] sections passes.
int CPackage::CheckComplete(long a_lLine, const char* a_szLine) {
  if (!Record(m_pu8Header, 0)[kPackageDescription])
    return Fail("ParseScriptData", "Missing %ld: %s", a_lLine, a_szLine);
  for (uint32_t index = 1; index <= m_u32FileCount; ++index) {
    const uint8_t* record = Record(m_pu8Header, index);
    const char* missing = !record[kName]                    ? "NAME"
                          : !Get32(record, kDestination)    ? "DESTINATION"
                          : !Get32(record, kType)           ? "TYPE"
                          : !record[kDescription]           ? "DESCRIPTION"
                          : !record[kVersion]               ? "VERSION"
                                                            : nullptr;
    if (missing) return Fail("ParseScriptData", "Missing %s for file %ld", missing, (long)index);
  }
  // Parsing left the last piece as the current one; this goes back to the first, and sets 1 even
  // when there are no pieces.
  m_u32CurrentFile = 1;
  return PG_STS_SUCCESS;
}
