// The model configuration store's table: keys, finding, adding, deleting
// and the reads and writes of entries.  The table stays sorted by name at
// every moment: an addition is inserted at its place, so a value list is a
// run of neighbouring slots and a lookup is a binary search.
#include "db/db_cdbconfigimpl.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "db/db_cdbdatum.h"
#include "os/os_coslocale.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// A value list has no record of its own. Each value is a separate entry whose name ends in the
// value, so "de_deu" for the feeder's "language" is the entry "language_adf_enum_de_deu".
const char kEnum[] = "_enum_";
const char kRangeMin[] = "_rangemin";
const char kRangeMax[] = "_rangemax";

// Every language the devices of this driver may speak, for a unit that
// reported no language list of its own.
const char kKnownLanguages[] = "en_usa ch_chn ch_twn cs_cze de_deu es_esp fr_fra it_ita jp_jpn ko_kor nl_nld pt_bra ru_rus tr_tur";
// English plays two parts in UseLanguage: it is the answer when the wanted language is not
// offered, and its presence in a unit's value list is the sign that the unit has a list at all.
const char kEnglish[] = "en_usa";

// a_uLength must be the length of the prefix. A text shorter than the prefix simply differs at its
// terminator, so it needs no check of its own.
bool StartsWith(const char* a_szText, const char* a_szPrefix, size_t a_uLength) {
  return strncmp(a_szText, a_szPrefix, a_uLength) == 0;
}

// The last stamp handed out in this process.
std::atomic<unsigned long long> s_u64LastStamp{0};

}  // namespace

// The body stays null until Init provides it. The destructor and GetStamp test for that; the reads
// and writes of the table use the body directly and need a successful Init first.
CDbConfigImpl::CDbConfigImpl() : m_pbody(nullptr) {}

// The store owns the text of each entry, the kept inquiry texts, the prefix and the parser. They
// are all reached through the body, so the body goes last. It is released with free, whereas the
// entry texts come from OsMemAlloc and go back through OsMemFree; the two must not be mixed.
CDbConfigImpl::~CDbConfigImpl() {
  if (!m_pbody) return;
  for (unsigned int i = 0; i < m_pbody->u32Count; i++) OsMemFree(m_pbody->aentry[i].szString);
  FreeTexts();
  OsMemFree(m_pbody->szPrefix);
  FreeParser();
  free(m_pbody);
  m_pbody = nullptr;
}

// ---------------------------------------------------------------------------
// Keys.

void CDbConfigImpl::Touch() { m_pbody->u64Stamp = s_u64LastStamp.fetch_add(1) + 1; }

// Touch hands out stamps from 1 upwards, so 0 can stand for a store without a body. The stamp
// follows the keys only: SetString, SetNumber and the range setters on an existing entry leave it
// as it is, so a kept text or number cannot be checked against it.
unsigned long long CDbConfigImpl::GetStamp() const { return m_pbody ? m_pbody->u64Stamp : 0; }

// Targets without a suffix share one set of keys: an entry written for DB_CONFIG_TARGET_NONE is
// also the one found for DB_CONFIG_TARGET_SCANNER or DB_CONFIG_TARGET_PLAIN.
const char* CDbConfigImpl::Suffix(EDBCONFIGTARGET a_etarget) {
  switch (a_etarget) {
    case DB_CONFIG_TARGET_ADF:
      return "_adf";
    case DB_CONFIG_TARGET_FLATBED:
      return "_flatbed";
    default:
      return "";
  }
}

// Appends the pieces to the key buffer; false when they do not fit, which
// no entry's name could match anyway.  Keys are made on every look-up, so
// this stays plain copying.
static bool JoinKey(char* a_szKey, std::initializer_list<const char*> a_pieces) {
  // The pieces may fill at most 255 characters of the 256 byte buffer, since a total equal to
  // DB_CONFIG_KEY would leave no byte for the terminator. On failure the buffer becomes an empty
  // string, because callers still print the key in their log lines. The buffer given must have
  // DB_CONFIG_KEY bytes.
  size_t used = 0;
  for (const char* piece : a_pieces) {
    size_t length = strlen(piece);
    if (used + length >= (size_t)DB_CONFIG_KEY) {
      a_szKey[0] = 0;
      return false;
    }
    memcpy(a_szKey + used, piece, length);
    used += length;
  }
  a_szKey[used] = 0;
  return true;
}

// [prefix "_"] id suffix tail.
bool CDbConfigImpl::MakeKey(char* a_szKey, const char* a_szPrefix, const char* a_szId, EDBCONFIGTARGET a_etarget,
                            const char* a_szTail) {
  // With the prefix "p", the feeder's lower bound of "width" becomes "p_width_adf_rangemin";
  // without one it is "width_adf_rangemin".
  if (a_szPrefix) return JoinKey(a_szKey, {a_szPrefix, "_", a_szId, Suffix(a_etarget), a_szTail});
  return JoinKey(a_szKey, {a_szId, Suffix(a_etarget), a_szTail});
}

// An empty a_szEnum is allowed here and gives the bare start of a list, such as
// "language_adf_enum_", which the two list walkers compare names with. Callers that need a real
// value test it with CheckEnum first.
bool CDbConfigImpl::MakeEnumKey(char* a_szKey, const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget) {
  return JoinKey(a_szKey, {a_szId, Suffix(a_etarget), kEnum, a_szEnum});
}

bool CDbConfigImpl::CheckId(const char* a_szId) {
  if (a_szId && a_szId[0]) return true;
  OSLOG(OS_LOG_PROGRAM, "cfg>>> a_szId is null or empty...");
  return false;
}

bool CDbConfigImpl::CheckEnum(const char* a_szEnum, const char* a_szMessage) {
  if (a_szEnum && a_szEnum[0]) return true;
  OSLOG(OS_LOG_PROGRAM, "%s", a_szMessage);
  return false;
}

// The reads refuse an empty store outright.
bool CDbConfigImpl::CheckNotEmpty(const char* a_szId, const char* a_szEnum) {
  // The body must exist here. The writes do not make this test, since they are what fills an empty
  // table.
  if (m_pbody->u32Count) return true;
  if (a_szEnum)
    OSLOG(OS_LOG_PROGRAM, "cfg>>> attempting to get information from an empty list...%s %s", a_szId, a_szEnum);
  else
    OSLOG(OS_LOG_PROGRAM, "cfg>>> attempting to get information from an empty list...%s", a_szId);
  return false;
}

// ---------------------------------------------------------------------------
// The table.

// The slot of the key, or -1 with the slot where it would go.
long CDbConfigImpl::FindIndex(const char* a_szKey, unsigned int* a_pu32Insert) {
  // The key, if present, lies in [low, high). With the names a, b, d, e, f and the key c, mid is 2
  // (d, too high), then 1 (b, too low), and low and high meet at 2, which is where c belongs. An
  // empty table skips the loop and gives 0. The order is that of strcmp, the same one Sort uses; a
  // different order in either place would make entries unfindable.
  unsigned int low = 0;
  unsigned int high = m_pbody->u32Count;
  while (low < high) {
    unsigned int mid = low + (high - low) / 2;
    int cmp = strcmp(m_pbody->aentry[mid].szName, a_szKey);
    if (cmp == 0) return mid;
    if (cmp < 0)
      low = mid + 1;
    else
      high = mid;
  }
  // The insertion slot is written only when the key is absent; after a hit the caller's variable
  // keeps its old value.
  if (a_pu32Insert) *a_pu32Insert = low;
  return -1;
}

// The pointer leads into the table itself. A later addition or deletion shifts the slots, after
// which it may show another entry, so it must not be kept across either.
DbConfigEntry* CDbConfigImpl::Find(const char* a_szKey) {
  if (!a_szKey || !a_szKey[0]) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> a_szId is null or empty...");
    return nullptr;
  }
  long index = FindIndex(a_szKey, nullptr);
  return index < 0 ? nullptr : &m_pbody->aentry[index];
}

// The entry of the key, added at its sorted place when absent; null when
// the table is full or the key is too long for a name.
DbConfigEntry* CDbConfigImpl::AddKey(const char* a_szKey) {
  OSLOGDBG(OS_LOG_INFO, "cfg>>> add    %s", a_szKey);
  unsigned int insert = 0;
  long index = FindIndex(a_szKey, &insert);
  // A key already present is returned as it stands, with its text and number, and the stamp does
  // not change. This comes before the test for a full table, so existing entries can still be
  // updated when all 512 slots are taken.
  if (index >= 0) return &m_pbody->aentry[index];
  if (m_pbody->u32Count >= DB_CONFIG_ENTRIES) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> ran out of room...<%s>", a_szKey);
    // The flag is only set here, not cleared, so that a merge can tell after many additions that
    // at least one was lost.
    m_pbody->blOutOfRoom = true;
    return nullptr;
  }
  // The name is prepared before anything moves, so a refusal leaves the table and its count
  // untouched.
  char name[DB_CONFIG_NAME] = "";
  COsString::SStrCpy(name, sizeof name, a_szKey);
  if (!name[0]) return nullptr;
  DbConfigEntry* entries = m_pbody->aentry;
  // With 5 entries and insert at 2, slots 2 to 4 move to 3 to 5. The earlier test for a full table
  // keeps the last one inside the array.
  memmove(&entries[insert + 1], &entries[insert], (m_pbody->u32Count - insert) * sizeof(DbConfigEntry));
  // The slot still holds a copy of the entry that just moved up, including its text pointer.
  // Without the clearing two entries would own the same text and it would be freed twice.
  memset(&entries[insert], 0, sizeof(DbConfigEntry));
  memcpy(entries[insert].szName, name, sizeof name);
  m_pbody->u32Count++;
  Touch();
  return &entries[insert];
}

// Deleting an absent key does nothing and keeps the stamp. The entry's text is freed with it, so a
// pointer from GetString for this key ends here.
void CDbConfigImpl::DeleteKey(const char* a_szKey) {
  OSLOGDBG(OS_LOG_INFO, "cfg>>> del    %s", a_szKey);
  long index = FindIndex(a_szKey, nullptr);
  if (index < 0) return;
  DbConfigEntry* entries = m_pbody->aentry;
  OsMemFree(entries[index].szString);
  unsigned int last = m_pbody->u32Count - 1;
  // With 5 entries and index 1, last is 4 and slots 2 to 4 move down to 1 to 3. For the last entry
  // the size is 0 and only the clearing below takes effect.
  memmove(&entries[index], &entries[index + 1], (last - index) * sizeof(DbConfigEntry));
  // The old last slot still repeats the entry that moved down. Clearing it leaves one owner for
  // the text and restores the empty name at which Sort stops counting.
  memset(&entries[last], 0, sizeof(DbConfigEntry));
  m_pbody->u32Count = last;
  Touch();
}

// Recounts the slots in use and puts them in order; the table is kept in
// order already, so this only finds duplicates a stray write could leave.
void CDbConfigImpl::Sort() {
  // A new stamp is taken even if nothing turns out to move, as the slots may have been written
  // without AddKey or DeleteKey.
  Touch();
  unsigned int count = 0;
  while (count < DB_CONFIG_ENTRIES && m_pbody->aentry[count].szName[0]) count++;
  // Counting ends at the first empty name, so the used slots must have no gap between them; AddKey
  // and DeleteKey keep it so by shifting. Duplicates are logged below but stay in the table.
  m_pbody->u32Count = count;
  if (count < 2) return;
  DbConfigEntry* entries = m_pbody->aentry;
  auto less = [](const DbConfigEntry& a, const DbConfigEntry& b) { return strcmp(a.szName, b.szName) < 0; };
  if (!std::is_sorted(entries, entries + count, less)) std::sort(entries, entries + count, less);
  for (unsigned int i = 1; i < count; i++)
    if (strcmp(entries[i - 1].szName, entries[i].szName) == 0)
      OSLOG(OS_LOG_PROGRAM, "cfg>>> Found a duplicate ID %s", entries[i].szName);
}

// Used by the setters, which cannot go on without an entry and so log the failure. Add and EnumAdd
// call AddKey directly.
DbConfigEntry* CDbConfigImpl::FindOrAdd(const char* a_szKey) {
  DbConfigEntry* entry = AddKey(a_szKey);
  if (!entry) OSLOG(OS_LOG_PROGRAM, "cfg>>> unable to add item...<%s>", a_szKey);
  return entry;
}

// ---------------------------------------------------------------------------
// Reads.

bool CDbConfigImpl::Exists(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId) || !CheckNotEmpty(a_szId, nullptr)) return false;
  char key[DB_CONFIG_KEY];
  // Find runs only if the key could be built; otherwise the key is empty and the answer is false.
  bool found = MakeKey(key, nullptr, a_szId, a_etarget, "") && Find(key);
  OSLOGDBG(OS_LOG_INFO, "cfg>>> tst    %-64s %s", key, found ? "(found)" : "(not found)");
  return found;
}

bool CDbConfigImpl::EnumExists(const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId) || !CheckEnum(a_szEnum, "cfg>>> a_szEnum is null or empty...") ||
      !CheckNotEmpty(a_szId, a_szEnum))
    return false;
  char key[DB_CONFIG_KEY];
  bool found = MakeEnumKey(key, a_szId, a_szEnum, a_etarget) && Find(key);
  OSLOGDBG(OS_LOG_INFO, "cfg>>> tst    %-64s %s", key, found ? "(found)" : "(not found)");
  return found;
}

// Null has two meanings: no such entry, or an entry without a text, as Add creates it. Exists
// tells them apart. The text stays the store's own and lasts until the entry is set again or
// deleted.
const char* CDbConfigImpl::GetString(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId) || !CheckNotEmpty(a_szId, nullptr)) return nullptr;
  char key[DB_CONFIG_KEY];
  DbConfigEntry* entry = MakeKey(key, nullptr, a_szId, a_etarget, "") ? Find(key) : nullptr;
  if (!entry) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> getstr %s", key);
    return nullptr;
  }
  OSLOGDBG(OS_LOG_INFO, "cfg>>> getstr %-64s %12ld %s", entry->szName, entry->lNumber,
           entry->szString ? entry->szString : "(null)");
  return entry->szString;
}

// An absent entry gives -1, but an entry whose text does not begin with a digit gives 0.
long CDbConfigImpl::GetNumber(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId) || !CheckNotEmpty(a_szId, nullptr)) return -1;
  char key[DB_CONFIG_KEY];
  DbConfigEntry* entry = MakeKey(key, nullptr, a_szId, a_etarget, "") ? Find(key) : nullptr;
  if (!entry) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> getnum %s", key);
    return -1;
  }
  OSLOGDBG(OS_LOG_INFO, "cfg>>> getnum %-64s %12ld %s", entry->szName, entry->lNumber,
           entry->szString ? entry->szString : "(null)");
  return entry->lNumber;
}

// A range bound under the key prefix in force; 0 when absent.
long CDbConfigImpl::GetBound(const char* a_szId, EDBCONFIGTARGET a_etarget, const char* a_szTail,
                             const char* a_szWord) {
  char key[DB_CONFIG_KEY];
  // Bounds are the only entries read with the prefix. SetBound builds its key the same way, so a
  // bound is found only while the prefix it was written under is in force. A result of 0 may also
  // be a stored bound of 0.
  DbConfigEntry* entry = MakeKey(key, m_pbody->szPrefix, a_szId, a_etarget, a_szTail) ? Find(key) : nullptr;
  if (!entry) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> %s %s", a_szWord, key);
    return 0;
  }
  OSLOGDBG(OS_LOG_INFO, "cfg>>> %s %-64s %12ld %s", a_szWord, entry->szName, entry->lNumber,
           entry->szString ? entry->szString : "(null)");
  return entry->lNumber;
}

long CDbConfigImpl::RangeGetMin(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId)) return 0;
  OSLOGDBG(OS_LOG_INFO, "cfg>>> getmin %s", a_szId);
  if (!CheckNotEmpty(a_szId, nullptr)) return 0;
  return GetBound(a_szId, a_etarget, kRangeMin, "getmin");
}

long CDbConfigImpl::RangeGetMax(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId) || !CheckNotEmpty(a_szId, nullptr)) return 0;
  return GetBound(a_szId, a_etarget, kRangeMax, "getmax");
}

const char* CDbConfigImpl::EnumGetFirst(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId) || !CheckNotEmpty(a_szId, nullptr)) return nullptr;
  char prefix[DB_CONFIG_KEY];
  // For the feeder's "language" the prefix is "language_adf_enum_", 18 characters, and the result
  // is the entry's name from character 18 on. It points into the table, so a caller must copy it
  // before adding or deleting entries.
  if (!MakeEnumKey(prefix, a_szId, "", a_etarget)) return nullptr;
  size_t length = strlen(prefix);
  // The members sort right where the bare prefix would go.
  unsigned int first = 0;
  long exact = FindIndex(prefix, &first);
  if (exact >= 0) first = (unsigned int)exact;
  // One slot settles it: either it begins with the prefix and is the first value, or no value
  // exists, because all names with that prefix are neighbours. The loop serves mainly as the test
  // against the end of the table.
  for (unsigned int i = first; i < m_pbody->u32Count; i++) {
    const DbConfigEntry& entry = m_pbody->aentry[i];
    if (!StartsWith(entry.szName, prefix, length)) break;
    OSLOGDBG(OS_LOG_INFO, "cfg>>> get1st %s", entry.szName);
    return entry.szName + length;
  }
  OSLOGDBG(OS_LOG_INFO, "cfg>>> get1st %-64s (not found)", prefix);
  return nullptr;
}

// The walk keeps no state: the previous value is looked up again on each call. Values come in
// strcmp order, not in the order they were added. If the previous value has been deleted in
// between, the walk ends with null.
const char* CDbConfigImpl::EnumGetNext(const char* a_szId, const char* a_szPrevEnum, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId) || !CheckEnum(a_szPrevEnum, "cfg>>> a_szPrevEnum is null or empty...") ||
      !CheckNotEmpty(a_szId, a_szPrevEnum))
    return nullptr;
  OSLOGDBG(OS_LOG_INFO, "cfg>>> getnxt %s(%s)", a_szId, a_szPrevEnum);
  char key[DB_CONFIG_KEY];
  char prefix[DB_CONFIG_KEY];
  if (!MakeEnumKey(key, a_szId, a_szPrevEnum, a_etarget) || !MakeEnumKey(prefix, a_szId, "", a_etarget))
    return nullptr;
  size_t length = strlen(prefix);
  long index = FindIndex(key, nullptr);
  // The last slot has no neighbour to look at.
  if (index >= 0 && (unsigned long)index + 1 < m_pbody->u32Count) {
    const DbConfigEntry& next = m_pbody->aentry[index + 1];
    // The neighbour may already belong to another list or be a plain entry; the prefix test ends
    // the list there.
    if (StartsWith(next.szName, prefix, length)) {
      OSLOGDBG(OS_LOG_INFO, "cfg>>> getnxt %s", next.szName);
      return next.szName + length;
    }
  }
  OSLOGDBG(OS_LOG_INFO, "cfg>>> getnxt %-64s (not found)", key);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Writes.

void CDbConfigImpl::Add(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId)) return;
  char key[DB_CONFIG_KEY];
  if (MakeKey(key, nullptr, a_szId, a_etarget, "")) AddKey(key);
}

void CDbConfigImpl::Delete(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId)) return;
  char key[DB_CONFIG_KEY];
  if (MakeKey(key, nullptr, a_szId, a_etarget, "")) DeleteKey(key);
}

void CDbConfigImpl::EnumAdd(const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId) || !CheckEnum(a_szEnum, "cfg>>> a_szEnum is null or empty...")) return;
  char key[DB_CONFIG_KEY];
  const bool made = MakeEnumKey(key, a_szId, a_szEnum, a_etarget);
  // A name has 64 bytes with its terminator. For the feeder, "serialnumber", "_adf" and "_enum_"
  // take 22 characters, so a serial number of up to 41 is stored as a value; for the flatbed the
  // limit is 37.
  if (made && strlen(key) < (size_t)DB_CONFIG_NAME) {
    AddKey(key);
    return;
  }
  if (strcmp(a_szId, "serialnumber") == 0) {
    KeepWholeSerialNumber(a_szEnum, a_etarget);
    return;
  }
  if (made) AddKey(key);
}

// The first serial number of the unit that did not fit a value key stays
// its serial number: a later one does not replace it, as a later value of
// the list does not come first.
void CDbConfigImpl::KeepWholeSerialNumber(const char* a_szSerialNumber, EDBCONFIGTARGET a_etarget) {
  char key[DB_CONFIG_KEY];
  // The lookup uses the same identifier and target as the SetString below, so the entry that call
  // makes is what turns away the next long serial number.
  if (!MakeKey(key, nullptr, DB_CONFIG_WHOLESERIALNUMBER, a_etarget, "") || Find(key)) return;
  OSLOGDBG(OS_LOG_INFO, "cfg>>> serial number of %zu bytes kept whole...<%s>", strlen(a_szSerialNumber), key);
  SetString(DB_CONFIG_WHOLESERIALNUMBER, a_szSerialNumber, a_etarget);
}

void CDbConfigImpl::EnumDelete(const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId) || !CheckEnum(a_szEnum, "cfg>>> a_szEnum is null or empty...")) return;
  char key[DB_CONFIG_KEY];
  if (MakeEnumKey(key, a_szId, a_szEnum, a_etarget)) DeleteKey(key);
}

void CDbConfigImpl::SetString(const char* a_szId, const char* a_szValue, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId)) return;
  char key[DB_CONFIG_KEY];
  if (!MakeKey(key, nullptr, a_szId, a_etarget, "")) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> unable to add item...<%s>", key);
    return;
  }
  // The copy is made before the entry is touched. Running out of memory then leaves the table as
  // it was, and a value that points at the entry's own present text is still valid while it is
  // read.
  char* copy = nullptr;
  if (a_szValue) {
    size_t size = strlen(a_szValue) + 1;
    copy = static_cast<char*>(OsMemAlloc(size));
    if (!copy) {
      OSLOG(OS_LOG_PROGRAM, "cfg>>> OsMemAlloc failed...<%s>", key);
      return;
    }
    memcpy(copy, a_szValue, size);
  }
  DbConfigEntry* entry = FindOrAdd(key);
  if (!entry) {
    // No entry took the copy over, so it must be freed here.
    OsMemFree(copy);
    return;
  }
  OsMemFree(entry->szString);
  // The entry owns the copy from here on. A null value leaves it without a text and with the
  // number 0. A text such as "600 dpi" gives the number 600, since strtol stops at the first
  // character that is not a digit.
  entry->szString = copy;
  // Only a text that starts with a digit carries a number: a sign does not.
  entry->lNumber = (copy && copy[0] >= '0' && copy[0] <= '9') ? strtol(copy, nullptr, 10) : 0;
}

void CDbConfigImpl::SetNumber(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget) {
  if (!CheckId(a_szId)) return;
  char key[DB_CONFIG_KEY];
  DbConfigEntry* entry = MakeKey(key, nullptr, a_szId, a_etarget, "") ? FindOrAdd(key) : nullptr;
  // Only the number changes; a text set earlier stays and GetString still returns it.
  if (entry) entry->lNumber = (long)a_u64Value;
}

void CDbConfigImpl::SetBound(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget,
                             const char* a_szTail) {
  if (!CheckId(a_szId)) return;
  char key[DB_CONFIG_KEY];
  // The prefix must be the one in force when the bound is read back, see GetBound.
  DbConfigEntry* entry = MakeKey(key, m_pbody->szPrefix, a_szId, a_etarget, a_szTail) ? FindOrAdd(key) : nullptr;
  if (entry) entry->lNumber = (long)a_u64Value;
}

void CDbConfigImpl::RangeSetMin(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget) {
  SetBound(a_szId, a_u64Value, a_etarget, kRangeMin);
}

void CDbConfigImpl::RangeSetMax(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget) {
  SetBound(a_szId, a_u64Value, a_etarget, kRangeMax);
}

// ---------------------------------------------------------------------------
// Language and dump.

const char* CDbConfigImpl::UseLanguage(bool a_blDevice, EDBID_FIRMWARE a_edbidfirmware) {
  if (!g_poslocale) return kEnglish;
  int value = 0;
  // Without the common data, or with the language setting undefined, value stays 0 and the lexicon
  // name for language 0 is used.
  CDbDatum* language = CDbDatum::ms_pdatumcommon ? CDbDatum::DbDatumFind(0, DB_ID_LANGUAGE, DB_BIN_MACHINE) : nullptr;
  if (language && language->GetAccess() != DB_ACCESS_UNDEFINED) value = language->GetCurrentLong();
  const char* lexicon = g_poslocale->GetLanguageLexicon((EOSLANGUAGE)value);
  bool adf = a_edbidfirmware == DB_FIRMWARE_ADF;
  EDBCONFIGTARGET target = adf ? DB_CONFIG_TARGET_ADF : DB_CONFIG_TARGET_FLATBED;
  const char* id = a_blDevice ? "language" : "zibrolanguage";
  // The unit's merged list decides if it contains English: with "en_usa" and "de_deu" listed, a
  // wish for "de_deu" is granted and one for "fr_fra" gives "en_usa". The count is tested first so
  // that an empty store does not log an error here.
  if (m_pbody->u32Count && EnumExists(id, kEnglish, target))
    return EnumExists(id, lexicon, target) ? lexicon : kEnglish;
  // Before the unit's list is merged, the raw inquiry text kept from the interface open is
  // searched instead. The search is for the language name anywhere in that text, without parsing
  // it.
  const char* text = nullptr;
  if (adf)
    text = m_pbody->aszInquiry[DB_CONFIG_INQUIRY_ADFINTERFACEOPEN];
  else if (a_edbidfirmware == DB_FIRMWARE_FLATBED)
    text = m_pbody->aszInquiry[DB_CONFIG_INQUIRY_FLATBEDINTERFACEOPEN];
  if (!text) text = kKnownLanguages;
  return strstr(text, lexicon) ? lexicon : kEnglish;
}

void CDbConfigImpl::Dump() {
  // The level is tested before the loop, so a dump costs nothing when debugging is off.
  if (!g_poslog || !g_poslog->GetDebugLevel()) return;
  OSLOG(OS_LOG_INFO, "cfg>>> Dumping CDbConfig...");
  for (unsigned int i = 0; i < m_pbody->u32Count; i++) {
    const DbConfigEntry& entry = m_pbody->aentry[i];
    OSLOG(OS_LOG_INFO, "cfg>>> %03u %-64s %12ld %s", i, entry.szName, entry.lNumber,
          entry.szString ? entry.szString : "(null)");
  }
}
