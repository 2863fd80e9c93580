// The converters of standard attribute values: settings whose values are a
// fixed list of words, and the few that take numbers or depend on the bin.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "drv/drv_cdrvtwaindirect_value.h"

namespace {

// One accepted word and the settings value it stands for. A list has to end with a row whose word
// is null, since ProcessWords knows no other end.
struct WordValue {
  const char* szWord;
  int iValue;
};

// Ties a setting to its word list; a setting should appear once, because the search stops at the
// first match.
struct WordMapper {
  EDBID edbid;
  const WordValue* pwords;
};

const WordValue kOnOffDeskew[] = {{"on", 2}, {"off", 1}, {nullptr, 0}};
const WordValue kOnOffAutoscan[] = {{"on", 2}, {"off", 1}, {nullptr, 0}};
const WordValue kBlankPageMode[] = {{"on", 3}, {"off", 2}, {nullptr, 0}};
// Two words may share a value: fixed and fixedAutomaticLength both give 2, so the number alone
// does not tell which word the task used.
const WordValue kCroppingMode[] = {{"automatic", 1}, {"automaticMultiple", 6}, {"fixed", 2},
                                   {"fixedAutomaticLength", 2}, {"long", 5}, {"relative", 3}, {nullptr, 0}};
const WordValue kFeederMode[] = {{"normal", 1}, {"fragile", 5}, {"photograph", 2}, {"thick", 7}, {nullptr, 0}};
const WordValue kHalftones[] = {{"dynamic", 24}, {"errorDiffusion", 24}, {"thresholding", 3}, {nullptr, 0}};
const WordValue kImageMerge[] = {{"off", 1},           {"frontAboveRear", 2},   {"frontBelowRear", 3},
                                 {"frontLeftOfRear", 4}, {"frontRightOfRear", 5}, {nullptr, 0}};
const WordValue kMultifeedResponse[] = {{"alarm", 1}, {"stop", 4}, {"pauseAndWait", 9}, {nullptr, 0}};
const WordValue kNoiseFilter[] = {{"off", 1}, {"automatic", 2}, {"lonePixel", 3}, {"majorityRule", 4}, {nullptr, 0}};
// The angles are compared as text, not read as numbers: 90 gives 3, but 090 matches nothing and is
// refused.
const WordValue kOrthogonalRotate[] = {{"0", 1}, {"90", 3}, {"180", 4}, {"270", 5}, {"automatic", 2}, {nullptr, 0}};
const WordValue kPixelFlavor[] = {{"off", 1}, {"on", 2}, {nullptr, 0}};
const WordValue kUltrasonicSensitivity[] = {{"off", 1}, {"on", 3}, {nullptr, 0}};

const WordMapper kWordMappers[] = {
    {DB_ID_AUTOMATICDESKEW, kOnOffDeskew},
    {DB_ID_AUTOSCAN, kOnOffAutoscan},
    {DB_ID_BLANKPAGEMODE, kBlankPageMode},
    {DB_ID_CROPPINGMODE, kCroppingMode},
    {DB_ID_FEEDERMODE, kFeederMode},
    {DB_ID_HALFTONES, kHalftones},
    {DB_ID_IMAGEMERGE, kImageMerge},
    {DB_ID_MULTIFEEDRESPONSE, kMultifeedResponse},
    {DB_ID_NOISEFILTER, kNoiseFilter},
    {DB_ID_ORTHOGONALROTATE, kOrthogonalRotate},
    {DB_ID_PIXELFLAVOR, kPixelFlavor},
    {DB_ID_ULTRASONICSENSITIVITY, kUltrasonicSensitivity},
};

}  // namespace

// A setting without a converter (a known attribute of setting 0, or one
// whose values have no settled meaning here) is accepted without a value
// that could be written.
void CSwordValue::ProcessWords(EDBID a_edbid) {
  for (const WordMapper& mapper : kWordMappers) {
    if (mapper.edbid != a_edbid) continue;
    // The comparison is exact and case-sensitive, so On is not on.
    for (const WordValue* word = mapper.pwords; word->szWord; ++word)
      if (strcmp(word->szWord, m_szValue) == 0) {
        Accept(word->iValue);
        return;
      }
    // Once the setting has a list, a word outside it is refused and no other list is tried. Only a
    // setting without a list leaves the loop with its status untouched.
    Refuse();
    return;
  }
}

bool CSwordValue::ReadNumber(long a_lMin, long a_lMax, int* a_piValue) const {
  const char* p = m_szValue + strspn(m_szValue, " \t");
  // Steps over one sign at most, so in +-5 the second sign fails the digit test below.
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  // Refuses a lone sign, an empty text and anything after the digits, trailing blanks included.
  if (!*digits || strspn(digits, "0123456789") != strlen(digits)) return false;
  long long value = strtoll(p, nullptr, 10);
  // The bounds are tested on the wide number, before it is narrowed to int. An overlong text reads
  // as the largest long long and falls outside the bounds used here.
  if (value < a_lMin || value > a_lMax) return false;
  *a_piValue = (int)value;
  return true;
}

int CSwordValue::ProcessCompression(bool, CSwordValue*, ETDBIN a_etdbin, const DbLookup2*, const TwainDirectLookup*) {
  if (!strcmp(m_szValue, "none")) return Accept(1);
  if (!strcmp(m_szValue, "group4")) return Accept(6);
  if (!strcmp(m_szValue, "jpeg")) return Accept(7);
  // The automatic choice follows the bin: 6, as for group4, when it is bitonal, and 7, as for
  // jpeg, when it is not. Bins numbered after TD_BIN_FLATBED_COLOR get no automatic choice and are
  // refused.
  if (!strcmp(m_szValue, "autoVersion1") && a_etdbin <= TD_BIN_FLATBED_COLOR)
    return Accept(TdBinIsBitonal(a_etdbin) ? 6 : 7);
  return Refuse();
}

int CSwordValue::ProcessContrast(bool, CSwordValue*, ETDBIN a_etdbin, const DbLookup2*, const TwainDirectLookup*) {
  int value = 0;
  // Contrast applies to bitonal bins only; for any other bin even a number in range is refused.
  if (TdBinIsBitonal(a_etdbin) && ReadNumber(0, 100, &value)) return Accept(value);
  return Refuse();
}

int CSwordValue::ProcessThreshold(bool, CSwordValue*, ETDBIN a_etdbin, const DbLookup2*, const TwainDirectLookup*) {
  int value = 0;
  // Same rule as for contrast with a wider range: 255 is accepted, 256 is refused.
  if (TdBinIsBitonal(a_etdbin) && ReadNumber(0, 255, &value)) return Accept(value);
  return Refuse();
}

int CSwordValue::ProcessPagecount(bool, CSwordValue*, ETDBIN, const DbLookup2*, const TwainDirectLookup*) {
  // No limit is stored as -1, which no numeric text can produce because the range below starts at
  // 1.
  if (!strcmp(m_szValue, "maximum")) return Accept(-1);
  int value = 0;
  // ReadNumber would let blanks and a sign through, so the text is first checked to be digits
  // only: 5 is accepted, +5 is refused, and 0 fails the lower bound.
  if (m_szValue[0] && strspn(m_szValue, "0123456789") == strlen(m_szValue) && ReadNumber(1, INT_MAX, &value))
    return Accept(value);
  return Refuse();
}
