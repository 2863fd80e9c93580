// The stamp text cache: copies of the stamp's date, time, template and six
// message texts and of its five formats.
#include "drv/drv_cstamp.h"

#include <cstring>
#include <mutex>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdblookup.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// Slots of m_aiEnum: the last one, kIndexDigits, is 4, so the array needs five places.
enum { kDateDelimiter, kDateFormat, kTimeFormat, kIndexFormat, kIndexDigits };

const EDBID kMessages[6] = {DB_ID_STAMPTEXTMESSAGE1, DB_ID_STAMPTEXTMESSAGE2, DB_ID_STAMPTEXTMESSAGE3,
                            DB_ID_STAMPTEXTMESSAGE4, DB_ID_STAMPTEXTMESSAGE5, DB_ID_STAMPTEXTMESSAGE6};

// One clean-up for all caches at a time.
std::mutex s_mutexCleanup;

// Settings are read and written through the machine object of the base
// window.
CDbDatum* Machine(EDBID a_edbid) { return CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE); }

// Clearing the pointer lets Cleanup run repeatedly without a double free, and marks the text as
// not remembered.
void FreeCopy(char** a_pszCopy) {
  if (*a_pszCopy) OsMemFree(*a_pszCopy);
  *a_pszCopy = nullptr;
}

}  // namespace

CStamp::CStamp(CDatabase* a_pdatabase) : m_pdatabase(a_pdatabase) {}

CStamp::~CStamp() {
  std::lock_guard<std::mutex> lock(s_mutexCleanup);
  // Cleanup itself does not set m_blCleanedUp, so copies taken after an earlier Cleanup are still
  // freed here.
  if (!m_blCleanedUp) Cleanup();
  m_blCleanedUp = true;
}

// Frees the text copies only; the values in m_aiEnum stay as they were last remembered.
EOSSTS CStamp::Cleanup() {
  FreeCopy(&m_szDate);
  FreeCopy(&m_szTime);
  FreeCopy(&m_szTemplate);
  for (char*& message : m_aszMessage) FreeCopy(&message);
  return OS_STS_SUCCESS;
}

// Leaves the copy untouched when the setting is unsupported or its text is null or empty. After
// Cleanup the copy is then null, which StringChanged and RestoreString both treat as an empty
// text. An old copy is not freed here, so the caller must clean up first.
void CStamp::SetString(EDBID a_edbid, char** a_pszCopy) {
  if (!m_pdatabase->IsIdSupported(a_edbid)) return;
  const char* text = m_pdatabase->GetCurrentStringFromId(a_edbid);
  if (!text || !text[0]) return;
  const size_t length = strlen(text);
  *a_pszCopy = static_cast<char*>(OsMemAlloc(length + 1));
  // The extra byte carries the terminator: a text of 3 characters takes 4 bytes.
  if (*a_pszCopy) memcpy(*a_pszCopy, text, length + 1);
}

// An unsupported setting, or one without a machine datum, leaves the slot at its previous value, 0
// in a new object.
void CStamp::RememberEnum(EDBID a_edbid, int* a_piValue) {
  CDbDatum* datum = m_pdatabase->IsIdSupported(a_edbid) ? Machine(a_edbid) : nullptr;
  if (datum) *a_piValue = m_pdatabase->GetCurrentLong(datum);
}

EOSSTS CStamp::RememberText() {
  if (!m_pdatabase) return OS_STS_SUCCESS;
  // Has to come before the SetString calls: they overwrite the pointers, so the old copies would
  // leak, and a text that has since become empty would keep its old copy.
  Cleanup();
  SetString(DB_ID_STAMPTEXTDATE, &m_szDate);
  RememberEnum(DB_ID_STAMPTEXTDATEDELIMITER, &m_aiEnum[kDateDelimiter]);
  RememberEnum(DB_ID_STAMPTEXTDATEFORMAT, &m_aiEnum[kDateFormat]);
  SetString(DB_ID_STAMPTEXTTIME, &m_szTime);
  RememberEnum(DB_ID_STAMPTEXTTIMEFORMAT, &m_aiEnum[kTimeFormat]);
  RememberEnum(DB_ID_STAMPTEXTINDEXDIGITS, &m_aiEnum[kIndexDigits]);
  RememberEnum(DB_ID_STAMPTEXTINDEXFORMAT, &m_aiEnum[kIndexFormat]);
  SetString(DB_ID_STAMPTEXTTEMPLATE, &m_szTemplate);
  for (int i = 0; i < 6; ++i) SetString(kMessages[i], &m_aszMessage[i]);
  return OS_STS_SUCCESS;
}

// Compares with null and empty taken as equal. No copy against "" is unchanged, no copy against
// "A" is changed, and a copy "A" against a null database text is changed. An unsupported setting
// counts as unchanged.
bool CStamp::StringChanged(EDBID a_edbid, const char* a_szCopy) {
  if (!m_pdatabase->IsIdSupported(a_edbid)) return false;
  const char* text = m_pdatabase->GetCurrentStringFromId(a_edbid);
  if (!text) text = "";
  return a_szCopy ? strcmp(a_szCopy, text) != 0 : text[0] != 0;
}

// Without support or a datum there is nothing to compare, so the answer is false and the setting
// alone cannot trigger a restore.
bool CStamp::EnumChanged(EDBID a_edbid, int a_iValue) {
  CDbDatum* datum = m_pdatabase->IsIdSupported(a_edbid) ? Machine(a_edbid) : nullptr;
  return datum && m_pdatabase->GetCurrentLong(datum) != a_iValue;
}

// Stops at the first difference found; RestoreText uses the answer to decide whether to write at
// all.
bool CStamp::CheckIfValuesChanged() {
  if (!m_pdatabase) return false;
  if (StringChanged(DB_ID_STAMPTEXTDATE, m_szDate) || EnumChanged(DB_ID_STAMPTEXTDATEDELIMITER, m_aiEnum[kDateDelimiter]) ||
      EnumChanged(DB_ID_STAMPTEXTDATEFORMAT, m_aiEnum[kDateFormat]) || StringChanged(DB_ID_STAMPTEXTTIME, m_szTime) ||
      EnumChanged(DB_ID_STAMPTEXTTIMEFORMAT, m_aiEnum[kTimeFormat]) ||
      EnumChanged(DB_ID_STAMPTEXTINDEXDIGITS, m_aiEnum[kIndexDigits]) ||
      EnumChanged(DB_ID_STAMPTEXTINDEXFORMAT, m_aiEnum[kIndexFormat]) ||
      StringChanged(DB_ID_STAMPTEXTTEMPLATE, m_szTemplate))
    return true;
  for (int i = 0; i < 6; ++i)
    if (StringChanged(kMessages[i], m_aszMessage[i])) return true;
  return false;
}

void CStamp::RestoreString(EDBID a_edbid, const char* a_szCopy) {
  CDbDatum* datum = Machine(a_edbid);
  if (!datum) return;
  // A null copy is written back as an empty text, so a message that was blank when remembered is
  // blanked again. FixCurrentAll follows only when the forced write succeeded.
  if (datum->ForceCurrentString(a_szCopy ? a_szCopy : "") == OS_STS_SUCCESS) m_pdatabase->FixCurrentAll(datum);
}

void CStamp::RestoreEnum(EDBID a_edbid, int a_iValue) {
  CDbDatum* datum = m_pdatabase->IsIdSupported(a_edbid) ? Machine(a_edbid) : nullptr;
  if (datum) datum->SetCurrentLong(a_iValue);
}

EOSSTS CStamp::RestoreText() {
  // With no difference nothing is written. A single difference makes the code below write back the
  // whole set, not just the changed setting.
  if (!m_pdatabase || !CheckIfValuesChanged()) return OS_STS_SUCCESS;
  RestoreString(DB_ID_STAMPTEXTDATE, m_szDate);
  RestoreEnum(DB_ID_STAMPTEXTDATEDELIMITER, m_aiEnum[kDateDelimiter]);
  RestoreEnum(DB_ID_STAMPTEXTDATEFORMAT, m_aiEnum[kDateFormat]);
  RestoreString(DB_ID_STAMPTEXTTIME, m_szTime);
  RestoreEnum(DB_ID_STAMPTEXTTIMEFORMAT, m_aiEnum[kTimeFormat]);
  RestoreEnum(DB_ID_STAMPTEXTINDEXDIGITS, m_aiEnum[kIndexDigits]);
  RestoreEnum(DB_ID_STAMPTEXTINDEXFORMAT, m_aiEnum[kIndexFormat]);
  RestoreString(DB_ID_STAMPTEXTTEMPLATE, m_szTemplate);
  for (int i = 0; i < 6; ++i) RestoreString(kMessages[i], m_aszMessage[i]);
  return OS_STS_SUCCESS;
}

// Logs the setting by name: the lookup record gives the setting's lexicon name and the enum entry
// that of its value. The value is the one now in the database, not the cached one, so the log can
// differ from what RestoreText would write. Fails when either the record or the entry is missing.
EOSSTS CStamp::DumpEnum(CDbDatum* a_pdbdatum) {
  DbLookup2* record = m_pdatabase->LookupGet(a_pdbdatum);
  if (!record) {
    OSLOG(OS_LOG_PROGRAM, "pdblookup2 is NULL (%d)", a_pdbdatum ? m_pdatabase->GetId(a_pdbdatum) : 0);
    return OS_STS_FAIL;
  }
  const int value = m_pdatabase->GetCurrentLong(a_pdbdatum);
  const DbLookupEnum* entry = m_pdatabase->LookupDbEnum(record, value);
  if (!entry) {
    OSLOG(OS_LOG_PROGRAM, "pdblookupenum is NULL for the Id = %d; Value = %d", (int)record->u32Id, value);
    return OS_STS_FAIL;
  }
  OSLOG(OS_LOG_INFO, ">>> Digital Stamp Text Cache - %s = %s", record->szLexicon ? record->szLexicon : "",
        entry->szLexicon ? entry->szLexicon : "");
  return OS_STS_SUCCESS;
}

// The texts and the digit count are logged from the cache, while the other enums go through
// DumpEnum and show the database. A failed DumpEnum is ignored, so the remaining settings are
// still logged.
EOSSTS CStamp::Dump() {
  if (!m_pdatabase) return OS_STS_SUCCESS;
  // Turns a null copy into "" because the texts are logged with %s.
  auto text = [](const char* a_sz) { return a_sz ? a_sz : ""; };
  auto dumpEnum = [this](EDBID a_edbid) {
    if (m_pdatabase->IsIdSupported(a_edbid)) DumpEnum(Machine(a_edbid));
  };
  if (m_pdatabase->IsIdSupported(DB_ID_STAMPTEXTDATE))
    OSLOG(OS_LOG_INFO, ">>> Digital Stamp Text Cache - STAMPTEXTDATE = %s", text(m_szDate));
  dumpEnum(DB_ID_STAMPTEXTDATEDELIMITER);
  dumpEnum(DB_ID_STAMPTEXTDATEFORMAT);
  if (m_pdatabase->IsIdSupported(DB_ID_STAMPTEXTTIME))
    OSLOG(OS_LOG_INFO, ">>> Digital Stamp Text Cache - STAMPTEXTTIME = %s", text(m_szTime));
  dumpEnum(DB_ID_STAMPTEXTTIMEFORMAT);
  // The digit count is logged as a plain number, without a lookup of a value name.
  if (m_pdatabase->IsIdSupported(DB_ID_STAMPTEXTINDEXDIGITS))
    OSLOG(OS_LOG_INFO, ">>> Digital Stamp Text Cache - STAMPTEXTINDEXDIGITS (current) = %d", m_aiEnum[kIndexDigits]);
  dumpEnum(DB_ID_STAMPTEXTINDEXFORMAT);
  if (m_pdatabase->IsIdSupported(DB_ID_STAMPTEXTTEMPLATE))
    OSLOG(OS_LOG_INFO, ">>> Digital Stamp Text Cache - STAMPTEXTTEMPLATE = %s", text(m_szTemplate));
  for (int i = 0; i < 6; ++i)
    if (m_pdatabase->IsIdSupported(kMessages[i]))
      OSLOG(OS_LOG_INFO, ">>> Digital Stamp Text Cache - STAMPTEXTMESSAGE%d = %s", i + 1, text(m_aszMessage[i]));
  return OS_STS_SUCCESS;
}
