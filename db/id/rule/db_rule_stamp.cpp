/*
 * Gives the stamp settings their support, access, value checks and device form. The model key
 * "stamp" decides whether they exist; after that a master switch in the same bin opens or disables
 * a dependent setting. Colours are checked as text and sent under the setting's own lexicon, and
 * templates are brought to a fixed form.
 */
#include "db/id/rule/db_rule_stamp.h"

#include <cctype>
#include <cstring>

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

namespace dbrule {

namespace {
// The device's template buffer is 64 bytes with its terminator.
const size_t kTemplateBytes = 63;
const int kKeptN = 2;
}  // namespace

EOSSTS StampDefault(CDbDatum* a_pdbdatum) { return SupportedWhen(a_pdbdatum, HasKey("stamp")); }

EOSSTS StampSwitchAccess(CDbDatum* a_pdbdatum, EDBID a_edbidSwitch) {
  CDbDatum* master = Db()->FindInBin(a_pdbdatum->GetBin(), a_edbidSwitch);
  // The ON value of the text switch is compared for whichever switch is passed, so their
  // enumerations must agree on it.
  bool on = master && master->GetCurrentLong() == DB_ID_STAMPTEXT_ENUM_ON;
  a_pdbdatum->SetAccess(on ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS StampColourValidate(CDbDatum* a_pdbdatum, const char* a_szValue) {
  // A setting that may not be changed refuses any colour before its form is
  // looked at.
  if (!a_pdbdatum->IsModifiable()) return (EOSSTS)DB_STS_NOTAVAILABLE;
  size_t length = a_szValue ? strlen(a_szValue) : 0;
  if (length < 1 || length > 6) {
    OSLOG(OS_LOG_PROGRAM, "Hex Color string must be between 1 and 6 characters in length...<%s>",
          a_szValue ? a_szValue : "");
    return (EOSSTS)DB_STS_FAIL;
  }
  for (size_t i = 0; i < length; i++)
    if (!isxdigit((unsigned char)a_szValue[i])) {
      OSLOG(OS_LOG_PROGRAM, "Invalid character in Hex Color string...<%s>", a_szValue);
      return (EOSSTS)DB_STS_FAIL;
    }
  return OS_STS_SUCCESS;
}

void StampColourXml(CDbDatum* a_pdbdatum, long a_lValue, unsigned int a_edbdevicedata) {
  DbLookup2* record = a_pdbdatum->GetLookup2();
  if (!record || !record->szLexicon) {
    OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL...");
    return;
  }
  a_pdbdatum->MakeXml(a_lValue, a_edbdevicedata, record->szLexicon);
}

std::string StampTemplateNormal(const char* a_szTemplate) {
  std::string text(a_szTemplate ? a_szTemplate : "");
  // text[length] is the first byte dropped: with a two-byte character at 62 and 63, the cut moves
  // from 63 back to 62.
  size_t length = text.size() < kTemplateBytes ? text.size() : kTemplateBytes;
  // Never keep half of a multibyte character.
  while (length > 0 && length < text.size() && ((unsigned char)text[length] & 0xC0) == 0x80) length--;
  text.resize(length);
  std::string result;
  int seen = 0;
  for (char c : text) {
    c = (char)toupper((unsigned char)c);
    // Only an N raises the count: "aNnNb" becomes "ANNB", then one Z restores the length, "ANNBZ".
    if (c == 'N' && ++seen > kKeptN) continue;
    result += c;
  }
  result.append(text.size() - result.size(), 'Z');
  return result;
}

EOSSTS StampPositionDefault(CDbRange* a_pdbrange, const char* a_szKey) {
  std::string max = std::string(a_szKey) + "_rangemax";
  if (!HasKey("stamp") || !HasKey(max.c_str())) return SupportedWhen(a_pdbrange, false);
  RangeFromModel(a_pdbrange, a_szKey);
  // The qualified call runs the CDbRange version itself, past any override.
  return a_pdbrange->CDbRange::FixDefault();
}

}  // namespace dbrule
