// Imprinter strings: the print template's codes turned into the printer
// strings and their preview texts, the template rewritten when the
// indexing format changes, and the access of the printer settings.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

// Must equal the 512 of ConstructPrinterStrings' output rows: the clearing there and the room
// check in Append both count in this size.
const unsigned long kPrintSize = 512;
const unsigned long kTemplateCopy = 2048;
const EDBCONFIGTARGET kScanner = DB_CONFIG_TARGET_SCANNER;

// The values a template's codes print.
struct PrintValues {
  // Runs 1 to 5 and is checked even for date formats that have no delimiter in them.
  long lDelimiter;
  long lDateFormat;
  long lCounter;
  long lDigits;
  long lIndexFormat;
  // Counts from 0 to 9, unlike the delimiter, date and index formats, which start at 1.
  long lTimeFormat;
  long lDocumentIndex;
  long lSheetIndex;
  // Code '1' takes entry 0 and code '6' entry 5; a null entry prints nothing and is no error.
  const char* aszMessage[6];
  const char* aszAddress[4];
};

// Appends the text to a print text of kPrintSize bytes.  A text that does
// not fit is refused whole (logged): a printed string cut short would say
// something else than the template does.
bool Append(char* a_szOut, const char* a_szText) {
  if (!a_szText) return true;
  size_t used = strlen(a_szOut);
  size_t length = strlen(a_szText);
  // One byte stays free for the terminator: with 500 bytes used, a text of 11 fits and one of 12
  // is refused. The text already there must be terminated within kPrintSize, or the subtraction
  // would wrap.
  if (length >= kPrintSize - used) {
    OSLOG(OS_LOG_ERROR, "Print string does not fit %lu bytes...", kPrintSize);
    return false;
  }
  memcpy(a_szOut + used, a_szText, length + 1);
  return true;
}

const EOSSTS kDoesNotFit = OS_STS_BUFFER_TOO_SMALL;

// Yields a pattern of date letters, not a date. Each '%' gives way to the delimiter: format 5 with
// delimiter 3 turns "YYYY%MM%DD" into "YYYY-MM-DD", and with delimiter 1 into "YYYYMMDD".
bool DatePattern(const PrintValues& a_values, char* a_szOut) {
  static const char* const delimiters[] = {"", "/", "-", ".", " "};
  static const char* const patterns[] = {"MM%DD%YYYY", "MM%DD%YY", "DD%MM%YYYY", "DD%MM%YY", "YYYY%MM%DD",
                                         "YY%MM%DD",   "DDD",      "YYYY%DDD",   "YY%DDD"};
  if (a_values.lDelimiter < 1 || a_values.lDelimiter > 5) {
    OSLOG(OS_LOG_ERROR, "Invalid printer delimiter %d", (int)a_values.lDelimiter);
    return false;
  }
  if (a_values.lDateFormat < 1 || a_values.lDateFormat > 9) {
    OSLOG(OS_LOG_ERROR, "Invalid printer date format %d", (int)a_values.lDateFormat);
    return false;
  }
  a_szOut[0] = 0;
  for (const char* c = patterns[a_values.lDateFormat - 1]; *c; c++) {
    char one[2] = {*c, 0};
    // The result needs no check: the longest pattern is ten characters, far below kPrintSize.
    Append(a_szOut, *c == '%' ? delimiters[a_values.lDelimiter - 1] : one);
  }
  return true;
}

bool TimePattern(long a_lTimeFormat, char* a_szOut) {
  static const char* const patterns[] = {"HH:MM",  "HH:mm",       "HH:mm:ss", "HH:mm:ss.xx", "hh:mm",
                                         "hh:mm:ss", "hh:mm:ss.xx", "hh:mm tt", "hh:mm:ss tt", "hh:mm:ss.xx tt"};
  if (a_lTimeFormat < 0 || a_lTimeFormat > 9) {
    OSLOG(OS_LOG_ERROR, "Invalid printer time format %d", (int)a_lTimeFormat);
    return false;
  }
  COsString::SStrCpy(a_szOut, kPrintSize, patterns[a_lTimeFormat]);
  return true;
}

// The counter with its digits; the index format marks its zeros, every one
// on the printer and only the leading ones in the preview.
EOSSTS Counter(const PrintValues& a_values, bool a_blPreview, char* a_szOut) {
  // The digits are a minimum width: counter 102 with 6 digits gives "000102", while a longer
  // counter is written whole. snprintf returns the length it needed, which is how a cut text is
  // noticed.
  const int length = snprintf(a_szOut, kPrintSize, "%0*ld", (int)a_values.lDigits, a_values.lCounter);
  if (length < 0 || length >= (int)kPrintSize) {
    OSLOG(OS_LOG_ERROR, "Print string does not fit %lu bytes...", kPrintSize);
    return kDoesNotFit;
  }
  char mark = 0;
  switch (a_values.lIndexFormat) {
    // Format 2 keeps the zeros as they are.
    case 2: return OS_STS_SUCCESS;
    case 3: mark = '_'; break;
    case 1: mark = '<'; break;
    default:
      OSLOG(OS_LOG_ERROR, "Invalid printer index format %d", (int)a_values.lIndexFormat);
      return (EOSSTS)DB_STS_BADVALUE;
  }
  // With format 3, "000102" becomes "___1_2" for the printer and "___102" in the preview, where
  // the first other digit ends the loop.
  for (char* c = a_szOut; *c; c++) {
    if (*c != '0') {
      if (a_blPreview) break;
      continue;
    }
    *c = mark;
  }
  return OS_STS_SUCCESS;
}

// The text of one code, upper case.
EOSSTS Piece(char a_cCode, const PrintValues& a_values, bool a_blPreview, char* a_szOut) {
  // Emptied first, so that the fillers and a null message or address leave a valid empty text.
  a_szOut[0] = 0;
  switch (a_cCode) {
    case ' ': Append(a_szOut, " "); return OS_STS_SUCCESS;
    // Fillers print nothing but still take up a place in the template, which matters where the
    // place decides the slot.
    case '#':
    case 'Z': return OS_STS_SUCCESS;
    // Right-aligned in nine places, so index 42 comes out as seven spaces and "42".
    case 'E': snprintf(a_szOut, kPrintSize, "%9d", (int)a_values.lDocumentIndex); return OS_STS_SUCCESS;
    case 'F': snprintf(a_szOut, kPrintSize, "%9d", (int)a_values.lSheetIndex); return OS_STS_SUCCESS;
    case 'S': return Counter(a_values, a_blPreview, a_szOut);
    case 'T': return TimePattern(a_values.lTimeFormat, a_szOut) ? OS_STS_SUCCESS : (EOSSTS)DB_STS_BADVALUE;
    case 'Y': return DatePattern(a_values, a_szOut) ? OS_STS_SUCCESS : (EOSSTS)DB_STS_BADVALUE;
    default: break;
  }
  const char* text = nullptr;
  if (a_cCode >= '1' && a_cCode <= '6') {
    text = a_values.aszMessage[a_cCode - '1'];
  } else if (a_cCode >= 'A' && a_cCode <= 'D') {
    text = a_values.aszAddress[a_cCode - 'A'];
  } else {
    OSLOG(OS_LOG_ERROR, "Invalid template defined %c", a_cCode);
    return (EOSSTS)DB_STS_BADVALUE;
  }
  return Append(a_szOut, text) ? OS_STS_SUCCESS : kDoesNotFit;
}

int Count(const char* a_szText, int a_iLength, char a_cCode) { return (int)std::count(a_szText, a_szText + a_iLength, a_cCode); }

// Removes every code of the kind, the rest moving up and fillers added.
void Remove(char* a_szSegment, int a_iLength, char a_cCode) {
  // Works in place, as the write position never passes the read position. Removing 'E' from "1E2E"
  // gives "12ZZ"; the length stays the same, so nothing beyond the segment moves.
  int to = 0;
  for (int from = 0; from < a_iLength; from++)
    if (a_szSegment[from] != a_cCode) a_szSegment[to++] = a_szSegment[from];
  while (to < a_iLength) a_szSegment[to++] = 'Z';
}

// Writes "E F" and fillers to the end.
void EfThenFillers(char* a_szSegment, int a_iLength) {
  for (int i = 0; i < a_iLength; i++) a_szSegment[i] = i < 3 ? "E F"[i] : 'Z';
}

// Rewrites the segment with each code expanded to "E F", or with its first
// filler so expanded, cut at the segment's length.
void Expand(char* a_szSegment, int a_iLength, char a_cCode, bool a_blFirstOnly) {
  // Every character adds at least one to the result, so there are always enough bytes to copy
  // back. Each expansion pushes what follows two places right, and whatever passes the end is
  // lost: "1EZZZ" becomes "1E FZZZ" and is stored as "1E FZ".
  std::string out;
  bool done = false;
  for (int i = 0; i < a_iLength; i++) {
    if (a_szSegment[i] == a_cCode && !(a_blFirstOnly && done)) {
      out += "E F";
      done = true;
    } else {
      out += a_szSegment[i];
    }
  }
  memcpy(a_szSegment, out.data(), (size_t)a_iLength);
}

void FirstThree(char* a_szSegment, int a_iLength, const char* a_szThree) {
  for (int i = 0; i < 3 && i < a_iLength; i++) a_szSegment[i] = a_szThree[i];
}

// The segment of the template the edit and access rules look at: the last
// quarter with image addressing, else the whole; its length in a_piLength.
char* LastSegment(char* a_szCopy, unsigned long a_u64Max, bool a_blAddressing, int* a_piLength) {
  // With addressing and a maximum of 400, a template of 350 characters gives a segment starting at
  // 300 with length 50. One of 300 or fewer gives the terminator and length 0. The pointer lies
  // inside the copy, so edits through it change the copy.
  char* segment = a_szCopy + std::min<size_t>(strlen(a_szCopy), a_blAddressing ? 3 * a_u64Max / 4 : 0);
  *a_piLength = (int)std::min<size_t>(strlen(segment), a_blAddressing ? a_u64Max / 4 : a_u64Max);
  return segment;
}

// Whether the template's segment prints no index: only fillers, or just
// the document index, or just the document and sheet indexes.
bool PrintsNoOtherIndex(CDatabase* a_pdatabase) {
  CDbDatum* sequence = a_pdatabase->Find(DB_ID_PRINTERWRITESEQUENCESTRING);
  const char* text = sequence ? sequence->GetCurrentString() : nullptr;
  // A missing template counts as printing no other index.
  if (!text) return true;
  char copy[kTemplateCopy] = {};
  COsString::SStrCpy(copy, sizeof copy, text);
  int length = 0;
  char* segment =
      LastSegment(copy, sequence->GetSizetMaxString(), a_pdatabase->IsIdSupported(DB_ID_IMAGEADDRESS), &length);
  return a_pdatabase->IsPrintStringEmpty(segment, length) || a_pdatabase->IsPrintStringE(segment, length) ||
         a_pdatabase->IsPrintStringEF(segment, length);
}

}  // namespace

// Takes the template a character at a time, gets each code's text from Piece and appends it to its
// slot. The caller supplies four rows of kPrintSize bytes. A failure returns at once and leaves
// the text built so far in them.
EOSSTS CDatabase::ConstructPrinterStrings(char (*a_aszOut)[512], char* a_szTemplate, long a_lDelimiter,
                                          long a_lDateFormat, long a_lCounter, long a_lDigits, long a_lIndexFormat,
                                          long a_lTimeFormat, long a_lDocumentIndex, long a_lSheetIndex,
                                          const char* a_szMessage1, const char* a_szMessage2,
                                          const char* a_szMessage3, const char* a_szMessage4,
                                          const char* a_szMessage5, const char* a_szMessage6,
                                          const char* a_szAddressA, const char* a_szAddressB,
                                          const char* a_szAddressC, const char* a_szAddressD) {
  memset(a_aszOut, 0, 4 * kPrintSize);
  // Checked before the template is read, so a bad delimiter fails even a template without a date.
  // The date, time and index formats are checked when their code turns up.
  if (a_lDelimiter < 1 || a_lDelimiter > 5) {
    OSLOG(OS_LOG_ERROR, "Invalid printer delimiter %d", (int)a_lDelimiter);
    return (EOSSTS)DB_STS_BADVALUE;
  }
  const PrintValues values = {a_lDelimiter,  a_lDateFormat, a_lCounter, a_lDigits, a_lIndexFormat, a_lTimeFormat,
                              a_lDocumentIndex, a_lSheetIndex,
                              {a_szMessage1, a_szMessage2, a_szMessage3, a_szMessage4, a_szMessage5, a_szMessage6},
                              {a_szAddressA, a_szAddressB, a_szAddressC, a_szAddressD}};
  const unsigned long maximum = StringGetMaxLength(DB_ID_PRINTERWRITESEQUENCESTRING);
  // Zero means no division into quarters: everything then goes to the first row.
  const unsigned long segment = IsIdSupported(DB_ID_IMAGEADDRESS) ? maximum / 4 : 0;
  for (size_t i = 0; a_szTemplate && a_szTemplate[i]; i++) {
    // The slot follows from the place in the template, not from the printed length. With a maximum
    // of 400, place 250 falls in slot 2, and places from 400 on are held in slot 3.
    const size_t slot = segment ? std::min<size_t>(3, i / segment) : 0;
    char piece[kPrintSize];
    // The cast matters: toupper is undefined for the negative values a plain char can hold.
    EOSSTS status = Piece((char)toupper((unsigned char)a_szTemplate[i]), values, false, piece);
    if (status != OS_STS_SUCCESS) return status;
    if (!Append(a_aszOut[slot], piece)) return kDoesNotFit;
  }
  unsigned long limit = maximum;
  // A maximum from 80 to 249 is quartered with or without image addressing: 100 allows 25 per row,
  // while 250 stays 250.
  if (limit >= 80 && limit <= 249) limit /= 4;
  for (int slot = 0; slot < 4; slot++) {
    // Applied to the expanded text, since a short template can print a long message. A maximum of
    // 0, as StringGetMaxLength gives on failure, refuses any row that isn't empty.
    if (COsString::SUtf8Len(a_aszOut[slot]) <= limit) continue;
    OSLOG(OS_LOG_ERROR, "Print string exceeds maximum allowed %d.", (int)limit);
    SetLastPrinterError("E_EXCEEDSMAXIMUM");
    return (EOSSTS)DB_STS_BADVALUE;
  }
  return OS_STS_SUCCESS;
}

// Previews one code, reading from the database just the values that code needs and leaving the
// rest zero for Piece. The buffer must hold kPrintSize bytes.
EOSSTS CDatabase::ConvertPrinterSequenceToSimulation(char a_cCode, char* a_szText) {
  if (!a_szText) {
    OSLOG(OS_LOG_PROGRAM, "a_szSimulation is null...");
    return OS_STS_FAIL;
  }
  if (!ConfigExists("printer", kScanner) && !ConfigExists("printonimage", kScanner)) {
    OSLOG(OS_LOG_PROGRAM, "Printer is not supported");
    return OS_STS_FAIL;
  }
  a_szText[0] = 0;
  const char code = (char)toupper((unsigned char)a_cCode);
  PrintValues values = {};
  if (code >= '1' && code <= '6') {
    // Relies on the six message ids being consecutive: code '3' reads the id of message 1 plus 2.
    // The address ids below are used the same way.
    values.aszMessage[code - '1'] = GetCurrentStringFromId((EDBID)(DB_ID_PRINTERWRITESEQUENCEMESSAGE1 + code - '1'));
  } else if (code >= 'A' && code <= 'D') {
    values.aszAddress[code - 'A'] = GetCurrentStringFromId((EDBID)(DB_ID_IMAGEADDRESS_A + code - 'A'));
  } else if (code == 'E' || code == 'F') {
    const EDBID id = code == 'E' ? DB_ID_INDEXINGDOCUMENT : DB_ID_INDEXINGSHEET;
    if (!IsIdSupported(id)) {
      OSLOG(OS_LOG_ERROR, code == 'E' ? "Indexing Document not defined..." : "Indexing Sheet not defined...");
      return OS_STS_FAIL;
    }
    (code == 'E' ? values.lDocumentIndex : values.lSheetIndex) = GetCurrentLongFromId(id);
  } else if (code == 'S') {
    values.lCounter = GetCurrentLongFromId(DB_ID_PRINTERINDEX);
    values.lDigits = GetCurrentLongFromId(DB_ID_PRINTERINDEXDIGITS);
    values.lIndexFormat = GetCurrentLongFromId(DB_ID_PRINTERINDEXFORMAT);
  } else if (code == 'T') {
    // Without the setting, format 0 is used, which TimePattern accepts.
    values.lTimeFormat = IsIdSupported(DB_ID_PRINTERTIMEFORMAT) ? GetCurrentLongFromId(DB_ID_PRINTERTIMEFORMAT) : 0;
  } else if (code == 'Y') {
    values.lDateFormat = GetCurrentLongFromId(DB_ID_PRINTERDATEFORMAT);
    values.lDelimiter = GetCurrentLongFromId(DB_ID_PRINTERDATEDELIMITER);
  }
  // Codes that needed no values come here too: Piece handles the space and fillers and rejects
  // unknown codes.
  return Piece(code, values, true, a_szText);
}

// Fits the template's last segment to the indexing format: 1 and 5 take out 'E' and 'F', 2 and 4
// leave 'E' without 'F', and 3 wants both. The edits keep the segment's length and are made on a
// local copy. A null setting or another format changes nothing and still reports success.
EOSSTS CDatabase::UpdatePrintString(CDbDatum* a_pdbdatum, int a_iIndexingFormat) {
  if (!a_pdbdatum || a_iIndexingFormat < 1 || a_iIndexingFormat > 5) return OS_STS_SUCCESS;
  char copy[kTemplateCopy] = {};
  const char* current = a_pdbdatum->GetCurrentString();
  COsString::SStrCpy(copy, sizeof copy, current ? current : "");
  int length = 0;
  char* segment = LastSegment(copy, a_pdbdatum->GetSizetMaxString(), IsIdSupported(DB_ID_IMAGEADDRESS), &length);
  // Nothing to edit, and the cases below write to the first character without a check of their
  // own.
  if (length < 1) return OS_STS_SUCCESS;
  const std::string before(segment, (size_t)length);
  // These tests and counts describe the segment before any edit; the cases choose by them and
  // don't refresh them.
  const bool empty = IsPrintStringEmpty(segment, length);
  const bool exactE = IsPrintStringE(segment, length);
  const bool exactEF = IsPrintStringEF(segment, length);
  const int es = Count(segment, length, 'E');
  const int fs = Count(segment, length, 'F');
  const int zs = Count(segment, length, 'Z');
  switch (a_iIndexingFormat) {
    case 1:
    case 5:
      if (empty) break;
      if (exactE || exactEF) {
        // Overwrites the space of "E F" as well, which removing the two codes would leave behind.
        FirstThree(segment, length, "ZZZ");
      } else if (es || fs) {
        Remove(segment, length, 'E');
        Remove(segment, length, 'F');
      }
      break;
    case 2:
    case 4:
      if (empty) {
        segment[0] = 'E';
      } else if (exactE) {
      } else if (exactEF) {
        FirstThree(segment, length, "EZZ");
      } else if (es && fs) {
        // The 'E' already there stays, so dropping 'F' is enough.
        Remove(segment, length, 'F');
      } else if (fs) {
        std::replace(segment, segment + length, 'F', 'E');
      } else if (!es) {
        // The index takes the first filler, leaving the other codes in place. With no filler, the
        // whole segment gives way to one 'E' and fillers.
        char* filler = std::find(segment, segment + length, 'Z');
        if (filler != segment + length) {
          *filler = 'E';
        } else {
          for (int i = 0; i < length; i++) segment[i] = i ? 'Z' : 'E';
        }
      }
      break;
    case 3:
      if (empty || exactE) {
        FirstThree(segment, length, "E F");
      } else if (exactEF || (es && fs)) {
      } else if (es || fs) {
        // Just one of the two counts is above zero here. Each expansion needs two more places: two
        // codes need four fillers, and with three the segment is replaced by "E F" and fillers.
        const int codes = es ? es : fs;
        if (zs < 2 * codes)
          EfThenFillers(segment, length);
        else
          Expand(segment, length, es ? 'E' : 'F', false);
      } else if (zs < 3) {
        // "E F" takes three places, so fewer than three fillers means the segment is replaced.
        EfThenFillers(segment, length);
      } else {
        // "12ZZZ" grows to "12E FZZ" and is cut back to "12E F".
        Expand(segment, length, 'Z', true);
      }
      break;
  }
  // The setting is written only when the segment changed, and then with the whole copy, including
  // the part before the segment.
  if (before.compare(0, (size_t)length, segment, (size_t)length) != 0)
    SetCurrentStringFromId(DB_ID_PRINTERWRITESEQUENCESTRING, copy);
  return OS_STS_SUCCESS;
}

void CDatabase::FixAccessPrinterDatum(CDbDatum* a_pdbdatum, EDBID a_edbidChanged, int a_iChangedValue) {
  if (!a_pdbdatum) return;
  if (!ConfigExists("printer", kScanner) && !ConfigExists("printonimage", kScanner)) {
    a_pdbdatum->SetAccess(DB_ACCESS_UNDEFINED);
    return;
  }
  // A changed indexing format is settled here alone; whether printing is switched on is not looked
  // at.
  if (a_edbidChanged == DB_ID_INDEXINGFORMAT) {
    if (a_iChangedValue >= 2 && a_iChangedValue <= 4) {
      a_pdbdatum->SetAccess(DB_ACCESS_READWRITE);
    } else if (a_iChangedValue == 1 || a_iChangedValue == 5) {
      // Judged on the template as it stands at this call. If it prints anything else, the access
      // stays what it was.
      if (PrintsNoOtherIndex(this)) a_pdbdatum->SetAccess(DB_ACCESS_DISABLED);
    } else {
      OSLOG(OS_LOG_PROGRAM, "Unexpected Indexing Format encountered... %d", a_iChangedValue);
    }
    return;
  }
  // Tested first, so with digital printing on, neither the paper source nor the printer test
  // matters.
  if (IsDigitalPrintingEnabled()) {
    a_pdbdatum->SetAccess(DB_ACCESS_READWRITE);
  } else if (IsPhysicalPrintingEnabled() && GetCurrentLongFromId(DB_ID_PAPERSOURCE) != 3) {
    // Find comes first so that a model without the test setting is treated as not testing.
    const bool testing = Find(DB_ID_PRINTERTEST) && GetCurrentLongFromId(DB_ID_PRINTERTEST) == 2;
    a_pdbdatum->SetAccess(testing ? DB_ACCESS_READWRITEDISABLED : DB_ACCESS_READWRITE);
  } else {
    a_pdbdatum->SetAccess(DB_ACCESS_DISABLED);
  }
}

namespace {

// Needs plain read-write access as well as the value 2: a setting that is disabled, or read-write
// disabled, counts as off whatever its value.
bool OnInMachine(EDBID a_edbid) {
  CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE);
  return datum && datum->GetAccess() == DB_ACCESS_READWRITE && datum->GetCurrentLong() == 2;
}

}  // namespace

bool CDatabase::IsPhysicalPrintingEnabled() {
  return ConfigExists("printer", kScanner) && OnInMachine(DB_ID_PRINTERENABLED);
}

// One side switched on is enough.
bool CDatabase::IsDigitalPrintingEnabled() {
  return ConfigExists("printonimage", kScanner) &&
         (OnInMachine(DB_ID_PRINTONIMAGEFRONT) || OnInMachine(DB_ID_PRINTONIMAGEREAR));
}

// Returns 0 for an unknown id or one that isn't a string, so callers must expect 0 as well as a
// real length.
unsigned long CDatabase::StringGetMaxLength(EDBID a_edbid) {
  CDbDatum* datum = Find(a_edbid);
  if (!datum) {
    OSLOG(OS_LOG_ERROR, "Unsupported id...%d", (int)a_edbid);
    return 0;
  }
  if (datum->GetContainerType() != DB_CONTAINERTYPE_STRING) {
    OSLOG(OS_LOG_ERROR, "a_edbid not a string...%d", (int)a_edbid);
    return 0;
  }
  return datum->GetSizetMaxString();
}
