/*
 * Holds the print template, checks it, converts it between one segment and four, and writes it out
 * for the device in 40-character chunks. FixDefault settles the maximum length, which Validate and
 * ConvertLayout then read. FixCurrent lets the indexing format act first, converts a modified
 * template next and hands over to the image-address object last. Lengths and cuts go through the
 * character helpers, so multi-byte text is not split inside a character.
 */
#include "db/id/db_id_printerwritesequencestring.h"

#include <cctype>
#include <cstring>

#include "db/db_cdbia.h"
#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"
#include "os/os_coslog.h"

namespace {

const char kLayout160[] = "iawritesequence160";
const unsigned long kChunk = 40;
const int kSegments = 4;

// Looks for the letters A to D in either case. The filler 'Z' lies outside that range, so a blank
// segment does not count as having a level field.
bool HasLevelField(const std::string& a_str) {
  for (char c : a_str)
    if (toupper((unsigned char)c) >= 'A' && toupper((unsigned char)c) <= 'D') return true;
  return false;
}

// The template's length counts characters, not bytes: every cut of it is
// made at a character boundary.  The bytes of the first a_uChars
// characters of the text (all of it when it has fewer).
size_t CharsToBytes(const std::string& a_str, size_t a_uChars) {
  size_t bytes = 0;
  for (size_t chars = 0; bytes < a_str.size(); bytes++) {
    // UTF-8 continuation bytes have the form 10xxxxxx and start no character. For "aéb" and 2
    // characters, the walk passes bytes 0 to 2 and stops at the 'b', giving 3.
    const bool starts = ((unsigned char)a_str[bytes] & 0xC0) != 0x80;
    if (starts && chars++ == a_uChars) break;
  }
  return bytes;
}

// The number of characters of the text, whatever the process's locale.
size_t CharCount(const std::string& a_str) {
  size_t chars = 0;
  for (unsigned char c : a_str) chars += (c & 0xC0) != 0x80;
  return chars;
}

// a_uCount characters of the text from character a_uFirst on.
std::string Characters(const std::string& a_str, size_t a_uFirst, size_t a_uCount) {
  // A first character beyond the end gives a start equal to the size, for which substr returns an
  // empty string instead of throwing.
  const size_t start = CharsToBytes(a_str, a_uFirst);
  const std::string rest = a_str.substr(start);
  return rest.substr(0, CharsToBytes(rest, a_uCount));
}

// Chunk n (0 to 3) of the template, as the device takes it.
std::string Chunk(const char* a_szTemplate, int a_iChunk) {
  return Characters(a_szTemplate, (size_t)a_iChunk * kChunk, kChunk);
}

}  // namespace

// Returns the template unchanged unless its length shows the other layout. a_iSegments must not be
// 0, as it divides the maximum.
std::string ConvertPrintTemplate(const std::string& a_strTemplate, unsigned long a_u64Max, int a_iSegments) {
  unsigned long length = CharCount(a_strTemplate);
  unsigned long segment = a_u64Max / (unsigned long)a_iSegments;
  // A maximum smaller than the segment count gives a segment of 0, which must not reach the modulo
  // below.
  if (segment == 0 || length == a_u64Max) return a_strTemplate;
  if (length < a_u64Max && length == segment) {
    OSLOGDBG(OS_LOG_INFO, "Convert print string from non-IA to IA. before: %s", a_strTemplate.c_str());
    // The text becomes the last segment behind filler: with a maximum of 160 and 4 segments, 40
    // characters get 120 'Z' in front and reach 160.
    std::string converted = std::string((a_iSegments - 1) * segment, 'Z') + a_strTemplate;
    OSLOGDBG(OS_LOG_INFO, "Convert print string from non-IA to IA. afer: %s", converted.c_str());
    return converted;
  }
  if (length > a_u64Max && length % segment == 0) {
    OSLOGDBG(OS_LOG_INFO, "Convert print string from IA to non-IA. before: %s", a_strTemplate.c_str());
    // Only the last segment is kept: 160 characters with a maximum of 40 and 1 segment give
    // characters 120 to 159.
    std::string last = Characters(a_strTemplate, (length / segment - 1) * segment, segment);
    if (HasLevelField(last)) {
      OSLOG(OS_LOG_PROGRAM, "Printer string has IA fields, so it has been cleared");
      last.assign(segment, 'Z');
    }
    OSLOGDBG(OS_LOG_INFO, "Convert print string from IA to non-IA. afer: %s", last.c_str());
    return last;
  }
  return a_strTemplate;
}

void CPRINTERWRITESEQUENCESTRING::ConvertLayout() {
  // Every rule of the template counts four segments wherever the image
  // address is supported.
  int segments = dbrule::Db()->IsIdSupported(DB_ID_IMAGEADDRESS) ? kSegments : 1;
  std::string current = GetCurrentStringNoCallback();
  std::string converted = ConvertPrintTemplate(current, GetSizetMaxString(), segments);
  if (converted != current) CopyCurrentString(converted.c_str());
}

EOSSTS CPRINTERWRITESEQUENCESTRING::Validate(int a_iWindow, const char* a_szValue) {
  (void)a_iWindow;
  if (dbrule::PrintingSkipDecides()) return OS_STS_SUCCESS;
  if (!dbrule::PrintingConfigured()) {
    OSLOG(OS_LOG_PROGRAM, "Printing is not supported");
    return (EOSSTS)DB_STS_FAIL;
  }
  // While a profile loads, any text is accepted, even a null pointer, so this stands before the
  // null test.
  if (dbrule::Db()->TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (!a_szValue) return (EOSSTS)DB_STS_BADVALUE;
  // The new template is judged together with the other stored print settings, not by itself.
  dbrule::PrintInputs inputs = dbrule::StoredPrintInputs();
  inputs.strTemplate = a_szValue;
  unsigned long max = GetSizetMaxString();
  if (CharCount(a_szValue) > max) {
    OSLOGDBG(OS_LOG_INFO, "Exceeds the limit of %d unique 'items' in a print string...", (int)max);
    // The items past the limit are not checked (the caller's text is not
    // ours to shorten).
    inputs.strTemplate.resize(CharsToBytes(inputs.strTemplate, max));
  }
  // Without image-address data the field flags are cleared, so the check does not count those
  // fields as present.
  if (!dbrule::Db()->GetDbIa())
    for (bool& present : inputs.ablField) present = false;
  return dbrule::CheckPrintInputs(inputs);
}

EOSSTS CPRINTERWRITESEQUENCESTRING::FixAccess() { return dbrule::PrinterAccess(this); }

EOSSTS CPRINTERWRITESEQUENCESTRING::FixCurrent() {
  CDatabase* db = dbrule::Db();
  if (dbrule::Changed(DB_ID_INDEXINGFORMAT)) {
    int format = dbrule::Current(DB_ID_INDEXINGFORMAT);
    // A loading profile brings its own template, so the string is not rewritten for the format
    // then; access is still fixed.
    if (!db->TestDbState(DB_STATE_PROFILELOAD)) db->UpdatePrintString(this, format);
    db->FixAccessPrinterDatum(this, DB_ID_INDEXINGFORMAT, format);
  } else if (dbrule::PrinterAccessTrigger()) {
    FixAccess();
  }
  // Comes after the indexing-format step, so the conversion works on the string that step left
  // behind.
  if (WasModified()) ConvertLayout();
  CDbIa* ia = db->GetDbIa();
  return ia ? ia->FixCurrent(this) : OS_STS_SUCCESS;
}

EOSSTS CPRINTERWRITESEQUENCESTRING::FixDefault() {
  if (!dbrule::PrintingConfigured()) SetAccess(DB_ACCESS_UNDEFINED);
  if (!dbrule::HasKey(kLayout160) || dbrule::Db()->GetDbIa()) return OS_STS_SUCCESS;
  // The 160-character layout needs the image address: without it the model
  // takes one segment.
  const std::string first = Characters(GetDefaultString(), 0, kChunk);
  // The limit and the default must shrink together; the new default is cut to the same 40
  // characters before either is set.
  SetSizetMaxString(kChunk);
  SetDefaultString(first.c_str());
  FixDefaultReset();
  return OS_STS_SUCCESS;
}

// a_lValue carries a pointer to the template text. Without image-address support the whole text
// goes out as one element; with it, three chunks are written, provided the model has the
// 160-character layout.
void CPRINTERWRITESEQUENCESTRING::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  const char* text = (const char*)a_lValue;
  if (!text) return;
  if (!dbrule::Db()->IsIdSupported(DB_ID_IMAGEADDRESS)) {
    CDbDatum::MakeXml(a_lValue, a_edbdevicedata, "printerwritesequence1");
    return;
  }
  bool allLevels = dbrule::Current(DB_ID_PRINTERIMAGEADDRESSLEVEL) == DB_ID_PRINTERIMAGEADDRESSLEVEL_ENUM_ALLLEVELS;
  if (!dbrule::HasKey(kLayout160)) {
    OSLOG(OS_LOG_PROGRAM, allLevels ? "Unsupported write sequence..." : "Unsupported write sequence length...");
    return;
  }
  static const char* const kNames[] = {"printerwritesequence1", "printerwritesequence2", "printerwritesequence3"};
  for (int i = 0; i < 3; i++) {
    // For all levels, each of the three elements repeats chunk 3, characters 120 to 159; otherwise
    // they take chunks 0, 1 and 2. The local string keeps the text alive during the call.
    std::string chunk = Chunk(text, allLevels ? 3 : i);
    CDbDatum::MakeXml((long)chunk.c_str(), a_edbdevicedata, kNames[i]);
  }
}
