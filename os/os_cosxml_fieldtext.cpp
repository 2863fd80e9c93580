// An element's text into a fixed field: whole, or refused with one line.
#include "os/os_cosxml_fieldtext.h"

#include <cstring>

#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_decimal.h"
#include "os/os_cosstring.h"

// Moves the content of a dispatcher callback record into a caller's fixed text field or number,
// checking that it fits first and logging a refusal, with a missing record or null content read as
// empty text.
bool OsXmlTakeFieldText(char* a_szField, unsigned long a_u32Size, const OsXmlCallback* a_posxmlcallback,
                        EOSXMLFIELDFORM a_eform) {
  const char* text = a_posxmlcallback && a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "";
  const size_t length = strlen(text);
  // Strictly less keeps a byte for the terminator: a field of 8 takes 7 bytes and refuses 8. Size
  // 0 refuses even empty text.
  if (a_u32Size && length < a_u32Size) {
    if (a_eform == OS_XMLFIELD_PATH)
      COsFile::PathSet(a_szField, a_u32Size, text);
    else
      COsString::SStrCpy(a_szField, a_u32Size, text);
    return true;
  }
  const char* name = a_posxmlcallback && a_posxmlcallback->szName ? a_posxmlcallback->szName : "";
  OSLOG(OS_LOG_ERROR, "%s refused, its text of %zu bytes does not fit its field of %lu...", name, length,
        a_u32Size ? a_u32Size - 1 : 0);
  return false;
}

bool OsXmlTakeFieldNumber(unsigned long long* a_pu64Value, unsigned long long a_u64Max,
                          const OsXmlCallback* a_posxmlcallback) {
  const char* text = a_posxmlcallback && a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "";
  // The reader gets the caller's variable directly, so leaving it untouched on refusal depends on
  // OsDecimalReadUnsigned storing only on success.
  if (OsDecimalReadUnsigned(text, a_u64Max, a_pu64Value)) return true;
  // The text may be of any length: its start is enough to tell it.
  const char* name = a_posxmlcallback && a_posxmlcallback->szName ? a_posxmlcallback->szName : "";
  OSLOG(OS_LOG_ERROR, "%s refused, not a number from 0 to %llu...<%.32s>", name, a_u64Max, text);
  return false;
}
