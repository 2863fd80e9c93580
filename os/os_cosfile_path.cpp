// Paths held in caller-owned fixed buffers, absolute names, temporary names
// and the directory search.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosstring.h"

namespace {

// Builds, splits and resolves paths inside buffers the caller owns, and walks a folder by pattern.
// PathSet, PathAppend and PathAppendDll finish in PathNormalize, so the text they leave is joined
// by single '/' separators. PathAbsolute turns an existing name into a full path without touching
// the working directory. FindFirst resolves and opens the folder, FindNext goes on from the handle
// and the path kept in the OsFileInfo record, and FindClose releases the handle and clears the
// record. The whole state of a search lives in that record, so its path and handle must stay
// untouched between the calls.
bool IsSeparator(char a_c) { return a_c == '/' || a_c == '\\'; }

// Copies a text that must fit whole; false (and the buffer unchanged) when
// it does not.
bool CopyWhole(char* a_szBuffer, unsigned long a_u32Size, const char* a_szText) {
  size_t len = strlen(a_szText);
  if (len + 1 > a_u32Size) return false;
  // The text may lie inside the destination buffer, hence memmove; the length includes the closing
  // zero.
  memmove(a_szBuffer, a_szText, len + 1);
  return true;
}

// Appends all of the text or nothing. The bounded strnlen keeps a buffer without a closing zero
// from being read past its size; such a buffer counts as full.
bool AppendWhole(char* a_szBuffer, unsigned long a_u32Size, const char* a_szText) {
  size_t used = strnlen(a_szBuffer, a_u32Size);
  if (used >= a_u32Size) return false;
  return CopyWhole(a_szBuffer + used, a_u32Size - used, a_szText);
}

}  // namespace

// ---------------------------------------------------------------------------
// Composition

void COsFile::PathNormalize(char* a_szPath, char a_cSeparator) {
  // Works in place: the write position never passes the read position, because each run of
  // separators shrinks to one character. "a//b\c" with '/' becomes "a/b/c".
  if (!a_szPath) return;
  char* in = a_szPath;
  char* out = a_szPath;
  // A network name keeps its two leading backslashes.
  if (in[0] == '\\' && in[1] == '\\') {
    // Both positions step over the prefix together, so the loop below neither collapses nor
    // converts these two characters.
    out += 2;
    in += 2;
  }
  while (*in) {
    if (IsSeparator(*in)) {
      while (IsSeparator(*in)) ++in;
      *out++ = a_cSeparator;
    } else {
      *out++ = *in++;
    }
  }
  *out = 0;
}

// A path that does not fit leaves an empty buffer instead of a cut path, which could name some
// other file. There is no status to return, so a caller that must know compares the lengths first,
// as OsFilePathJoin does.
void COsFile::PathSet(char* a_szBuffer, unsigned long a_u32Size, const char* a_szPath) {
  if (!a_szBuffer || !a_szPath) {
    FILELOG(OS_LOG_PROGRAM, "null argument...%p %d", (void*)a_szBuffer, a_szPath ? 1 : 0);
    return;
  }
  if (!CopyWhole(a_szBuffer, a_u32Size, a_szPath)) {
    FILELOG(OS_LOG_PROGRAM, "buffer overflow...%u <%s>", (unsigned)a_u32Size, a_szPath);
    if (a_u32Size) a_szBuffer[0] = 0;
    return;
  }
  PathNormalize(a_szBuffer, '/');
}

void COsFile::PathAppend(char* a_szBuffer, unsigned long a_u32Size, const char* a_szComponent) {
  if (!a_szBuffer || !a_szComponent) {
    FILELOG(OS_LOG_PROGRAM, "null argument...%p %d", (void*)a_szBuffer, a_szComponent ? 1 : 0);
    return;
  }
  // The first character is tested before the second is read, so an empty component is not read
  // past its end. "C:data" is appended as "data".
  if (a_szComponent[0] && a_szComponent[1] == ':') {
    FILELOGDBG(OS_LOG_INFO, "PathAppend stripping drive letter...<%s>", a_szComponent);
    a_szComponent += 2;
  }
  // The slash goes in unconditionally and the normalizing below removes the surplus: "/a/" and
  // "/b" give "/a///b", then "/a/b". An empty buffer therefore ends up with a path that starts at
  // the root.
  COsString::SStrCat(a_szBuffer, a_u32Size, "/");
  COsString::SStrCat(a_szBuffer, a_u32Size, a_szComponent);
  PathNormalize(a_szBuffer, '/');
}

// Reports where the last slash stands but does not cut the path; the file pointer points into the
// caller's buffer. "/a/b.txt" gives length 2 and "b.txt". Both "x" and "/x" give length 0, and
// only the file pointer tells them apart: it equals the start of the path for "x" alone.
void COsFile::PathSplit(char* a_szPath, unsigned long* a_pu32FolderLength, char** a_pszFile) {
  if (!a_szPath) return;
  PathNormalize(a_szPath, '/');
  char* slash = strrchr(a_szPath, '/');
  if (a_pu32FolderLength) *a_pu32FolderLength = slash ? (unsigned long)(slash - a_szPath) : 0;
  if (a_pszFile) *a_pszFile = slash ? slash + 1 : a_szPath;
}

void COsFile::PathRemoveTrailingSlash(char* a_szPath) {
  if (!a_szPath) return;
  PathNormalize(a_szPath, '/');
  size_t len = strlen(a_szPath);
  // Normalizing has already reduced a run of trailing slashes to one, so removing a single
  // character is enough. The root "/" becomes an empty text.
  if (len && a_szPath[len - 1] == '/') a_szPath[len - 1] = 0;
}

// Adds no suffix: the path is only normalized, and the size is not needed because the text cannot
// grow.
void COsFile::PathAppendExe(char* a_szPath, unsigned long) {
  if (!a_szPath) {
    FILELOG(OS_LOG_PROGRAM, "a_szPath is null...");
    return;
  }
  PathNormalize(a_szPath, '/');
}

void COsFile::PathAppendDll(char* a_szPath, unsigned long a_u32Size) {
  if (!a_szPath) {
    FILELOG(OS_LOG_PROGRAM, "a_szPath is null...");
    return;
  }
  size_t len = strlen(a_szPath);
  // The suffix is compared without regard to case, so "libx.SO" stays as it is while "libx"
  // becomes "libx.so". The length test keeps the pointer from moving before the start of a short
  // name.
  if (!(len > 2 && strcasecmp(a_szPath + len - 3, ".so") == 0)) COsString::SStrCat(a_szPath, a_u32Size, ".so");
  PathNormalize(a_szPath, '/');
}

bool COsFile::PathRedirection(bool) { return false; }

// ---------------------------------------------------------------------------
// Absolute names: the folder is resolved with realpath, so the working
// directory of the process is never changed, not even for a moment.

EOSSTS COsFile::PathAbsolute(char* a_szAbsolute, unsigned long a_u32Size, const char* a_szName) {
  if (!a_szAbsolute) {
    FILELOG(OS_LOG_PROGRAM, "a_szAbsolute is null...");
    return OS_STS_FAIL;
  }
  if (!a_szName) {
    FILELOG(OS_LOG_PROGRAM, "a_szName is null...");
    return OS_STS_FAIL;
  }
  if (!strcmp(a_szName, ".") || !strcmp(a_szName, "..")) {
    if (!getcwd(a_szAbsolute, a_u32Size)) {
      FILELOG(OS_LOG_PROGRAM, "getcwd failed...");
      return OS_STS_FAIL;
    }
    // For ".." the last component of the working directory is cut off: "/home/a" gives "/home".
    // When the only slash is the leading one, as in "/home" or "/", that slash is kept and the
    // result is "/".
    if (a_szName[1] == '.') {
      char* slash = strrchr(a_szAbsolute, '/');
      if (slash == a_szAbsolute) a_szAbsolute[1] = 0;
      else if (slash) *slash = 0;
    }
    return OS_STS_SUCCESS;
  }
  struct stat sb;
  if (stat(a_szName, &sb) != 0) {
    FILELOGDBG(OS_LOG_INFO, "stat failed...<%s>", a_szName);
    return OS_STS_FILE_NOT_FOUND;
  }
  char folder[OS_PATH_SIZE];
  char file[OS_PATH_SIZE] = "";
  if (!CopyWhole(folder, sizeof folder, a_szName)) {
    FILELOG(OS_LOG_PROGRAM, "getcwd failed...");
    return OS_STS_FAIL;
  }
  bool hasFile = !S_ISDIR(sb.st_mode);
  if (hasFile) {
    unsigned long folderLength = 0;
    char* part = nullptr;
    bool rooted = false;
    PathSplit(folder, &folderLength, &part);
    // A file directly under the root also has folder length 0, like a bare name. It must be
    // resolved against "/" and not against the working directory.
    rooted = part != folder && folderLength == 0;
    // The part points into the folder buffer, so it is copied out before that buffer is cut. For a
    // bare name the cut falls on the first character of the name itself.
    CopyWhole(file, sizeof file, part);
    folder[folderLength] = 0;
    if (rooted) CopyWhole(folder, sizeof folder, "/");
  }
  // An empty folder means a bare name, which belongs to the working directory; realpath would
  // refuse an empty text. Both calls return allocated memory here, released by the one free below.
  char* resolved = folder[0] ? realpath(folder, nullptr) : getcwd(nullptr, 0);
  if (!resolved) {
    FILELOG(OS_LOG_PROGRAM, "getcwd failed...");
    return OS_STS_FAIL;
  }
  bool fits = CopyWhole(a_szAbsolute, a_u32Size, resolved);
  free(resolved);
  if (fits && hasFile) {
    fits = AppendWhole(a_szAbsolute, a_u32Size, "/");
    // With the root as folder the text is "//" at this point. Normalizing makes it "/" before the
    // file name is added.
    PathNormalize(a_szAbsolute, '/');
    fits = fits && AppendWhole(a_szAbsolute, a_u32Size, file);
  } else if (fits) {
    PathNormalize(a_szAbsolute, '/');
  }
  // On failure the buffer may already hold the folder without the file, so its content counts only
  // when the status is success.
  if (!fits) {
    FILELOG(OS_LOG_PROGRAM, "getcwd failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsFile::GetCurrentDir(char* a_szBuffer, unsigned long a_u32Size) {
  if (!a_szBuffer) return OS_STS_FAIL;
  if (getcwd(a_szBuffer, a_u32Size)) return OS_STS_SUCCESS;
  // ERANGE is how getcwd reports a path longer than the buffer; the caller can try again with a
  // larger one.
  return errno == ERANGE ? OS_STS_BUFFER_TOO_SMALL : OS_STS_FAIL;
}

// The working directory belongs to the whole process, so this changes what relative names mean in
// every thread.
EOSSTS COsFile::SetCurrentDir(const char* a_szDirectory) {
  if (!a_szDirectory) {
    FILELOG(OS_LOG_ERROR, "a_szDirectory is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  return chdir(a_szDirectory) == 0 ? OS_STS_SUCCESS : OS_STS_FAIL;
}

// ---------------------------------------------------------------------------
// Temporary and log names

EOSSTS COsFile::GetTempDir(char* a_szTempDir, unsigned long a_u32Size) {
  static std::mutex s_lock;
  static bool s_blCreated = false;
  if (!a_szTempDir) {
    FILELOG(OS_LOG_ERROR, "a_szTempDir is null...");
    return OS_STS_BAD_ARGUMENT;
  }
  const char* tmp = osfile::CfgIdentity(OS_CFGTAG_TMPDIRECTORY);
  PathSet(a_szTempDir, a_u32Size, tmp ? tmp : "");
  std::lock_guard<std::mutex> guard(s_lock);
  if (!s_blCreated) {
    s_blCreated = true;
    Create(a_szTempDir);
  }
  return OS_STS_SUCCESS;
}

// Returns the name of a file that now exists and is empty: mkostemp creates it, which reserves the
// name against other processes. Removing it is up to the caller.
EOSSTS COsFile::GetTempName(const char* a_szTempDir, char* a_szTempName, const char* a_szTempPrefix,
                            unsigned long a_u32Size) {
  if (!a_szTempDir) {
    FILELOG(OS_LOG_ERROR, "a_szTempDir is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!a_szTempName) {
    FILELOG(OS_LOG_ERROR, "a_szTempName is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!a_szTempPrefix) {
    FILELOG(OS_LOG_ERROR, "a_szTempPrefix is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  size_t len = strlen(a_szTempDir);
  // True when a slash has to be added: "/tmp" needs one, "/tmp/" does not. An empty folder gets
  // none, which would otherwise turn the name into one under the root.
  bool slash = len && !IsSeparator(a_szTempDir[len - 1]);
  char path[OS_PATH_SIZE];
  for (int attempt = 0; attempt < 10; ++attempt) {
    // The template is rebuilt for each attempt because mkostemp writes over the X characters, and
    // needs them in place again.
    if (COsString::SStrPrintf(path, sizeof path, "%s%s%sXXXXXX", a_szTempDir, slash ? "/" : "", a_szTempPrefix) < 0)
      return OS_STS_FAIL;
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      if (!CopyWhole(a_szTempName, a_u32Size, path)) {
        FILELOG(OS_LOG_ERROR, "a_szTempName is too small...%lu <%s>", a_u32Size, path);
        // The caller never learns this name, so the file just created would stay behind.
        unlink(path);
        return OS_STS_BUFFER_TOO_SMALL;
      }
      return OS_STS_SUCCESS;
    }
    FILELOG(OS_LOG_ERROR, "mkstemp failed, retrying...<%s>", path);
    COsTime::Sleep(0);
  }
  FILELOG(OS_LOG_ERROR, "mkstemp failed...");
  return OS_STS_FAIL;
}

// Refuses a result that would not fit before anything is joined. With size 8, "/tmp" and "ab" need
// 7 characters plus the zero and pass; "abc" is refused. The buffer is emptied first, so neither
// input may lie in it.
bool OsFilePathJoin(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder, const char* a_szName) {
  if (!a_szPath || !a_u32Size || !a_szFolder || !a_szName) return false;
  a_szPath[0] = 0;
  if (strlen(a_szFolder) + 1 + strlen(a_szName) >= a_u32Size) return false;
  COsFile::PathSet(a_szPath, a_u32Size, a_szFolder);
  COsFile::PathAppend(a_szPath, a_u32Size, a_szName);
  return true;
}

bool OsFileIsSafeComponent(const char* a_szName) {
  if (!a_szName || !a_szName[0] || strcmp(a_szName, ".") == 0 || strcmp(a_szName, "..") == 0) return false;
  // The joiner takes a backslash for a separator and drops a drive letter
  // ("C:"): a name holding either would be joined as another path than
  // the one it says.
  if (strpbrk(a_szName, "/\\") || a_szName[1] == ':') return false;
  // A name longer than a folder entry can be names nothing that exists.
  return strnlen(a_szName, NAME_MAX + 1) <= NAME_MAX;
}

// Makes a name printable on one log line: a line feed becomes "\x0a". The backslash is escaped
// too, as "\x5c", so an escape cannot be confused with the same characters in the name. If memory
// runs out, the part built so far is returned.
std::string OsFileLogName(const char* a_szName) {
  std::string shown;
  try {
    for (const unsigned char* at = (const unsigned char*)(a_szName ? a_szName : ""); *at; ++at) {
      if (*at >= 0x20 && *at <= 0x7e && *at != '\\') {
        shown += (char)*at;
      } else {
        char escaped[8];
        snprintf(escaped, sizeof escaped, "\\x%02x", *at);
        shown += escaped;
      }
    }
  } catch (...) {
  }
  return shown;
}

// The component test comes first because it refuses null and empty names, which the tests after it
// read without checking. Spaces are accepted; control characters, bytes above 0x7e and the
// characters listed below are not.
bool OsFileIsSerialName(const char* a_szSerialNumber) {
  if (!OsFileIsSafeComponent(a_szSerialNumber) || a_szSerialNumber[0] == '.' ||
      strnlen(a_szSerialNumber, OS_SERIAL_NAME_SIZE) >= OS_SERIAL_NAME_SIZE)
    return false;
  for (const unsigned char* at = (const unsigned char*)a_szSerialNumber; *at; ++at)
    if (*at < 0x20 || *at > 0x7e || strchr("<>&*?", *at)) return false;
  return true;
}

// Composes a name only and creates nothing. At 09:05:07 the suffix ".txt" gives "090507.txt" in
// the log folder, so two calls within one second with the same suffix return the same name.
EOSSTS COsFile::GetLogTempName(const char* a_szSuffix, char* a_szResult, unsigned long a_u32Size) {
  if (!a_szResult) return OS_STS_SUCCESS;
  const char* logDir = osfile::CfgIdentity(OS_CFGTAG_LOGDIRECTORY);
  PathSet(a_szResult, a_u32Size, logDir ? logDir : "");
  char clock[16] = "";
  OsTimeRecord now = {};
  if (COsTime::GetLocalTime(&now, 0, nullptr) == OS_STS_SUCCESS)
    COsString::SStrPrintf(clock, sizeof clock, "%.2d%.2d%.2d", now.u16Hour, now.u16Minute, now.u16Second);
  PathAppend(a_szResult, a_u32Size, clock);
  if (a_szSuffix) COsString::SStrCat(a_szResult, a_u32Size, a_szSuffix);
  return OS_STS_SUCCESS;
}

// Keeps letters, digits, '-' and '_' and turns the rest into '_', dots included: "a.b/c" becomes
// "a_b_c". When an argument is refused or the text does not fit, the result buffer is left as it
// was.
void COsFile::GetSafeFileName(char* a_szResult, unsigned long a_u32Size, const char* a_szText) {
  if (!a_szResult || !a_u32Size || !a_szText) {
    FILELOG(OS_LOG_ERROR, "GetSafeFileName failed (bad argument)...%p %u %p", (void*)a_szResult,
            (unsigned)a_u32Size, (const void*)a_szText);
    return;
  }
  if (a_u32Size < strlen(a_szText) + 1) {
    FILELOG(OS_LOG_ERROR, "GetSafeFileName failed (destination string is too short...%s", a_szText);
    return;
  }
  memmove(a_szResult, a_szText, strlen(a_szText) + 1);
  for (char* p = a_szResult; *p; ++p)
    if (!isalnum((unsigned char)*p) && *p != '-' && *p != '_') *p = '_';
}

// ---------------------------------------------------------------------------
// Directory search

namespace {

// The cleared handle makes a second close harmless and tells FindNext that the search is over.
void CloseFolder(OsFileInfo* a_pinfo) {
  if (a_pinfo->pvHandle) closedir(static_cast<DIR*>(a_pinfo->pvHandle));
  a_pinfo->pvHandle = nullptr;
}

// Fills the record from the status of its absolute path; 257 when the
// entry cannot be read (the search is then closed).  A link whose target is
// gone is still an entry of its folder: its own status stands for it, so
// that a walk goes on past it.
EOSSTS FillFromStatus(OsFileInfo* a_pinfo) {
  size_t i = 0;
  for (; a_pinfo->szName[i] && i + 1 < sizeof a_pinfo->szNameLower; ++i)
    a_pinfo->szNameLower[i] = (char)tolower((unsigned char)a_pinfo->szName[i]);
  a_pinfo->szNameLower[i] = 0;
  struct stat sb;
  // stat follows links, so size, type and times are those of the target; lstat steps in only for a
  // link that leads nowhere.
  if (stat(a_pinfo->szAbsolutePath, &sb) != 0 &&
      (lstat(a_pinfo->szAbsolutePath, &sb) != 0 || !S_ISLNK(sb.st_mode))) {
    FILELOGDBG(OS_LOG_INFO, "stat failed...<%s>", a_pinfo->szAbsolutePath);
    CloseFolder(a_pinfo);
    return OS_STS_FILE_NOT_FOUND;
  }
  FILELOGDBG(OS_LOG_INFO, "Found...<%s>", a_pinfo->szAbsolutePath);
  a_pinfo->u64Size = (unsigned long long)sb.st_size;
  if (S_ISDIR(sb.st_mode)) a_pinfo->eosfiletype = OS_FILETYPE_DIRECTORY;
  else if (S_ISBLK(sb.st_mode) || S_ISFIFO(sb.st_mode) || S_ISSOCK(sb.st_mode)) a_pinfo->eosfiletype = OS_FILETYPE_OTHER;
  else a_pinfo->eosfiletype = OS_FILETYPE_FILE;
  // Tells whether the mode has a write bit for anyone, not whether this process may write: 0444 is
  // read, 0644 is read and write.
  a_pinfo->eosfileaccess = (sb.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? OS_FILEACCESS_READWRITE : OS_FILEACCESS_READ;
  COsTime::ConvertTimetToSystem(&sb.st_atim.tv_sec, &a_pinfo->ostrAccessed);
  COsTime::ConvertTimetToSystem(&sb.st_mtim.tv_sec, &a_pinfo->ostrModified);
  errno = 0;
  return OS_STS_SUCCESS;
}

// The next entry of the open folder whose name matches the pattern (any
// name when there is none); null at the end.
struct dirent* NextMatch(OsFileInfo* a_pinfo) {
  DIR* dir = static_cast<DIR*>(a_pinfo->pvHandle);
  while (struct dirent* entry = readdir(dir)) {
    if (!entry->d_name[0]) continue;
    // StrWildCmp returns 0 for a match. The entry belongs to the open folder and lasts only until
    // the next read or close, which is why TakeNextMatch copies the name at once.
    if (!a_pinfo->szPattern[0] || COsString::StrWildCmp(a_pinfo->szPattern, entry->d_name) == 0) return entry;
  }
  return nullptr;
}

// The next match's name into the record; at the end the search is closed.
bool TakeNextMatch(OsFileInfo* a_pinfo) {
  struct dirent* entry = NextMatch(a_pinfo);
  if (!entry) {
    FILELOGDBG(OS_LOG_INFO, "readdir failed...<%s>", a_pinfo->szAbsolutePath);
    CloseFolder(a_pinfo);
    return false;
  }
  COsString::SStrCpy(a_pinfo->szName, sizeof a_pinfo->szName, entry->d_name);
  return true;
}

// The next match after the folder, which is the first characters of the
// record's path.  A match whose path does not fit is skipped: handing back
// the folder in its place would make a recursive delete of the matches
// remove the folder itself.
EOSSTS TakeNextEntry(OsFileInfo* a_pinfo, size_t a_folderLength) {
  char folder[OS_PATH_SIZE];
  // The folder is saved first, since the path field is overwritten with the entry. A folder that
  // already ends in '/', as the root does, gets no second separator.
  memcpy(folder, a_pinfo->szAbsolutePath, a_folderLength);
  folder[a_folderLength] = 0;
  const char* separator = a_folderLength && folder[a_folderLength - 1] == '/' ? "" : "/";
  while (TakeNextMatch(a_pinfo)) {
    size_t nameLength = strlen(a_pinfo->szName), separatorLength = strlen(separator);
    if (a_folderLength + separatorLength + nameLength < sizeof a_pinfo->szAbsolutePath) {
      char* out = a_pinfo->szAbsolutePath;
      memcpy(out, folder, a_folderLength);
      memcpy(out + a_folderLength, separator, separatorLength);
      memcpy(out + a_folderLength + separatorLength, a_pinfo->szName, nameLength + 1);
      return FillFromStatus(a_pinfo);
    }
    FILELOG(OS_LOG_ERROR, "path too long, entry skipped...<%s%s%s>", folder, separator, a_pinfo->szName);
  }
  return OS_STS_FILE_NOT_FOUND;
}

}  // namespace

EOSSTS COsFile::FindFirst(const char* a_szFilename, OsFileInfo* a_posfileinfo) {
  if (!a_szFilename) {
    FILELOG(OS_LOG_ERROR, "a_szFilename is null...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!a_posfileinfo) {
    FILELOG(OS_LOG_ERROR, "a_posfileinfo is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  // Ends a search still held by the record. The handle is read here, so a new record must be
  // zeroed before its first use, and the name must not point into the record, which is cleared.
  FindClose(a_posfileinfo);
  FILELOGDBG(OS_LOG_INFO, "FindFirst...<%s>", a_szFilename);
  OsFileInfo* info = a_posfileinfo;

  // A plain name opens no folder, so the handle stays null and a following FindNext reports the
  // end.
  if (!osfile::HasWildcards(a_szFilename)) {
    const char* slash = strrchr(a_szFilename, '/');
    COsString::SStrCpy(info->szName, sizeof info->szName, slash ? slash + 1 : a_szFilename);
    if (PathAbsolute(info->szAbsolutePath, sizeof info->szAbsolutePath, a_szFilename) != OS_STS_SUCCESS) {
      FILELOGDBG(OS_LOG_INFO, "OsFilePathAbsolute failed...<%s>", a_szFilename);
      return OS_STS_FILE_NOT_FOUND;
    }
    return FillFromStatus(info);
  }

  // The split is made on the name as given: '\' does not separate here.
  char folder[OS_PATH_SIZE];
  const char* slash = strrchr(a_szFilename, '/');
  const char* pattern = slash ? slash + 1 : a_szFilename;
  if (!slash) {
    CopyWhole(folder, sizeof folder, ".");
  } else if (slash == a_szFilename) {
    CopyWhole(folder, sizeof folder, "/");
  } else {
    size_t length = (size_t)(slash - a_szFilename);
    if (length + 1 > sizeof folder) return OS_STS_FILE_NOT_FOUND;
    memcpy(folder, a_szFilename, length);
    folder[length] = 0;
  }
  if (PathAbsolute(info->szAbsolutePath, sizeof info->szAbsolutePath, folder) != OS_STS_SUCCESS) {
    FILELOGDBG(OS_LOG_INFO, "OsFilePathAbsolute failed...<%s>", folder);
    return OS_STS_FILE_NOT_FOUND;
  }
  COsString::SStrCpy(info->szPattern, sizeof info->szPattern, pattern);
  FILELOGDBG(OS_LOG_INFO, "FindFirst...<%s> <%s>", info->szAbsolutePath, info->szPattern);
  int fd = open(info->szAbsolutePath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!dir) {
    // fdopendir takes over the descriptor only when it succeeds; otherwise it still has to be
    // closed here.
    if (fd >= 0) close(fd);
    FILELOGDBG(OS_LOG_INFO, "opendir failed...<%s>", info->szAbsolutePath);
    return OS_STS_FILE_NOT_FOUND;
  }
  info->pvHandle = dir;
  return TakeNextEntry(info, strlen(info->szAbsolutePath));
}

EOSSTS COsFile::FindNext(OsFileInfo* a_posfileinfo) {
  if (!a_posfileinfo) {
    FILELOG(OS_LOG_ERROR, "a_posfileinfo is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  OsFileInfo* info = a_posfileinfo;
  if (!info->pvHandle) return OS_STS_FILE_NOT_FOUND;
  const char* last = strrchr(info->szAbsolutePath, '/');
  // The folder is recovered from the previous entry's path: "/tmp/a.log" gives 4, and "/a.log"
  // gives 1 so that the root keeps its slash.
  size_t folderLength = !last ? 0 : last == info->szAbsolutePath ? 1 : (size_t)(last - info->szAbsolutePath);
  return TakeNextEntry(info, folderLength);
}

EOSSTS COsFile::FindClose(OsFileInfo* a_posfileinfo) {
  if (!a_posfileinfo) {
    FILELOG(OS_LOG_ERROR, "a_posfileinfo is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  CloseFolder(a_posfileinfo);
  // Clears the results as well as the handle, so whatever is still needed from the record must be
  // copied out beforehand.
  memset(a_posfileinfo, 0, sizeof *a_posfileinfo);
  return OS_STS_SUCCESS;
}
