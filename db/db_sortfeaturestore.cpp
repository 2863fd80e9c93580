/*
 * Keeps a sorting feature's texts in three heap slots (current, profile, backup) beside a static
 * default, and compares them with what the device holds. Inquiry is never stored: Get looks it up
 * in the database's scanner configuration each time. Set passes the document, the element's two
 * tags and the address of the slot to the sorter's SetCommon, so current and profile take the same
 * path. A backup comes from the device form through KeepBackup and goes back into the current slot
 * through EndRestore.
 */
#include "db/db_sortfeaturestore.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

// The text must not be null, since strlen reads it at once. The caller owns the copy and releases
// it with OsMemFree.
char* SortCopyText(const char* a_szText) {
  size_t size = strlen(a_szText) + 1;
  char* copy = static_cast<char*>(OsMemAlloc(size));
  if (copy) memcpy(copy, a_szText, size);
  return copy;
}

// Looks for the id as a whole element content, then cuts at the next "</range>" so that a later
// range's maximum is not taken by mistake. With id "sortpatchrulecount", ">sortpatchrulecount<"
// followed by "<rangemax>100</rangemax>" and "</range>" gives 100.
int SortInquiryRangeMax(const char* a_szInquiry, const char* a_szId) {
  if (!a_szInquiry || !a_szId) return 0;
  const std::string item = std::string(">") + a_szId + "<";
  const char* range = strstr(a_szInquiry, item.c_str());
  const char* rangeEnd = range ? strstr(range, "</range>") : nullptr;
  if (!rangeEnd) return 0;
  const std::string fragment(range, rangeEnd);
  const size_t open = fragment.find("<rangemax>");
  // A missing opening tag carries npos over into close, so the one test below covers both tags.
  const size_t close = open == std::string::npos ? open : fragment.find("</rangemax>", open);
  if (close == std::string::npos) return 0;
  const std::string number = fragment.substr(open + 10, close - open - 10);
  // Six digits at most keep atoi within int: "999999" passes, while "1000000", "-1" and " 10" all
  // give 0.
  if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos) return 0;
  return atoi(number.c_str());
}

SortFeatureStore::SortFeatureStore(CDbSorter* a_pdbsorter, const char* a_szKey, const char* a_szElement,
                                   const char* a_szDefault)
    : m_pdbsorter(a_pdbsorter), m_szkey(a_szKey), m_szdefault(a_szDefault), m_szcurrent(nullptr),
      m_szprofile(nullptr), m_szbackup(nullptr) {
  snprintf(m_szopen, sizeof m_szopen, "<%s>", a_szElement);
  snprintf(m_szclose, sizeof m_szclose, "</%s>", a_szElement);
}

SortFeatureStore::~SortFeatureStore() {
  OsMemFree(m_szcurrent);
  OsMemFree(m_szprofile);
  OsMemFree(m_szbackup);
}

// The pointer returned is borrowed. A profile text, for one, is gone after DropProfile.
const char* SortFeatureStore::Get(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  switch (a_edbsorterdatatype) {
    case DB_SORTER_DATATYPE_INQUIRY: {
      CDatabase* database = m_pdbsorter->GetDatabase();
      if (database && database->ConfigExists(m_szkey, DB_CONFIG_TARGET_SCANNER))
        return database->ConfigGetString(m_szkey, DB_CONFIG_TARGET_SCANNER);
      OSLOG(OS_LOG_ERROR, "Get() - couldn't find <%s> inquiry value...", m_szkey);
      return nullptr;
    }
    case DB_SORTER_DATATYPE_DEFAULT: return m_szdefault;
    case DB_SORTER_DATATYPE_CURRENT: return m_szcurrent;
    case DB_SORTER_DATATYPE_PROFILE: return m_szprofile;
    case DB_SORTER_DATATYPE_NONE: return nullptr;
  }
  OSLOG(OS_LOG_ERROR, "Unrecognized Sorter Datatype...%d", (int)a_edbsorterdatatype);
  return nullptr;
}

int SortFeatureStore::Set(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml) {
  char** target = nullptr;
  switch (a_edbsorterdatatype) {
    case DB_SORTER_DATATYPE_DEFAULT:
      OSLOG(OS_LOG_ERROR, "Can't set 'Default' value...%d", 2);
      return 1;
    case DB_SORTER_DATATYPE_CURRENT:
      target = &m_szcurrent;
      break;
    case DB_SORTER_DATATYPE_PROFILE:
      // The old profile goes before the new text is looked at, so a null just empties the slot and
      // a failing SetCommon does not bring the old profile back.
      DropProfile();
      if (!a_szXml) return 0;
      target = &m_szprofile;
      break;
    case DB_SORTER_DATATYPE_NONE: return 0;
    // Inquiry lands here too and is refused with 1.
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized Sorter Datatype...%d", (int)a_edbsorterdatatype);
      return 1;
  }
  int sts = m_pdbsorter->SetCommon(a_szXml, m_szopen, m_szclose, target);
  // Status 14 goes back to the caller like any other, only without a log entry.
  if (sts != 0 && sts != 14) OSLOG(OS_LOG_ERROR, "Sorter -> SetCommon() failed...%d", sts);
  return sts;
}

void SortFeatureStore::ResetCurrent() {
  OsMemFree(m_szcurrent);
  m_szcurrent = SortCopyText(m_szdefault);
}

void SortFeatureStore::DropProfile() {
  OsMemFree(m_szprofile);
  m_szprofile = nullptr;
}

// Profile and none count as success with nothing to do (status 0), while inquiry and default are
// refused with status 1. The status is left unset when the answer is true.
bool SortFeatureStore::BackupOfCurrent(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szVerb,
                                       int* a_pists) {
  switch (a_edbsorterdatatype) {
    case DB_SORTER_DATATYPE_CURRENT: return true;
    case DB_SORTER_DATATYPE_INQUIRY:
      OSLOG(OS_LOG_ERROR, "Can't %s 'Inquiry' value...%d", a_szVerb, 1);
      *a_pists = 1;
      return false;
    case DB_SORTER_DATATYPE_DEFAULT:
      OSLOG(OS_LOG_ERROR, "Can't %s 'Default' value...%d", a_szVerb, 2);
      *a_pists = 1;
      return false;
    case DB_SORTER_DATATYPE_PROFILE:
    case DB_SORTER_DATATYPE_NONE:
      *a_pists = 0;
      return false;
  }
  OSLOG(OS_LOG_ERROR, "Unrecognized Sorter Datatype...%d", (int)a_edbsorterdatatype);
  *a_pists = 1;
  return false;
}

int SortFeatureStore::KeepBackup(char* a_szDevice) {
  // Dropping first means that a null form or a failed copy leaves no backup, not a stale one. The
  // device form is freed even when the copy fails.
  DropBackup();
  if (!a_szDevice) return 0;
  m_szbackup = SortCopyText(a_szDevice);
  OsMemFree(a_szDevice);
  if (m_szbackup) return 0;
  OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
  return 1;
}

void SortFeatureStore::DropBackup() {
  OsMemFree(m_szbackup);
  m_szbackup = nullptr;
}

namespace {

// The part of a text between its leading and trailing white space.
struct Trimmed {
  // The cast matters: isspace is undefined for the negative values a plain char can take from
  // UTF-8 bytes.
  explicit Trimmed(const char* a_szText) : szBegin(a_szText) {
    while (*szBegin && isspace((unsigned char)*szBegin)) szBegin++;
    length = strlen(szBegin);
    while (length && isspace((unsigned char)szBegin[length - 1])) length--;
  }
  bool operator==(const Trimmed& a_other) const {
    return length == a_other.length && memcmp(szBegin, a_other.szBegin, length) == 0;
  }
  const char* szBegin;
  size_t length;
};

}  // namespace

// Run on every refresh of the GUI: the two texts are compared in place.
bool SortFeatureStore::DiffersFromProfile(char* a_szDevice, const char* a_szFeature) {
  if (!a_szDevice) {
    OSLOG(OS_LOG_PROGRAM, "Could not find 'current' sort by %s data...", a_szFeature);
    return false;
  }
  // Trimmed only points into the texts, so the comparison has to be finished before the device
  // form is freed.
  const bool modified = !(Trimmed(a_szDevice) == Trimmed(m_szprofile ? m_szprofile : m_szdefault));
  OsMemFree(a_szDevice);
  return modified;
}

int SortFeatureStore::Dump(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szFeature) {
  static const char* const kNames[] = {"Inquiry", "Default", "Current"};
  // These two leave before the name lookup, which subtracts 1 from the datatype and has names for
  // inquiry, default and current only.
  if (a_edbsorterdatatype == DB_SORTER_DATATYPE_PROFILE || a_edbsorterdatatype == DB_SORTER_DATATYPE_NONE) return 0;
  if (a_edbsorterdatatype < DB_SORTER_DATATYPE_INQUIRY || a_edbsorterdatatype > DB_SORTER_DATATYPE_NONE) {
    OSLOG(OS_LOG_ERROR, "Unrecognized Sorter Datatype...%d", (int)a_edbsorterdatatype);
    return 1;
  }
  const char* text = Get(a_edbsorterdatatype);
  OSLOGDBG(OS_LOG_INFO, "Dumping %s %s Data>>> %s", a_szFeature, kNames[a_edbsorterdatatype - 1],
           text ? text : "NULL");
  return 0;
}
