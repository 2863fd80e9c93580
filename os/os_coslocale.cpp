// The languages the system can speak, which ones the scanner model supports,
// and the one it speaks now.
#include "os/os_coslocale.h"

#include <clocale>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"

// The most recently constructed locale; the destructor clears it only if it still points to the
// object being destroyed.
COsLocale* g_poslocale = nullptr;

#define LOCLOG(flag, ...) \
  do { if (g_poslog) g_poslog->Message("os_coslocale.cpp", __LINE__, (flag), __VA_ARGS__); } while (0)
// The arguments are evaluated only while debug logging is on, so they must not have side effects
// the code relies on.
#define LOCLOGDBG(...)                                                                           \
  do {                                                                                           \
    if (g_poslog && g_poslog->GetDebugLevel())                                                   \
      g_poslog->Message("os_coslocale.cpp", __LINE__, OS_LOG_INFO, __VA_ARGS__);                 \
  } while (0)

namespace {

constexpr int kLastLanguage = OS_LANGUAGE_VI_VNM;  // the last real row (130)
// Shares u32Twain with the language code, which fills the low 16 bits: 0x10001 would be code 1,
// written right to left. Comparing codes therefore needs the 0xFFFF mask.
constexpr unsigned kTwainRtl = 0x10000;

OsLanguageLookup& Row(int a_iRow) { return s_oslanguagelookup[a_iRow]; }
// Relaxed order is enough for one state on its own, but it gives no ordering between rows: a
// reader must not infer one row's state from another's.
int StateOf(int a_iRow) { return Row(a_iRow).iState.load(std::memory_order_relaxed); }
void SetState(int a_iRow, int a_iState) { Row(a_iRow).iState.store(a_iState, std::memory_order_relaxed); }
EOSLANGUAGE BaseOf(int a_iRow) { return Row(a_iRow).eoslanguageBase; }

// Negative numbers compare as large ones, so one test bounds both ends.
bool RowWithin(int a_iRow, int a_iLast) { return (unsigned)a_iRow <= (unsigned)a_iLast; }

// The row whose lexicon code equals the text without regard to case, within
// the given rows; 0 when none.
EOSLANGUAGE FindLexicon(const char* a_szLexicon, int a_iFirst) {
  // A null text and an unknown one both give 0. Callers start at OS_LANGUAGE_AUTO, because a match
  // in row 0 would look like no match.
  if (!a_szLexicon) return OS_LANGUAGE_UNDEFINED;
  for (int row = a_iFirst; row <= kLastLanguage; ++row)
    if (strcasecmp(Row(row).szLexicon, a_szLexicon) == 0) return (EOSLANGUAGE)row;
  return OS_LANGUAGE_UNDEFINED;
}

// As FindLexicon, with a found flag: row 0 is a real answer for some callers.
bool FindRow(const char* a_szName, bool a_blDocumentation, int* a_piRow) {
  // The row is written only on a hit, and callers pass an uninitialized variable, so they must
  // test the result first. The lowest row wins when several share a text.
  if (!a_szName) return false;
  for (int row = 0; row <= kLastLanguage; ++row) {
    const char* text = a_blDocumentation ? Row(row).szDocumentation : Row(row).szLexicon;
    if (strcasecmp(text, a_szName) == 0) {
      *a_piRow = row;
      return true;
    }
  }
  return false;
}

// Passing a null pointer to %s is undefined, so log calls send names that may be null through
// here.
const char* Printable(const char* a_sz) { return a_sz ? a_sz : ""; }

// The information text follows the current language lazily; the lock only
// keeps two threads from rebuilding it at the same moment.
char s_szLangInfo[512];
// No row has the number -1, so the first GetLangInfo call builds the text.
int s_iLangInfoLanguage = -1;
std::mutex s_mutexLangInfo;

}  // namespace

COsLocale::COsLocale() {
  g_poslocale = this;
  // English is only a starting value. With m_blLanguageSet false, a first SetLanguage for English
  // still goes through the full check instead of returning early.
  m_eoslanguage = OS_LANGUAGE_EN_USA;
  m_blLanguageSet = false;
  m_eoslanguageSystem = OS_LANGUAGE_UNDEFINED;
}

COsLocale::~COsLocale() {
  if (g_poslocale == this) g_poslocale = nullptr;
}

// The row needs no range test: the constructor and SetLanguage store only English or a row that
// CheckLanguage accepted.
const char* COsLocale::GetLanguageName() { return Row(m_eoslanguage).szLexicon; }

// The driver's defaults are in inches on this platform.
int COsLocale::GetMeasurement() { return 2; }

bool COsLocale::SearchSemiColonString(const char* a_szList, const char* a_szText) {
  if (!a_szList || !a_szText) return false;
  const char* name = a_szList;
  for (;;) {
    const char* end = strchr(name, ';');
    size_t len = end ? (size_t)(end - name) : strlen(name);
    // The listed name only has to be a prefix of the text, so "en_US" matches "en_US.UTF-8" on its
    // 5 characters. An empty name, as between two semicolons, is skipped because comparing 0
    // characters would match any text.
    if (len && strncasecmp(a_szText, name, len) == 0) return true;
    if (!end) return false;
    name = end + 1;
  }
}

// Returns the language itself if usable, else with fallback the nearest usable base. The recursion
// ends at a row that is its own base, so base links in the table must never form a longer loop.
// INCLUDED counts as usable here, which CheckLanguageAndNeutral does not accept.
EOSLANGUAGE COsLocale::CheckLanguage(EOSLANGUAGE a_eLanguage, bool a_blFallBack) {
  if (!RowWithin(a_eLanguage, OS_LANGUAGE_LAST)) {
    LOCLOG(OS_LOG_PROGRAM, "SetLanguage overflow...");
    return OS_LANGUAGE_UNDEFINED;
  }
  switch (StateOf(a_eLanguage)) {
    case OS_LANGSTATE_SHIPPED:
    case OS_LANGSTATE_INCLUDED:
    case OS_LANGSTATE_SUPPORTED:
      return a_eLanguage;
    case OS_LANGSTATE_NOTSUPPORTED:
      if (!a_blFallBack || BaseOf(a_eLanguage) == a_eLanguage) return OS_LANGUAGE_UNDEFINED;
      return CheckLanguage(BaseOf(a_eLanguage), a_blFallBack);
    default:
      LOCLOG(OS_LOG_PROGRAM, "SetLanguage invalid language state...");
      return OS_LANGUAGE_UNDEFINED;
  }
}

// Candidate 0 is the current language; a variant's base comes next; then
// the usable variants of the group in table order; in the widest mode
// English closes the list.
EOSLANGUAGE COsLocale::FindLanguageId(int a_iCandidate, EOSLANGFIND a_eFind) {
  // Read once so that one call works on one language even if another thread sets a new one.
  // Callers count up from 0 over several calls, so a change in between can still mix two lists.
  const EOSLANGUAGE current = m_eoslanguage;
  if (a_iCandidate == 0) return current;
  EOSLANGUAGE group = current;
  int count = 0;
  if (BaseOf(current) != current) {
    // If the base is not usable, the current variant is the whole list, in every mode.
    group = CheckLanguage(BaseOf(current), true);
    if (group == OS_LANGUAGE_UNDEFINED) return OS_LANGUAGE_UNDEFINED;
    count = 1;
    if (a_iCandidate == 1) return group;
  }
  if (a_eFind == OS_LANGFIND_BASE) return OS_LANGUAGE_UNDEFINED;
  // Relies on the table order: a base row comes first and its variants follow it without a gap,
  // since the loop stops at the first row of another group.
  for (int row = group + 1; row < OS_LANGUAGE_LAST && BaseOf(row) == group; ++row) {
    // The current language was already candidate 0. No fallback is asked for, as an unusable
    // variant would otherwise turn into its base and be counted.
    if (row == current || CheckLanguage((EOSLANGUAGE)row, false) == OS_LANGUAGE_UNDEFINED) continue;
    // Say the base is row 10, its variants 11 to 13 are usable and 12 is current: candidate 0 is
    // 12, 1 is 10, 2 is 11 and 3 is 13. Candidate 4 is then English in the widest mode and
    // undefined otherwise.
    if (++count == a_iCandidate) return (EOSLANGUAGE)row;
  }
  if (a_eFind == OS_LANGFIND_ENGLISH && group != OS_LANGUAGE_EN_USA && a_iCandidate == count + 1)
    return OS_LANGUAGE_EN_USA;
  return OS_LANGUAGE_UNDEFINED;
}

const char* COsLocale::FindLanguageName(int a_iCandidate, EOSLANGFIND a_eFind) {
  EOSLANGUAGE found = FindLanguageId(a_iCandidate, a_eFind);
  // Null marks the end of the list, so a caller can raise the candidate number until it appears.
  return found == OS_LANGUAGE_UNDEFINED ? nullptr : Row(found).szLexicon;
}

const char* COsLocale::FindLanguageDocumentation(int a_iCandidate, EOSLANGFIND a_eFind) {
  EOSLANGUAGE found = FindLanguageId(a_iCandidate, a_eFind);
  return found == OS_LANGUAGE_UNDEFINED ? nullptr : Row(found).szDocumentation;
}

const char* COsLocale::GetLanguageLexicon(EOSLANGUAGE a_eLanguage) {
  static const char kEnglish[] = "en_usa";
  // Undefined stands for the current language here, not for an error.
  if (a_eLanguage == OS_LANGUAGE_UNDEFINED) a_eLanguage = m_eoslanguage;
  if (!RowWithin(a_eLanguage, kLastLanguage)) {
    LOCLOG(OS_LOG_ERROR, "SetLanguage out of range...");
    return kEnglish;
  }
  int state = StateOf(a_eLanguage);
  // INCLUDED is not enough here: a variant that came in only with its base gets the base's code.
  // With neither row accepted the answer is English, so the result is never null.
  if (state == OS_LANGSTATE_SHIPPED || state == OS_LANGSTATE_SUPPORTED) return Row(a_eLanguage).szLexicon;
  EOSLANGUAGE base = BaseOf(a_eLanguage);
  if (base == a_eLanguage) {
    LOCLOG(OS_LOG_PROGRAM, "GetLanguageLexicon: language not supported %d", (int)m_eoslanguage);
    return kEnglish;
  }
  if (!RowWithin(base, kLastLanguage)) {
    LOCLOG(OS_LOG_ERROR, "SetLanguage out of range...");
    return kEnglish;
  }
  int baseState = StateOf(base);
  if (baseState == OS_LANGSTATE_SHIPPED || baseState == OS_LANGSTATE_SUPPORTED) return Row(base).szLexicon;
  LOCLOG(OS_LOG_PROGRAM, "GetLanguageLexicon: language not supported %d", (int)m_eoslanguage);
  return kEnglish;
}

EOSLANGUAGE COsLocale::CheckLanguageAndNeutral(EOSLANGUAGE a_eLanguage, bool a_blFallBack,
                                               const char** a_pszLexicon) {
  // The output pointer is optional, but if given it must already hold a non-null string. It is
  // overwritten only on success, so the caller can preset a default that survives a failure.
  if (!RowWithin(a_eLanguage, kLastLanguage) || (a_pszLexicon && !*a_pszLexicon)) {
    LOCLOG(OS_LOG_ERROR, "CheckLanguageAndNeutral bad arg (%d)...", (int)a_eLanguage);
    return OS_LANGUAGE_UNDEFINED;
  }
  LOCLOGDBG("CheckLanguageAndNeutral: %d %d", (int)a_eLanguage, a_pszLexicon ? 1 : 0);
  if (StateOf(a_eLanguage) == OS_LANGSTATE_SUPPORTED) {
    LOCLOGDBG("CheckLanguageAndNeutral: given language is supported");
    if (a_pszLexicon) *a_pszLexicon = Row(a_eLanguage).szLexicon;
    return a_eLanguage;
  }
  if (!a_blFallBack) return OS_LANGUAGE_UNDEFINED;
  // Falls back one step only, and the base must itself be SUPPORTED; no further base is tried.
  EOSLANGUAGE base = BaseOf(a_eLanguage);
  if (!RowWithin(base, kLastLanguage)) {
    LOCLOG(OS_LOG_ERROR, "CheckLanguageAndNeutral bad arg (%d)...", (int)base);
    return OS_LANGUAGE_UNDEFINED;
  }
  if (base == a_eLanguage) {
    LOCLOGDBG("CheckLanguageAndNeutral: at neutral and it is not supported");
    return OS_LANGUAGE_UNDEFINED;
  }
  if (StateOf(base) != OS_LANGSTATE_SUPPORTED) return OS_LANGUAGE_UNDEFINED;
  LOCLOGDBG("CheckLanguageAndNeutral: neutral is supported (%d)", (int)base);
  if (a_pszLexicon) *a_pszLexicon = Row(base).szLexicon;
  return base;
}

EOSLANGUAGE COsLocale::CheckLanguageAndNeutral(const char* a_szLexicon, bool a_blFallBack,
                                               const char** a_pszLexicon) {
  int row;
  if (!FindRow(a_szLexicon, false, &row)) {
    LOCLOG(OS_LOG_ERROR, "CheckLanguageAndNeutral not found (%s)...", Printable(a_szLexicon));
    return OS_LANGUAGE_UNDEFINED;
  }
  return CheckLanguageAndNeutral((EOSLANGUAGE)row, a_blFallBack, a_pszLexicon);
}

EOSLANGUAGE COsLocale::GetRegisteredLanguage(EOSLANGUAGE a_eLanguage) {
  if (!RowWithin(a_eLanguage, kLastLanguage)) {
    LOCLOG(OS_LOG_ERROR, "GetRegisteredLanguage bad arg (%d)...", (int)a_eLanguage);
    return OS_LANGUAGE_UNDEFINED;
  }
  // Starts behind the given row, so a caller walks the registered languages by passing undefined
  // first and then each result, until undefined comes back.
  for (int row = a_eLanguage + 1; row < OS_LANGUAGE_LAST; ++row) {
    int state = StateOf(row);
    if (state == OS_LANGSTATE_INCLUDED || state == OS_LANGSTATE_SUPPORTED) {
      LOCLOGDBG("GetRegisteredLanguage supported language %d", row);
      return (EOSLANGUAGE)row;
    }
  }
  LOCLOGDBG("GetRegisteredLanguage no more supported languages (%d)...", (int)a_eLanguage);
  return OS_LANGUAGE_UNDEFINED;
}

EOSSTS COsLocale::RegisterLanguage(EOSLANGUAGE a_eLanguage, int a_iBits, bool a_blReset) {
  // The end row of the table is no language: registering it would mark it
  // supported and let the language list name it.
  if (!RowWithin(a_eLanguage, kLastLanguage)) {
    LOCLOG(OS_LOG_ERROR, "RegisterLanguage bad arg (%d)...", (int)a_eLanguage);
    return OS_STS_BAD_ARGUMENT;
  }
  LOCLOGDBG("RegisterLanguage: %d %d", (int)a_eLanguage, a_blReset ? 1 : 0);
  // The reset runs after the range test, so a bad number leaves the table alone, but before the
  // documentation test, so it takes effect even if the language is then left out.
  if (a_blReset) {
    LOCLOGDBG("RegisterLanguage: initialize all languages to not supported");
    for (int row = 0; row < OS_LANGUAGE_LAST; ++row) SetState(row, OS_LANGSTATE_NOTSUPPORTED);
    // Keeps the automatic entry usable after a reset, so CheckLanguage accepts it and
    // GetRegisteredLanguage can return it.
    SetState(OS_LANGUAGE_AUTO, OS_LANGSTATE_INCLUDED);
  }
  const bool needDocumentation = (a_iBits & OS_LANGREGISTER_DOCUMENTATION) != 0;
  if (needDocumentation && !*Row(a_eLanguage).szDocumentation) {
    LOCLOGDBG("RegisterLanguage: documentation name is blank");
    // Leaving out a language without a documentation name still counts as success; the result does
    // not tell the caller that nothing was registered.
    return OS_STS_SUCCESS;
  }
  SetState(a_eLanguage, OS_LANGSTATE_SUPPORTED);
  if (!(a_iBits & OS_LANGREGISTER_VARIANTS)) {
    LOCLOGDBG("RegisterLanguage: caller doesn't want sublangs");
    return OS_STS_SUCCESS;
  }
  if (BaseOf(a_eLanguage) != a_eLanguage) {
    LOCLOGDBG("RegisterLanguage: at sublangs, so we are done");
    return OS_STS_SUCCESS;
  }
  for (int row = a_eLanguage + 1; row < OS_LANGUAGE_LAST && BaseOf(row) == a_eLanguage; ++row) {
    // Keeps a variant registered in its own right from dropping to INCLUDED, which
    // GetLanguageLexicon and CheckLanguageAndNeutral would no longer accept.
    if (StateOf(row) == OS_LANGSTATE_SUPPORTED) continue;
    if (needDocumentation && !*Row(row).szDocumentation) {
      LOCLOGDBG("RegisterLanguage: sublang %d's documentation name is blank", row);
      continue;
    }
    SetState(row, OS_LANGSTATE_INCLUDED);
    LOCLOGDBG("RegisterLanguage: include sublang at %d (%s)", row, Row(row).szLexicon);
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsLocale::RegisterLanguage(const char* a_szName, int a_iBits, bool a_blReset) {
  int row;
  // The documentation bit also picks the column that is searched. An unknown name returns before
  // any reset, so the earlier registrations stay.
  if (!FindRow(a_szName, (a_iBits & OS_LANGREGISTER_DOCUMENTATION) != 0, &row)) {
    LOCLOGDBG("RegisterLanguage not found (%s)...", Printable(a_szName));
    return OS_STS_BAD_ARGUMENT;
  }
  return RegisterLanguage((EOSLANGUAGE)row, a_iBits, a_blReset);
}

// The system never sets the C-library locale; it only reads what the host
// chose.  Rows are tried from the end so that a variant wins over its base.
EOSLANGUAGE COsLocale::GetCurrentLanguage() {
  // The answer is kept for the life of the object, so a later change of the C-library locale goes
  // unnoticed.
  EOSLANGUAGE known = m_eoslanguageSystem;
  if (known != OS_LANGUAGE_UNDEFINED) {
    LOCLOGDBG("GetCurrentLanguage: already set to %d", (int)known);
    return known;
  }
  // A null second argument makes this a pure query. A process that has not set a locale gets "C",
  // and a locale that no row matches leaves the English default.
  const char* locale = setlocale(LC_ALL, nullptr);
  LOCLOGDBG("setlocale=<%s>", Printable(locale));
  EOSLANGUAGE found = OS_LANGUAGE_EN_USA;
  for (int row = kLastLanguage; row >= OS_LANGUAGE_AF_ZAF; --row) {
    const char* names = Row(row).szOsLocale;
    if (!*names) {
      LOCLOGDBG("s_oslanguagelookup[%d]: szOsLocale is not assigned", row);
      continue;
    }
    LOCLOGDBG("s_oslanguagelookup[%d]: szLanguage=<%s>", row, names);
    if (SearchSemiColonString(names, locale)) {
      found = (EOSLANGUAGE)row;
      break;
    }
  }
  m_eoslanguageSystem = found;
  return found;
}

EOSSTS COsLocale::SetLanguage(EOSLANGUAGE a_eLanguage) {
  if (m_blLanguageSet && a_eLanguage == m_eoslanguage) {
    LOCLOGDBG("SetLanguage already %d", (int)a_eLanguage);
    return OS_STS_SUCCESS;
  }
  if (!RowWithin(a_eLanguage, kLastLanguage)) {
    LOCLOG(OS_LOG_ERROR, "SetLanguage bad arg...");
    return OS_STS_BAD_ARGUMENT;
  }
  // Must come before the check below, which would judge the placeholder row instead of the host's
  // language.
  if (a_eLanguage == OS_LANGUAGE_UNDEFINED || a_eLanguage == OS_LANGUAGE_AUTO) a_eLanguage = GetCurrentLanguage();
  EOSLANGUAGE usable = CheckLanguage(a_eLanguage, true);
  if (usable == OS_LANGUAGE_UNDEFINED) {
    LOCLOGDBG("SetLanguage: not supported, so use English");
    // English is taken without a check of its state, so an unsupported language still ends in
    // success. A caller that needs to know what was set can ask GetLanguageId with null.
    usable = OS_LANGUAGE_EN_USA;
  }
  m_eoslanguage = usable;
  m_blLanguageSet = true;
  return OS_STS_SUCCESS;
}

EOSSTS COsLocale::SetLanguageFound(EOSLANGUAGE a_eLanguage) {
  LOCLOGDBG("eoslanguage = %d", (int)a_eLanguage);
  return SetLanguage(a_eLanguage);
}

EOSSTS COsLocale::SetLanguage(unsigned short a_u16TwainCode) {
  LOCLOGDBG("SetLanguageFromTwain(%d)", (int)a_u16TwainCode);
  // The first row with this code wins. An unknown code fails and leaves the current language as it
  // was, unlike a known but unsupported one, which falls back.
  for (int row = OS_LANGUAGE_AUTO; row <= kLastLanguage; ++row)
    if ((Row(row).u32Twain & 0xFFFF) == a_u16TwainCode) return SetLanguageFound((EOSLANGUAGE)row);
  LOCLOG(OS_LOG_ERROR, "SetLanguageFromTwain could not find TWAIN language %d", (int)a_u16TwainCode);
  return OS_STS_FAIL;
}

EOSSTS COsLocale::SetLanguage(const char* a_szLexicon) {
  LOCLOGDBG("SetLanguage(%s)", Printable(a_szLexicon));
  // Finds the row whatever its state; whether it is usable is decided later in SetLanguage, which
  // may settle on its base or English.
  EOSLANGUAGE row = FindLexicon(a_szLexicon, OS_LANGUAGE_AUTO);
  if (row != OS_LANGUAGE_UNDEFINED) return SetLanguageFound(row);
  LOCLOG(OS_LOG_ERROR, "SetLanguage could not find language %s", Printable(a_szLexicon));
  return OS_STS_FAIL;
}

EOSLANGUAGE COsLocale::GetLanguageId(const char* a_szLexicon) {
  if (!a_szLexicon) return m_eoslanguage;
  int row;
  // Success says only that the table has the code, not that the language is supported.
  if (FindRow(a_szLexicon, false, &row)) return (EOSLANGUAGE)row;
  LOCLOG(OS_LOG_ERROR, "GetLanguageId: not found (%s)...", a_szLexicon);
  return OS_LANGUAGE_UNDEFINED;
}

bool COsLocale::GetLanguageRtl(const char* a_szLexicon) {
  EOSLANGUAGE row = a_szLexicon ? FindLexicon(a_szLexicon, OS_LANGUAGE_AUTO) : m_eoslanguage.load();
  // An unknown code reads as left to right, with no error logged.
  if (row == OS_LANGUAGE_UNDEFINED || !RowWithin(row, kLastLanguage)) return false;
  return (Row(row).u32Twain & kTwainRtl) != 0;
}

EOSSTS COsLocale::GetLanguageWindowsLangId(const char* a_szLexicon, int* a_piLangId) {
  if (!a_szLexicon) {
    // Without a name the current language is used, and an id of 0 is reported as failure with the
    // output untouched. The output pointer may be null if the caller only wants the status.
    int id = Row(m_eoslanguage).iWindowsLangId;
    if (!id) return OS_STS_FAIL;
    if (a_piLangId) *a_piLangId = id;
    return OS_STS_SUCCESS;
  }
  int row;
  if (!FindRow(a_szLexicon, false, &row)) return OS_STS_FAIL;
  if (a_piLangId) *a_piLangId = Row(row).iWindowsLangId;
  return OS_STS_SUCCESS;
}

const char* COsLocale::GetLangInfo() {
  std::lock_guard<std::mutex> guard(s_mutexLangInfo);
  // One read serves both the text and the number stored with it; reading twice could label the
  // text of one language with another.
  const EOSLANGUAGE current = m_eoslanguage;
  if (s_iLangInfoLanguage != current) {
    const OsLanguageLookup& row = Row(current);
    // The folder name goes into CDATA so that characters such as & need no escaping.
    COsString::SStrPrintf(s_szLangInfo, sizeof s_szLangInfo,
                          "\t\t<languageinfo>\n\t\t\t<language>%s</language>\n\t\t\t<languagefolder><![CDATA[%s]]>"
                          "</languagefolder>\n\t\t\t<languageiso>%s</languageiso>\n\t\t\t<languagertl>%s</languagertl>"
                          "\n\t\t</languageinfo>\n",
                          row.szLexicon, row.szDocumentation, row.szIso, (row.u32Twain & kTwainRtl) ? "true" : "false");
    s_iLangInfoLanguage = current;
  }
  // The buffer is shared and rewritten in place after a language change, so a caller that wants to
  // keep the text should copy it.
  return s_szLangInfo;
}
