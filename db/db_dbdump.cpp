/*
 * Finds the log folder, builds time-stamped file names in it, and opens and closes the dump files.
 * DbDumpFolder answers an empty text rather than null, which DbDumpPath turns into false; a file
 * from DbDumpOpen belongs to the caller until DbDumpClose deletes it.
 */
#include "db/db_dbdump.h"

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

#include <cstring>

const char* DbDumpFolder() {
  const char* folder = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : nullptr;
  return folder ? folder : "";
}

COsFile* DbDumpOpen(const char* a_szPath) {
  COsFile* file = OsMemNew(COsFile);
  if (!file) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...<%s>", a_szPath);
    return nullptr;
  }
  if (file->Open(a_szPath, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Error creating...<%s>", a_szPath);
    // The object is deleted here, so a null result leaves the caller nothing to close.
    OsMemDelete(file);
    return nullptr;
  }
  return file;
}

void DbDumpClose(COsFile*& a_pfile) {
  if (!a_pfile) return;
  a_pfile->Close();
  OsMemDelete(a_pfile);
}

bool DbDumpPath(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder, const char* a_szFile,
                const char* a_szDefaultStem, const OsTimeRecord& a_time) {
  // Without a log directory there is nowhere of ours to write: joining an
  // empty folder would put the file at the root of the file system.
  if (!a_szFolder || !*a_szFolder) return false;
  char stamp[32];
  COsString::SStrPrintf(stamp, sizeof stamp, "_%02d%02d%02d%03d", a_time.u16Hour, a_time.u16Minute, a_time.u16Second,
                        a_time.u16Milliseconds);
  char name[OS_PATH_SIZE];
  if (!a_szFile) {
    if (COsString::SStrPrintf(name, sizeof name, "%s%s.txt", a_szDefaultStem, stamp) < 0) return false;
  } else {
    const char* dot = strrchr(a_szFile, '.');
    // The stamp goes before the last dot: "scan.xml" at 09:05:07.042 becomes "scan_090507042.xml".
    // Without a dot the whole name is the stem and the stamp ends it.
    const int stem = dot ? (int)(dot - a_szFile) : (int)strlen(a_szFile);
    if (COsString::SStrPrintf(name, sizeof name, "%.*s%s%s", stem, a_szFile, stamp, dot ? dot : "") < 0) return false;
  }
  return OsFilePathJoin(a_szPath, a_u32Size, a_szFolder, name);
}
