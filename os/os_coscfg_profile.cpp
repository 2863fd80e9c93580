// INI files ("profiles") read and changed through one process-wide cache of
// eight files, and the operations of the configuration built on it:
// const.ini and the registry file.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costime.h"

namespace {

const int kProfileEntries = 8;

// A change made in the cache and not yet written.  A file changed on disk
// while changes are pending is reloaded and the changes made again on it,
// so that neither side's changes are dropped.
struct ProfileEdit {
  bool set;
  std::string section, key, value;
};

struct ProfileEntry {
  bool used = false;
  bool dirty = false;
  struct timespec modified = {0, 0};
  char path[OS_PATH_SIZE] = "";
  std::vector<std::string> lines;
  std::vector<ProfileEdit> pending;

  void Reset() { *this = ProfileEntry(); }
};

ProfileEntry s_aoscfgprofile[kProfileEntries];
// The profile lock: a spin-lock word, so short sections only; the holder
// never waits for anything else.
void volatile* s_pvProfileLock = nullptr;

class ProfileLockGuard {
 public:
  explicit ProfileLockGuard(bool a_blLock) : m_blLocked(a_blLock) {
    if (m_blLocked) COsSync::SpinLock(&s_pvProfileLock);
  }
  ~ProfileLockGuard() {
    if (m_blLocked) COsSync::SpinUnlock(&s_pvProfileLock);
  }

 private:
  bool m_blLocked;
};

bool SameTime(const struct timespec& a_a, const struct timespec& a_b) {
  return a_a.tv_sec == a_b.tv_sec && a_a.tv_nsec == a_b.tv_nsec;
}

bool StartsWithNoCase(const std::string& a_line, const std::string& a_prefix) {
  return a_line.size() >= a_prefix.size() && strncasecmp(a_line.c_str(), a_prefix.c_str(), a_prefix.size()) == 0;
}

bool IsHeader(const std::string& a_line) { return !a_line.empty() && a_line[0] == '['; }

bool IsKeyLine(const std::string& a_line) {
  return !a_line.empty() && a_line[0] != ';' && a_line[0] != '[' && a_line.find('=') != std::string::npos;
}

// The file's bytes in the cached form: no byte-order mark, no carriage
// returns, no empty lines; a zero byte ends the text.
void SplitLines(const std::string& a_text, std::vector<std::string>* a_plines) {
  a_plines->clear();
  size_t start = a_text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::string line;
  for (size_t i = start; i < a_text.size() && a_text[i]; ++i) {
    char c = a_text[i];
    if (c == '\r') continue;
    if (c == '\n') {
      if (!line.empty()) a_plines->push_back(line);
      line.clear();
      continue;
    }
    line += c;
  }
  if (!line.empty()) a_plines->push_back(line);
}

// The flush form: one line feed per line, a blank line before a header
// that follows another header, and before a non-key line that follows key
// lines, since the last blank.
std::string JoinLines(const std::vector<std::string>& a_lines) {
  std::string text;
  bool headerSinceBlank = false, keySinceBlank = false;
  for (const std::string& line : a_lines) {
    bool header = IsHeader(line), key = IsKeyLine(line);
    if ((header && headerSinceBlank) || (!key && keySinceBlank)) {
      text += '\n';
      headerSinceBlank = keySinceBlank = false;
    }
    text += line;
    text += '\n';
    headerSinceBlank |= header;
    keySinceBlank |= key;
  }
  return text;
}

int FindEntry(const char* a_szPath) {
  for (int i = 0; i < kProfileEntries; ++i)
    if (s_aoscfgprofile[i].used && strcasecmp(s_aoscfgprofile[i].path, a_szPath) == 0) return i;
  return -1;
}

int FirstUnused() {
  for (int i = 0; i < kProfileEntries; ++i)
    if (!s_aoscfgprofile[i].used) return i;
  return -1;
}

// --- Lookups within the cached lines ------------------------------------

// The index of the section's header line, or -1.
int FindHeader(const ProfileEntry& a_entry, const char* a_szSection) {
  std::string header = std::string("[") + a_szSection + "]";
  for (size_t i = 0; i < a_entry.lines.size(); ++i)
    if (IsHeader(a_entry.lines[i]) && strcasecmp(a_entry.lines[i].c_str(), header.c_str()) == 0) return (int)i;
  return -1;
}

// One past the section's last line: the next header, or the end.
int SectionEnd(const ProfileEntry& a_entry, int a_iHeader) {
  int i = a_iHeader + 1;
  while (i < (int)a_entry.lines.size() && !IsHeader(a_entry.lines[i])) ++i;
  return i;
}

// The line of a key in the section: "@n" is the n-th line after the header,
// any other key the first line starting with key + "=" (case ignored).
int FindKey(const ProfileEntry& a_entry, int a_iHeader, const char* a_szKey) {
  int end = SectionEnd(a_entry, a_iHeader);
  if (a_szKey[0] == '@') {
    long index = strtol(a_szKey + 1, nullptr, 10);
    if (index < 0 || index >= (long)(end - a_iHeader - 1)) return -1;
    int line = a_iHeader + 1 + (int)index;
    return a_entry.lines[line].find('=') != std::string::npos ? line : -1;
  }
  std::string prefix = std::string(a_szKey) + "=";
  for (int i = a_iHeader + 1; i < end; ++i)
    if (StartsWithNoCase(a_entry.lines[i], prefix)) return i;
  return -1;
}

EOSSTS Lookup(const ProfileEntry& a_entry, const char* a_szSection, const char* a_szKey, char* a_szValue,
              unsigned long a_u32Size) {
  int header = FindHeader(a_entry, a_szSection);
  if (header < 0 || !a_szKey[0]) return OS_STS_FAIL;
  int line = FindKey(a_entry, header, a_szKey);
  if (line < 0) return OS_STS_FAIL;
  const std::string& text = a_entry.lines[line];
  std::string value = text.substr(text.find('=') + 1);
  if (value.size() >= a_u32Size) return OS_STS_BUFFER_TOO_SMALL;
  memcpy(a_szValue, value.c_str(), value.size() + 1);
  return OS_STS_SUCCESS;
}

// --- Changes of the cached lines ----------------------------------------

void ApplySet(ProfileEntry* a_pentry, const std::string& a_section, const std::string& a_key,
              const std::string& a_value) {
  std::vector<std::string>& lines = a_pentry->lines;
  int header = FindHeader(*a_pentry, a_section.c_str());
  if (header < 0) {
    lines.push_back("[" + a_section + "]");
    lines.push_back(a_key + "=" + a_value);
    return;
  }
  int line = FindKey(*a_pentry, header, a_key.c_str());
  if (line >= 0) {
    std::string& text = lines[line];
    text.erase(text.find('=') + 1);
    text += a_value;
    return;
  }
  int end = SectionEnd(*a_pentry, header);
  if (end == (int)lines.size()) {
    lines.push_back(a_key + "=" + a_value);
    return;
  }
  // Another section follows: after the last key line, before a trailing
  // comment that belongs to the next group.
  int after = header;
  for (int i = header + 1; i < end; ++i)
    if (IsKeyLine(lines[i])) after = i;
  lines.insert(lines.begin() + after + 1, a_key + "=" + a_value);
}

void ApplyDelete(ProfileEntry* a_pentry, const std::string& a_section, const std::string& a_key) {
  int header = FindHeader(*a_pentry, a_section.c_str());
  if (header < 0) return;
  int line = FindKey(*a_pentry, header, a_key.c_str());
  if (line >= 0) a_pentry->lines.erase(a_pentry->lines.begin() + line);
}

void Replay(ProfileEntry* a_pentry) {
  for (const ProfileEdit& edit : a_pentry->pending) {
    if (edit.set)
      ApplySet(a_pentry, edit.section, edit.key, edit.value);
    else
      ApplyDelete(a_pentry, edit.section, edit.key);
  }
}

// --- Reading and writing files ------------------------------------------

// Fills the entry from its file; false (empty content, path kept) when the
// file cannot be opened.  The whole file is read, whatever its size.
bool LoadEntry(ProfileEntry* a_pentry) {
  const char* path = a_pentry->path;
  // Only a regular file is read, and nothing else is waited on.
  int fd = OsFileOpenRegular(path, O_RDWR, 0);
  if (fd < 0 && errno != ENXIO && errno != EISDIR) {
    fd = OsFileOpenRegular(path, O_RDONLY, 0);
    if (fd >= 0) OSLOGDBG(OS_LOG_INFO, "profile opened readonly...<%s>", path);
  }
  a_pentry->lines.clear();
  if (fd < 0) {
    OSLOGDBG(OS_LOG_INFO, "profile fopen failed...<%s>", path);
    return false;
  }
  close(fd);
  std::string text;
  if (!oscfgfiles::ReadWholeFile(path, &text)) {
    OSLOGDBG(OS_LOG_INFO, "profile fopen failed...<%s>", path);
    return false;
  }
  oscfgfiles::ModificationTime(path, &a_pentry->modified);
  SplitLines(text, &a_pentry->lines);
  return true;
}

// The mode of a new file: the configured bits (ForceFileCreationMask,
// automatic base) without execute bits, under the process's umask, which is
// never cleared.  An existing file keeps its own bits (a private file stays
// private): the whole-file writer sees to that.
mode_t ProfileFileMode() {
  const char* mask = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_FILECREATIONMASK) : nullptr;
  if (!mask || !mask[0]) mask = "511";
  mode_t mode = (mode_t)strtol(mask, COsCfg::GetThrowAwayPointer(), 0) & 0666;
  return mode & ~oscfgfiles::CurrentUmask();
}

// Takes the write lock of the file that a_szTarget names now (an
// open-file-description lock, made when missing), so that two processes
// flushing one file take turns.  A writer renames a new file over the
// name, so a lock won on a file that is no longer the one named is taken
// again on the new one.  -1 when the file cannot be opened, -2 when the
// lock cannot be had within a few seconds.
int LockForFlush(const char* a_szTarget, mode_t a_mode) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    int fd = open(a_szTarget, O_RDWR | O_CREAT | O_CLOEXEC, a_mode);
    if (fd < 0) return -1;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    struct stat held, named;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) {
      if (fstat(fd, &held) == 0 && stat(a_szTarget, &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino)
        return fd;
      close(fd);
      continue;
    }
    close(fd);
    COsTime::Sleep(10);
  }
  return -2;
}

// Writes a dirty entry to its file as a whole (temporary file renamed over
// the old one) and records the new file's time, so that the next read does
// not take the file just written for a change made by someone else.
bool WriteEntry(ProfileEntry* a_pentry) {
  char target[OS_PATH_SIZE];
  COsString::SStrCpy(target, sizeof target, a_pentry->path);
  // A link keeps pointing at the file it named: the file behind it is
  // replaced.  The link itself must be resolved, which the file layer's
  // absolute name does not do for the last component.
  if (char* resolved = realpath(a_pentry->path, nullptr)) {
    if (strlen(resolved) < sizeof target) COsString::SStrCpy(target, sizeof target, resolved);
    free(resolved);
  }
  if (COsFile::Exists(target) && access(target, W_OK) != 0) {
    OSLOGDBG(OS_LOG_INFO, "Could not truncate the file, it might be readonly...<%s>", a_pentry->path);
    return false;
  }
  mode_t mode = ProfileFileMode();
  int lock = LockForFlush(target, mode);
  if (lock == -1) {
    OSLOGDBG(OS_LOG_INFO, "Could not truncate the file, it might be readonly...<%s>", a_pentry->path);
    return false;
  }
  if (lock < 0) {
    OSLOG(OS_LOG_ERROR, "profile could not be locked for writing...<%s>", a_pentry->path);
    return false;
  }
  // Another process may have written the file since it was read, within
  // the same tick of the file system's clock: the file is read again under
  // the lock, its keys stay, and the changes made here are made again on them.
  std::vector<std::string> cached = a_pentry->lines;
  if (LoadEntry(a_pentry))
    Replay(a_pentry);
  else
    a_pentry->lines = cached;
  oscfgfiles::WriteResult result = oscfgfiles::WriteWholeFile(target, JoinLines(a_pentry->lines), mode);
  close(lock);
  if (result == oscfgfiles::kNoTemporary) {
    OSLOGDBG(OS_LOG_INFO, "Could not truncate the file, it might be readonly...<%s>", a_pentry->path);
    return false;
  }
  if (result != oscfgfiles::kWritten) {
    OSLOG(OS_LOG_PROGRAM, "fwrite failed...<%s>", a_pentry->path);
    return false;
  }
  a_pentry->dirty = false;
  a_pentry->pending.clear();
  oscfgfiles::ModificationTime(a_pentry->path, &a_pentry->modified);
  return true;
}

// Makes room when all eight entries are used: dirty files are written
// first; one that cannot be written keeps its entry rather than losing its
// changes.
int Evict() {
  for (ProfileEntry& entry : s_aoscfgprofile) {
    if (entry.dirty && !WriteEntry(&entry)) {
      OSLOG(OS_LOG_ERROR, "profile kept in the cache, it could not be written...<%s>", entry.path);
      continue;
    }
    entry.Reset();
  }
  return FirstUnused();
}

// The file is changed on disk: reload it; changes not yet written are made
// again on the new content and stay to be written.
void Refresh(ProfileEntry* a_pentry) {
  if (a_pentry->dirty)
    OSLOG(OS_LOG_PROGRAM, "we're reloading over a dirty profile, reapplying %u changes...<%s>",
          (unsigned)a_pentry->pending.size(), a_pentry->path);
  LoadEntry(a_pentry);
  Replay(a_pentry);
}

// The entry of a file, loaded or refreshed as needed; -1 when none can be
// had.  *a_pblRead tells whether the content could be read.  The caller
// holds the lock.
int BringIntoCache(const char* a_szPath, bool* a_pblRead) {
  *a_pblRead = true;
  int index = FindEntry(a_szPath);
  if (index >= 0) {
    ProfileEntry& entry = s_aoscfgprofile[index];
    struct timespec now;
    if (oscfgfiles::ModificationTime(a_szPath, &now) && !SameTime(now, entry.modified)) Refresh(&entry);
    return index;
  }
  index = FirstUnused();
  if (index < 0) index = Evict();
  if (index < 0) return -1;
  ProfileEntry& entry = s_aoscfgprofile[index];
  entry.Reset();
  entry.used = true;
  COsString::SStrCpy(entry.path, sizeof entry.path, a_szPath);
  *a_pblRead = LoadEntry(&entry);
  return index;
}

void NormalisedPath(const char* a_szFile, char* a_szPath) {
  a_szPath[0] = 0;
  if (a_szFile) COsFile::PathSet(a_szPath, OS_PATH_SIZE, a_szFile);
}

bool IsEmptyKey(const char* a_szKey) { return !a_szKey || !a_szKey[0]; }

// A line break would end the line early and make the rest a line of its
// own: a value "x\n[admin]" would write a new section.
bool HasLineBreak(const char* a_szText) { return a_szText && strpbrk(a_szText, "\r\n"); }

// Set and Delete: the file's entry, brought into the cache when needed,
// changed under the profile lock and marked dirty.
template <class Change>
EOSSTS ChangeProfile(const char* a_szFile, const char* a_szSection, const char* a_szKey, const char* a_szValue,
                     Change a_change) {
  char path[OS_PATH_SIZE];
  NormalisedPath(a_szFile, path);
  if (IsEmptyKey(a_szKey) || !a_szSection) {
    OSLOG(OS_LOG_ERROR, "bad key...<%s>", path);
    return OS_STS_FAIL;
  }
  if (HasLineBreak(a_szSection) || HasLineBreak(a_szKey) || HasLineBreak(a_szValue)) {
    OSLOG(OS_LOG_ERROR, "line break in a section, key or value...<%s>", path);
    return OS_STS_FAIL;
  }
  ProfileLockGuard guard(true);
  bool read = false;
  int index = path[0] ? BringIntoCache(path, &read) : -1;
  if (index < 0) {
    OSLOG(OS_LOG_ERROR, "failed to create profile...<%s>", path);
    return OS_STS_FAIL;
  }
  a_change(&s_aoscfgprofile[index]);
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS COsCfgProfileCache::Get(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szValue,
                               unsigned long a_u32Size, bool a_blLock) {
  if (!a_szValue || !a_u32Size) return OS_STS_BAD_ARGUMENT;
  a_szValue[0] = 0;
  char path[OS_PATH_SIZE];
  NormalisedPath(a_szFile, path);
  if (!path[0] || !a_szSection || !a_szKey) return OS_STS_FAIL;
  ProfileLockGuard guard(a_blLock);
  bool read = false;
  int index = BringIntoCache(path, &read);
  if (index < 0 || !read) return OS_STS_FAIL;
  return Lookup(s_aoscfgprofile[index], a_szSection, a_szKey, a_szValue, a_u32Size);
}

EOSSTS COsCfgProfileCache::Set(const char* a_szFile, const char* a_szSection, const char* a_szKey,
                               const char* a_szValue) {
  return ChangeProfile(a_szFile, a_szSection, a_szKey, a_szValue, [&](ProfileEntry* a_pentry) {
    ProfileEdit edit{true, a_szSection, a_szKey, a_szValue ? a_szValue : ""};
    ApplySet(a_pentry, edit.section, edit.key, edit.value);
    a_pentry->pending.push_back(edit);
    a_pentry->dirty = true;
  });
}

// A missing section leaves the file as it is; a missing key still marks it dirty.
EOSSTS COsCfgProfileCache::Delete(const char* a_szFile, const char* a_szSection, const char* a_szKey) {
  return ChangeProfile(a_szFile, a_szSection, a_szKey, nullptr, [&](ProfileEntry* a_pentry) {
    if (FindHeader(*a_pentry, a_szSection) < 0) return;
    ProfileEdit edit{false, a_szSection, a_szKey, ""};
    ApplyDelete(a_pentry, edit.section, edit.key);
    a_pentry->pending.push_back(edit);
    a_pentry->dirty = true;
  });
}

EOSSTS COsCfgProfileCache::Flush(const char* a_szFile) {
  char path[OS_PATH_SIZE];
  NormalisedPath(a_szFile, path);
  ProfileLockGuard guard(true);
  OSLOGDBG(OS_LOG_INFO, "trying to write profile...<%s>", path);
  int index = FindEntry(path);
  if (index < 0) {
    OSLOG(OS_LOG_ERROR, "s_aoscfgprofile is full...sorry...<%s>", path);
    return OS_STS_FAIL;
  }
  ProfileEntry& entry = s_aoscfgprofile[index];
  if (!entry.dirty) return OS_STS_SUCCESS;
  if (!WriteEntry(&entry)) return OS_STS_FAIL;
  OSLOGDBG(OS_LOG_INFO, "profile successfully written...<%s>", path);
  return OS_STS_SUCCESS;
}

void COsCfgProfileCache::Clear() {
  for (ProfileEntry& entry : s_aoscfgprofile) entry.Reset();
  COsSync::SpinUnlock(&s_pvProfileLock);
}

// --- The configuration's operations -------------------------------------

#define OSCFG_BODY_OR_FAIL()                   \
  do {                                         \
    if (!m_poscfgimpl) {                       \
      OSLOG(OS_LOG_PROGRAM, OSLOGTXT_NULL_IMPL_PTR); \
      return OS_STS_FAIL;                      \
    }                                          \
  } while (0)

EOSSTS COsCfg::ProfileGet(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szValue,
                          unsigned long a_u32Size, bool a_blLock) {
  OSCFG_BODY_OR_FAIL();
  return COsCfgProfileCache::Get(a_szFile, a_szSection, a_szKey, a_szValue, a_u32Size, a_blLock);
}

EOSSTS COsCfg::ProfileSet(const char* a_szFile, const char* a_szSection, const char* a_szKey,
                          const char* a_szValue) {
  OSCFG_BODY_OR_FAIL();
  return COsCfgProfileCache::Set(a_szFile, a_szSection, a_szKey, a_szValue);
}

EOSSTS COsCfg::ProfileDelete(const char* a_szFile, const char* a_szSection, const char* a_szKey) {
  OSCFG_BODY_OR_FAIL();
  return COsCfgProfileCache::Delete(a_szFile, a_szSection, a_szKey);
}

EOSSTS COsCfg::ProfileFlush(const char* a_szFile) {
  OSCFG_BODY_OR_FAIL();
  return COsCfgProfileCache::Flush(a_szFile);
}

EOSSTS COsCfg::ConstIniGet(const char* a_szSection, const char* a_szKey, char* a_szValue, unsigned long a_u32Size) {
  OSCFG_BODY_OR_FAIL();
  const char* own = m_poscfgimpl->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI);
  const char* shared = m_poscfgimpl->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI_SHARED);
  return COsCfgProfileCache::Get(COsFile::Exists(own) ? own : shared, a_szSection, a_szKey, a_szValue, a_u32Size,
                                 true);
}

// The first change of a process that has only the shared const.ini starts
// its own from a copy of the shared one.
EOSSTS COsCfg::ConstIniSet(const char* a_szSection, const char* a_szKey, const char* a_szValue) {
  OSCFG_BODY_OR_FAIL();
  const char* own = m_poscfgimpl->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI);
  const char* shared = m_poscfgimpl->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI_SHARED);
  if (strcmp(own, shared) != 0 && !COsFile::Exists(own) && COsFile::Exists(shared)) COsFile::Copy(shared, own);
  return COsCfgProfileCache::Set(own, a_szSection, a_szKey, a_szValue);
}

EOSSTS COsCfg::ConstIniFlush() {
  OSCFG_BODY_OR_FAIL();
  const char* own = m_poscfgimpl->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI);
  const char* shared = m_poscfgimpl->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI_SHARED);
  if (strcmp(own, shared) != 0 && !COsFile::Exists(own)) return OS_STS_SUCCESS;
  return COsCfgProfileCache::Flush(own);
}

EOSSTS COsCfg::GetRegistry(EOSCFGREGISTRY a_eKind, const char* a_szKey, char* a_szValue, unsigned long a_u32Size,
                           unsigned char) {
  OSCFG_BODY_OR_FAIL();
  if (a_szValue && a_u32Size) a_szValue[0] = 0;
  char file[OS_PATH_SIZE];
  COsFile::PathSet(file, sizeof file, m_poscfgimpl->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY));
  COsFile::PathAppend(file, sizeof file, m_poscfgimpl->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY));
  COsFile::PathAppend(file, sizeof file, "registry.ini");
  if (!COsFile::Exists(file)) return OS_STS_FAIL;
  const char* section;
  switch (a_eKind) {
    case OS_CFGREGISTRY_MACHINE: section = "machine"; break;
    case OS_CFGREGISTRY_USER: section = "user"; break;
    default:
      OSLOG(OS_LOG_ERROR, "bad a_eoscfgregistry...%d", (int)a_eKind);
      return OS_STS_BAD_ARGUMENT;
  }
  // Software\App\Level is looked up as Software_App_Level.
  char key[OS_PATH_SIZE];
  COsString::SStrPrintf(key, sizeof key, "%s", a_szKey ? a_szKey : "");
  for (char* p = key; *p; ++p)
    if (!isalnum((unsigned char)*p)) *p = '_';
  if (!g_poscfg) return OS_STS_FAIL;
  return g_poscfg->ProfileGet(file, section, key, a_szValue, a_u32Size, true);
}
