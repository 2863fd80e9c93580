#include "db/db_dbstampfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

const unsigned long kChunk = 65536;

const char* BaseName(const char* a_szPath) {
  const char* slash = strrchr(a_szPath, '/');
  return slash ? slash + 1 : a_szPath;
}

bool Taken(const char* a_szPath) {
  struct stat info;
  return lstat(a_szPath, &info) == 0;
}

// "_copy" before the extension of the path's file name, or at its end.
bool InsertCopy(char* a_szPath) {
  char* name = a_szPath + (BaseName(a_szPath) - a_szPath);
  char* dot = strrchr(name, '.');
  char extension[DB_STAMP_PATH_SIZE];
  COsString::SStrCpy(extension, sizeof extension, dot ? dot : "");
  if (dot) *dot = 0;
  if (strlen(a_szPath) + strlen("_copy") + strlen(extension) >= DB_STAMP_PATH_SIZE) return false;
  strcat(a_szPath, "_copy");
  strcat(a_szPath, extension);
  return true;
}

// Writes the whole source through the open temporary file.
bool CopyContent(int a_iSource, COsFile* a_pfile) {
  char* buffer = static_cast<char*>(malloc(kChunk));
  if (!buffer) return false;
  bool ok = true;
  for (;;) {
    ssize_t got = read(a_iSource, buffer, kChunk);
    if (got == 0) break;
    if (got < 0) {
      ok = false;
      break;
    }
    unsigned long written = 0;
    if (a_pfile->Write(buffer, (unsigned long)got, &written) != OS_STS_SUCCESS || written != (unsigned long)got) {
      ok = false;
      break;
    }
  }
  free(buffer);
  return ok;
}

// Links a finished temporary file under its final name, never replacing a
// file of that name.  The temporary is the replace-whole writer's kind:
// held while it is open, which lasts until its name is gone, so that a
// sweep of the folder takes it only once a writer died with it.
EDBSTS Publish(int a_iSource, const char* a_szFolder, const char* a_szDestination) {
  COsFile temporary;
  char name[OS_PATH_SIZE];
  if (temporary.OpenTemp(a_szFolder, OS_FILE_TEMPORARY_PREFIX, name, sizeof name) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Error - Cannot add StampGraphic. No temporary file in...<%s>", a_szFolder);
    return DB_STS_FAIL;
  }
  OsFileStep("stamp: temporary made");
  // The buffered writes reach the file at the flush, and only a file of
  // the source's length is published: a full disk cuts none.
  struct stat from, to;
  const bool copied = CopyContent(a_iSource, &temporary) && temporary.Flush() == OS_STS_SUCCESS &&
                      fstat(a_iSource, &from) == 0 && stat(name, &to) == 0 && from.st_size == to.st_size;
  const bool linked = copied && link(name, a_szDestination) == 0;
  if (linked) OsFileStep("stamp: linked");
  unlink(name);
  temporary.Close();
  if (!linked) {
    OSLOG(OS_LOG_ERROR, "Error - Cannot add StampGraphic. Copy failed...<%s>", a_szDestination);
    return DB_STS_FAIL;
  }
  oscfgfiles::SyncFolderOf(a_szDestination);
  return DB_STS_SUCCESS;
}

}  // namespace

EDBSTS DbStampFileCopy(const char* a_szFolder, const char* a_szSource, char* a_szDestination) {
  if (!COsFile::Exists(a_szFolder)) COsFile::Create(a_szFolder);
  if (!OsFilePathJoin(a_szDestination, DB_STAMP_PATH_SIZE, a_szFolder, BaseName(a_szSource)) ||
      !OsFileIsSafeComponent(BaseName(a_szSource))) {
    OSLOG(OS_LOG_ERROR, "Error - FileName '_copy' is too long");
    return DB_STS_FAIL;
  }
  while (Taken(a_szDestination)) {
    if (!InsertCopy(a_szDestination)) {
      OSLOG(OS_LOG_ERROR, "Error - FileName '_copy' is too long");
      return DB_STS_FAIL;
    }
  }
  int source = open(a_szSource, O_RDONLY | O_CLOEXEC);
  struct stat from;
  if (source < 0 || fstat(source, &from) != 0 || !S_ISREG(from.st_mode)) {
    if (source >= 0) close(source);
    OSLOG(OS_LOG_ERROR, "Error - Cannot add StampGraphic. Provided file does not exist...");
    return DB_STS_FAIL;
  }
  // A destination that is the source under another spelling is never
  // written: copying a file over itself would empty it.
  struct stat to;
  if (stat(a_szDestination, &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
    close(source);
    OSLOG(OS_LOG_ERROR, "Error - Cannot add StampGraphic. Source and destination are the same file...<%s>",
          a_szDestination);
    return DB_STS_FAIL;
  }
  EDBSTS sts = Publish(source, a_szFolder, a_szDestination);
  close(source);
  return sts;
}

EDBSTS DbStampFileDelete(const char* a_szFolder, const char* a_szPath) {
  const char* name = BaseName(a_szPath);
  bool inside = OsFileIsSafeComponent(name);
  if (inside && name != a_szPath) {
    // The folder part must be the stamp folder itself, however spelt.
    char folder[PATH_MAX];
    char named[PATH_MAX];
    std::string directory(a_szPath, (size_t)(name - a_szPath));
    inside = realpath(a_szFolder, folder) && realpath(directory.c_str(), named) && strcmp(folder, named) == 0;
  }
  char path[DB_STAMP_PATH_SIZE];
  struct stat info;
  if (inside && OsFilePathJoin(path, sizeof path, a_szFolder, name)) {
    if (lstat(path, &info) != 0) return DB_STS_SUCCESS;
    if (S_ISREG(info.st_mode)) {
      if (unlink(path) == 0) return DB_STS_SUCCESS;
      OSLOG(OS_LOG_ERROR, "Error - Cannot delete StampGraphic...<%s>", path);
      return DB_STS_FAIL;
    }
  }
  OSLOG(OS_LOG_ERROR, "Error - StampGraphic to delete is not a file of the stamp folder...<%s>", a_szPath);
  return DB_STS_FAIL;
}
