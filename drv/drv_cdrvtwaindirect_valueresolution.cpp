// The resolution converter: dpi texts, the keywords that pick from what the
// scanner offers, and the own vendor's dictionary words.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_value.h"
#include "os/os_cosstring.h"

namespace {

// The dpi texts of the resolution values 1 to 17.
const char* const kDpiTexts[] = {"75",  "100", "150", "200",  "240",  "250",  "260",  "300",  "400",
                                 "500", "600", "1200", "2400", "3600", "4800", "9600", "19200"};
// Callers size their dpi arrays with this, and OfferedDpi stops filling at the same number, so the
// two have to stay in step.
const int kMaxOffered = 32;
const int kPreviewDpi = 150;
const int kOpticalFallbackDpi = 600;
// Indexed by the native resolution setting less one: a setting of 2 means 300 dpi.
const int kNativeDpi[] = {200, 300, 600, 1200, 2400};

// The dpi of each resolution the scanner currently offers, in the order of
// its list (ascending), read from the number that heads each value's name.
int OfferedDpi(CDatabase* a_pdatabase, const DbLookup2* a_pdblookup2, int* a_aiDpi) {
  int count = a_pdatabase->EnumGetCurrentItemCount(DB_ID_XRESOLUTION);
  // Without a current list the datum stays null, the loop does not run and the result is 0, which
  // callers must test before they index the array.
  CDbDatum* datum = count > 0 ? a_pdatabase->Find(DB_ID_XRESOLUTION) : nullptr;
  int offered = 0;
  for (int i = 0; datum && i < count && offered < kMaxOffered; ++i) {
    const DbLookupEnum* entry =
        a_pdatabase->LookupDbEnum(const_cast<DbLookup2*>(a_pdblookup2), a_pdatabase->EnumGetCurrentItem(datum, i));
    // atoi stops at the first character that is no digit, so 300_dpi gives 300. An entry without a
    // leading number gives 0 and is skipped, so fewer may be returned than the scanner lists.
    int dpi = entry && entry->szLexicon ? atoi(entry->szLexicon) : 0;
    if (dpi > 0) a_aiDpi[offered++] = dpi;
  }
  return offered;
}

// Needs at least one entry in ascending order. A target outside the list gets the nearest end.
int Closest(const int* a_aiDpi, int a_iCount, long long a_llTarget) {
  if (a_llTarget <= a_aiDpi[0]) return a_aiDpi[0];
  for (int k = 0; k + 1 < a_iCount; ++k) {
    if (a_aiDpi[k] <= a_llTarget && a_llTarget < a_aiDpi[k + 1]) {
      // A target on the midpoint goes up: between 200 and 300, 250 gives 300 and 249 gives 200.
      int midpoint = (a_aiDpi[k] + a_aiDpi[k + 1]) / 2;
      return a_llTarget >= midpoint ? a_aiDpi[k + 1] : a_aiDpi[k];
    }
  }
  return a_aiDpi[a_iCount - 1];
}

// An equal dpi counts as a match, and a target above the whole list gets the highest: with 200,
// 300 and 600 offered, 300 gives 300 and 700 gives 600.
int ClosestGreaterThan(const int* a_aiDpi, int a_iCount, long long a_llTarget) {
  for (int k = 0; k < a_iCount; ++k)
    if (a_aiDpi[k] >= a_llTarget) return a_aiDpi[k];
  return a_aiDpi[a_iCount - 1];
}

// Keeps the last entry not above the target, which is the largest because the list ascends. A
// target below the whole list gets the lowest entry.
int ClosestLessThan(const int* a_aiDpi, int a_iCount, long long a_llTarget) {
  int chosen = a_aiDpi[0];
  for (int k = 0; k < a_iCount; ++k)
    if (a_aiDpi[k] <= a_llTarget) chosen = a_aiDpi[k];
  return chosen;
}

// The resolution value named "<dpi>_dpi", or 0.
int ValueOfDpi(CDatabase* a_pdatabase, const DbLookup2* a_pdblookup2, int a_iDpi) {
  char name[32];
  snprintf(name, sizeof name, "%d_dpi", a_iDpi);
  const DbLookupEnum* entry = a_pdatabase->LookupLexiconEnum(a_pdblookup2, name);
  return entry ? (int)entry->u32Value : 0;
}

}  // namespace

int CSwordValue::ProcessResolution(bool a_blOwn, CSwordValue* a_pfirst, ETDBIN, const DbLookup2* a_pdblookup2,
                                   const TwainDirectLookup*) {
  return a_blOwn ? ResolutionOwn(a_pdblookup2) : ResolutionStandard(a_pfirst);
}

int CSwordValue::ResolutionOwn(const DbLookup2* a_pdblookup2) {
  char name[SWORD_TEXT_SIZE];
  COsString::SStrCpy(name, sizeof name, m_szValue);
  // A bare number is completed to the dictionary's form, so 300 is looked up as 300_dpi; a text
  // that already has an underscore is looked up as it stands.
  if (!strchr(name, '_')) COsString::SStrCat(name, sizeof name, "_dpi");
  const DbLookupEnum* entry = CProcessSwordTask::GetDatabase()->LookupLexiconEnum(a_pdblookup2, name);
  return entry ? Accept((int)entry->u32Value) : Refuse();
}

int CSwordValue::ResolutionClosest(CSwordValue* a_pfirst, const DbLookup2* a_pdblookup2) {
  CDatabase* database = CProcessSwordTask::GetDatabase();
  // This is a settings value, not a dpi, so it is returned directly, without passing through
  // ValueOfDpi.
  const int fallback = database->GetDefaultLongFromId(DB_ID_XRESOLUTION);
  // A keyword that comes first has no value before it to be close to.
  if (a_pfirst == this || !a_pfirst) return fallback;
  CSwordValue* before = a_pfirst;
  while (before->GetNext() && before->GetNext() != this) before = before->GetNext();
  char text[16];
  // Cutting the text to 15 characters keeps the number within long long.
  snprintf(text, sizeof text, "%.15s", before->GetValue());
  // The value before may be a word that was never turned into a dpi, and then there is no target.
  if (text[0] < '0' || text[0] > '9') return fallback;
  const long long target = strtoll(text, nullptr, 10);
  int dpi[kMaxOffered];
  int count = OfferedDpi(database, a_pdblookup2, dpi);
  if (count == 0) return fallback;
  int chosen = !strcmp(m_szValue, "closest")              ? Closest(dpi, count, target)
               : !strcmp(m_szValue, "closestGreaterThan") ? ClosestGreaterThan(dpi, count, target)
                                                          : ClosestLessThan(dpi, count, target);
  return ValueOfDpi(database, a_pdblookup2, chosen);
}

int CSwordValue::ResolutionStandard(CSwordValue* a_pfirst) {
  CDatabase* database = CProcessSwordTask::GetDatabase();
  const DbLookup2* record = database->LookupEdbid(DB_ID_XRESOLUTION);
  int value = 0;
  // The settings value is the position in the table plus one: 300 stands at index 7 and gives 8.
  // From here on 0 means that nothing was found.
  for (int i = 0; i < (int)(sizeof kDpiTexts / sizeof kDpiTexts[0]) && !value; ++i)
    if (!strcmp(m_szValue, kDpiTexts[i])) value = i + 1;
  if (!value) {
    if (!strcmp(m_szValue, "closest") || !strcmp(m_szValue, "closestGreaterThan") ||
        !strcmp(m_szValue, "closestLessThan")) {
      value = ResolutionClosest(a_pfirst, record);
    } else if (!strcmp(m_szValue, "maximum") || !strcmp(m_szValue, "minimum")) {
      int dpi[kMaxOffered];
      int count = OfferedDpi(database, record, dpi);
      // The second letter tells maximum from minimum. As the list ascends, the last entry is the
      // highest and the first the lowest.
      value = count == 0 ? database->GetDefaultLongFromId(DB_ID_XRESOLUTION)
                         : ValueOfDpi(database, record, m_szValue[1] == 'a' ? dpi[count - 1] : dpi[0]);
    } else if (!strcmp(m_szValue, "optical")) {
      int native = database->GetCurrentLongFromId(DB_ID_XNATIVERESOLUTION);
      value = ValueOfDpi(database, record, native >= 1 && native <= 5 ? kNativeDpi[native - 1] : kOpticalFallbackDpi);
    } else if (!strcmp(m_szValue, "preview")) {
      value = ValueOfDpi(database, record, kPreviewDpi);
    }
  }
  // Catches unknown texts and also a chosen dpi that has no name in the dictionary. The status is
  // bad value, not the ignored that Refuse sets by default.
  if (!value) return Refuse(SWORD_STATUS_BADVALUE);
  // The reply shows, and a following keyword reads, the dpi chosen.
  const DbLookupEnum* entry = database->LookupDbEnum(const_cast<DbLookup2*>(record), value);
  if (entry && entry->szLexicon) {
    char dpi[SWORD_TEXT_SIZE];
    // Keeps what stands before the underscore, so 200_dpi becomes 200, the form that
    // ResolutionClosest can read as a target.
    snprintf(dpi, sizeof dpi, "%.*s", (int)strcspn(entry->szLexicon, "_"), entry->szLexicon);
    SetValue(dpi);
  }
  return Accept(value);
}
