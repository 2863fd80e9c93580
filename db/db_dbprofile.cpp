// The helpers the profile sources share.
#include "db/db_dbprofile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

// The bounds are checked here because the table is one flat array, where an index out of range
// would land in another cell or outside it. Ids start at 1.
CDbDatum* DbProfileCell(int a_iWindow, int a_edbid, int a_edbbin) {
  DbDatumCommon* common = CDbDatum::ms_pdatumcommon;
  if (!common || a_iWindow < 0 || a_iWindow >= DB_WINDOW_COUNT || a_edbid < 1 || a_edbid > DB_PROFILE_LAST_ID ||
      a_edbbin < DB_BIN_MACHINE || a_edbbin >= DB_BIN_LAST)
    return nullptr;
  // Bins of one id lie side by side, ids follow within a window, and windows come last, so the bin
  // is the fastest-moving part of the index.
  return common->apdbdatum[(a_iWindow * DB_DATUM_ID_COUNT + a_edbid) * DB_BIN_LAST + a_edbbin];
}

const char* DbProfileConfig(unsigned int a_u32Tag) {
  return g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, a_u32Tag) : "";
}

bool DbProfileNodeIs(COsXml* a_posxml, const char* a_szName) {
  char name[64];
  return a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS && strcmp(name, a_szName) == 0;
}

bool DbProfileIsSettable(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) return false;
  EDBACCESS access = a_pdbdatum->GetAccess();
  return access != DB_ACCESS_UNDEFINED && access != DB_ACCESS_READONLY && access != DB_ACCESS_READONLYHIDDEN;
}

bool DbProfileIsShared(CDatabase* a_pdatabase, EDBID a_edbidSwitch) {
  return a_pdatabase->IsIdSupported(a_edbidSwitch) && a_pdatabase->GetCurrentLongFromId(a_edbidSwitch) == 1;
}

bool DbProfileValuePlace(const char* a_szName, int* a_piWindow, int* a_piBin) {
  if (a_szName[0] == 'm') {
    *a_piWindow = 0;
    *a_piBin = DB_BIN_MACHINE;
    return true;
  }
  // The second letter is looked at only after the first has matched, so a one-letter name meets
  // its terminator and is refused.
  if ((a_szName[0] != 'f' && a_szName[0] != 'r') || (a_szName[1] != 'b' && a_szName[1] != 'c')) return false;
  *a_piBin = (a_szName[0] == 'f' ? DB_BIN_BITONAL_FRONT : DB_BIN_BITONAL_REAR) + (a_szName[1] == 'c' ? 2 : 0);
  // Digits are taken until the window reaches DB_WINDOW_COUNT, which keeps a long number from
  // overflowing. "rc01" gives window 1 and the rear bitonal bin plus 2; without digits the window
  // is 0. The result can lie past the last window, which DbProfileCell answers with null.
  long window = 0;
  for (const char* digit = a_szName + 2; *digit >= '0' && *digit <= '9' && window < DB_WINDOW_COUNT; digit++)
    window = window * 10 + (*digit - '0');
  *a_piWindow = (int)window;
  return true;
}

// Without a window list the base window is still there.
int DbProfileWindowCount(CDatabase* a_pdatabase) {
  CDbDatum* window = a_pdatabase->Find(DB_ID_WINDOW);
  int count = window ? a_pdatabase->EnumGetDefaultItemCount(window) : 0;
  if (count < 1) return 1;
  // The cap is the same window bound that DbProfileCell applies.
  return count > DB_WINDOW_COUNT ? DB_WINDOW_COUNT : count;
}

void DbProfileTakeLong(CDbDatum* a_pdbdatum, int a_iValue) {
  a_pdbdatum->CopyCurrentLong(a_iValue);
  a_pdbdatum->SetProfileLong(a_iValue);
}

void DbProfileTakeString(CDbDatum* a_pdbdatum, const char* a_szText) {
  a_pdbdatum->CopyCurrentString(a_szText);
  a_pdbdatum->UpdateProfilesString();
}

const char* DbProfileFileName(const char* a_szPath) {
  const char* slash = strrchr(a_szPath, '/');
  return slash ? slash + 1 : a_szPath;
}

DbProfileText::~DbProfileText() { Release(); }

void DbProfileText::Release() {
  OsMemFree(m_pszText);
  m_pszText = nullptr;
  m_u64Size = 0;
}

// Read, not mapped: a file cut short by another process while it is read
// gives a short text instead of a fault.  Only a regular file holds a
// profile.
EDBSTS DbProfileText::Read(const char* a_szPath, unsigned long a_u64Limit) {
  // An object can be read into again: the old text goes first, and after a failure it holds none.
  Release();
  struct stat st;
  if (!a_szPath || !a_szPath[0] || stat(a_szPath, &st) != 0 || !S_ISREG(st.st_mode)) return DB_STS_FAIL;
  COsFile file;
  if (file.Open(a_szPath, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE) != OS_STS_SUCCESS)
    return DB_STS_FAIL;
  unsigned long size = 0;
  EDBSTS sts = file.Size(&size) == OS_STS_SUCCESS ? DB_STS_SUCCESS : DB_STS_FAIL;
  // A longer file is cut to the limit, not refused.
  if (sts == DB_STS_SUCCESS && a_u64Limit && size > a_u64Limit) size = a_u64Limit;
  if (sts == DB_STS_SUCCESS) {
    // The extra byte is for the terminator, so an empty file still gives a valid empty text.
    m_pszText = static_cast<char*>(OsMemAlloc(size + 1));
    if (!m_pszText) sts = DB_STS_FAIL;
  }
  unsigned long got = 0;
  if (sts == DB_STS_SUCCESS && size && file.Read(m_pszText, size, &got) != OS_STS_SUCCESS) sts = DB_STS_FAIL;
  file.Close();
  if (sts != DB_STS_SUCCESS) {
    Release();
    return sts;
  }
  // The count actually read places the terminator, since the file may have shrunk after its size
  // was taken.
  m_pszText[got] = 0;
  m_u64Size = got;
  return DB_STS_SUCCESS;
}

const char* DbProfileXmlStart(const char* a_szText, unsigned long a_u64Size) {
  if (!a_szText || !a_u64Size) return nullptr;
  if (a_szText[0] == '<') return a_szText;
  bool xml = false;
  // A byte-order mark takes three bytes, so '<' may stand as late as index 3; the size check keeps
  // short texts from being read past their end.
  for (unsigned long i = 1; i < 4 && i < a_u64Size; i++) xml = xml || a_szText[i] == '<';
  if (!xml) return nullptr;
  return ((unsigned char)a_szText[0] == 0xEF && a_u64Size >= 3) ? a_szText + 3 : a_szText;
}

const char* const g_aszDbProfileDataFiles[3] = {"rdf??????", "gdf??????", "ini??????"};

EDBSTS DbProfileWriteTemp(const char* a_szFolder, const char* a_szPrefix, const char* a_pData, unsigned long a_u64Size,
                          char* a_szName, unsigned long a_u32NameSize, int* a_piHeld) {
  *a_piHeld = -1;
  char path[DB_PROFILE_PATH_SIZE] = "";
  const size_t length = a_szFolder ? strlen(a_szFolder) : 0;
  // The length is tested first because the last character of the folder is looked at; the final
  // test makes sure the path and its terminator fit a_szName.
  const bool fits = length && COsString::SStrPrintf(path, sizeof path, "%s%s%sXXXXXX", a_szFolder,
                                                    a_szFolder[length - 1] == '/' ? "" : "/", a_szPrefix) > 0 &&
                    strlen(path) < a_u32NameSize;
  const int fd = fits ? OsFileMakeHeldTemporary(path, 0) : -1;
  if (fd < 0) {
    OSLOG(OS_LOG_ERROR, "temporary file failed...<%s> <%s>", a_szFolder ? a_szFolder : "", a_szPrefix);
    if (a_u32NameSize) a_szName[0] = 0;
    return DB_STS_FAIL;
  }
  COsString::SStrCpy(a_szName, a_u32NameSize, path);
  OsFileStep("data file: made");
  if (!OsFileWriteAll(fd, a_pData, a_u64Size)) {
    OSLOG(OS_LOG_ERROR, "Write failed...<%s>", a_szName);
    // Removed while still held, so the name is gone before the hold ends.
    unlink(a_szName);
    close(fd);
    return DB_STS_FAIL;
  }
  OsFileStep("data file: written");
  *a_piHeld = fd;
  return DB_STS_SUCCESS;
}

namespace {

// The data files of this process a host may still read.
const size_t kKeptHeld = 16;

// A ring of descriptors; -1 marks a slot not used yet. Those still kept are closed when the
// process ends normally.
struct KeptHeld {
  std::mutex mutex;
  int aiFd[kKeptHeld];
  size_t next = 0;
  KeptHeld() {
    for (int& fd : aiFd) fd = -1;
  }
  ~KeptHeld() {
    for (int fd : aiFd)
      if (fd >= 0) close(fd);
  }
};

KeptHeld& Kept() {
  static KeptHeld s_kept;
  return s_kept;
}

}  // namespace

void DbProfileKeepHeld(int a_iFd) {
  if (a_iFd < 0) return;
  KeptHeld& kept = Kept();
  std::lock_guard<std::mutex> guard(kept.mutex);
  // Slots fill in turn, so once the ring is full the next one holds the oldest descriptor: the
  // 17th file closes the first.
  int& slot = kept.aiFd[kept.next];
  if (slot >= 0) close(slot);
  slot = a_iFd;
  kept.next = (kept.next + 1) % kKeptHeld;
}

EDBSTS DbProfileWriteFile(const char* a_szPath, const char* a_pData, unsigned long a_u64Size) {
  return oscfgfiles::WriteWholeFile(a_szPath, a_pData, (size_t)a_u64Size, 0644, oscfgfiles::FolderSync::kYes) == oscfgfiles::kWritten
             ? DB_STS_SUCCESS
             : DB_STS_FAIL;
}

EDBSTS DbProfileRemoveFile(const char* a_szPath) {
  if (!a_szPath || !a_szPath[0]) return DB_STS_FAIL;
  // A file already absent counts as removed, and the folder is synced then too.
  if (unlink(a_szPath) != 0 && errno != ENOENT) return DB_STS_FAIL;
  OsFileStep("profile: removed");
  oscfgfiles::SyncFolderOf(a_szPath);
  return DB_STS_SUCCESS;
}
