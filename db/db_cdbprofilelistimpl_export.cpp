// Exporting the user profile folder into one package: the cookie, the
// bytes of every regular file back to back, and a footer that lists every
// folder and file with its place in the package.  The package is written
// to a new file beside the named one and renamed over it when whole, so a
// failed export leaves neither a partial package nor a changed old file.
// Temporaries of our writers in the folder are never packed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofilelistbody.h"
#include "db/db_dbprofilepackage.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_hostfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

// Offsets and sizes of a package are 32-bit numbers.
const unsigned long kLargestOffset = 0xffffffffUL;

bool IsDotOrDotDot(const char* a_szName) {
  return a_szName[0] == '.' && (a_szName[1] == 0 || (a_szName[1] == '.' && a_szName[2] == 0));
}

// The entry's own kind, a link not followed: 1 folder, 2 regular file, 0
// anything else (links, devices, sockets), which a package does not hold.
int KindOf(int a_iDirFd, const char* a_szName) {
  struct stat st;
  if (fstatat(a_iDirFd, a_szName, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return OS_FILETYPE_DIRECTORY;
  return S_ISREG(st.st_mode) ? OS_FILETYPE_FILE : 0;
}

// The path relative to the user profile folder, separators after the
// folder's own path skipped.
const char* RelativePath(const char* a_szPath, size_t a_lengthRoot) {
  const char* relative = a_szPath + (strlen(a_szPath) >= a_lengthRoot ? a_lengthRoot : strlen(a_szPath));
  while (*relative == '/' || *relative == '\\') relative++;
  return relative;
}

}  // namespace

EDBSTS CDbProfileListImpl::Export(const char* a_szPackage, const char* a_szDirectory, int a_iDepth) {
  if (!a_szPackage) {
    OSLOG(OS_LOG_PROGRAM, "a_szPackageFile is null...");
    return DB_STS_FAIL;
  }
  if (!m_pbody) return DB_STS_FAIL;
  if (IsProfileModified()) {
    OSLOGDBG(OS_LOG_INFO, "Export denied, profile has been modified...");
    return DB_STS_NOTAVAILABLE;
  }
  if (a_iDepth > 0) return ExportWalk(a_szDirectory, a_iDepth);
  // A user folder an import that died left under the backup name comes
  // back before it is packed.
  RepairAfterImport();
  SweepLeftBehind(false);
  m_pbody->exportchain.clear();
  EDBSTS sts = ExportWalk(m_pbody->szUserDir, 0);
  if (sts == DB_STS_SUCCESS) sts = ExportWrite(a_szPackage);
  m_pbody->exportchain.clear();
  m_pbody->exportchain.shrink_to_fit();
  return sts;
}

// Every entry of the folder goes to the end of the chain, a folder's
// entries right after its own.  A missing folder has no entries.
EDBSTS CDbProfileListImpl::ExportWalk(const char* a_szDirectory, int a_iDepth) {
  if (!a_szDirectory) return DB_STS_FAIL;
  int fd = open(a_szDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (a_iDepth > 0 ? O_NOFOLLOW : 0));
  if (fd < 0) return a_iDepth > 0 ? DB_STS_FAIL : DB_STS_SUCCESS;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return DB_STS_FAIL;
  }
  EDBSTS sts = DB_STS_SUCCESS;
  while (struct dirent* found = readdir(dir)) {
    // A temporary of a writer, live or dead, is no one's file.
    if (IsDotOrDotDot(found->d_name) || DbPackageIsOurTemporary(found->d_name)) continue;
    const int kind = KindOf(dirfd(dir), found->d_name);
    if (!kind) continue;
    // The footer would hold another name than the entry's, or the import
    // would refuse it: the package is not made rather than made wrong.
    if (!DbPackageIsCarriedName(found->d_name)) {
      OSLOG(OS_LOG_ERROR, "Export failed, a name the package cannot carry...<%s>",
            OsFileLogName((std::string(a_szDirectory) + "/" + found->d_name).c_str()).c_str());
      sts = DB_STS_FAIL;
      break;
    }
    DbProfileExportEntry entry = {kind, 0, ""};
    if (!OsFilePathJoin(entry.szPath, sizeof entry.szPath, a_szDirectory, found->d_name)) {
      OSLOGDBG(OS_LOG_INFO, "OsMemAlloc failed...");
      sts = DB_STS_FAIL;
      break;
    }
    try {
      m_pbody->exportchain.push_back(entry);
    } catch (...) {
      OSLOGDBG(OS_LOG_INFO, "OsMemAlloc failed...");
      sts = DB_STS_FAIL;
      break;
    }
    if (kind == OS_FILETYPE_DIRECTORY && Export("", entry.szPath, a_iDepth + 1) != DB_STS_SUCCESS) {
      OSLOGDBG(OS_LOG_INFO, "Export failed...<%s>", entry.szPath);
      sts = DB_STS_FAIL;
      break;
    }
  }
  closedir(dir);
  return sts;
}

EDBSTS CDbProfileListImpl::ExportWrite(const char* a_szPackage) {
  // The rename would put the package in place of a FIFO as well; a name
  // that is no file (nor a link to replace) is refused as the reader's is.
  if (!OsFileMayReplace(a_szPackage)) return DB_STS_FAIL;
  EDBSTS sts = DB_STS_SUCCESS;
  const oscfgfiles::WriteResult result = oscfgfiles::ReplaceWholeFile(a_szPackage, 0644, [&](int a_fd) {
    if (!OsFileWriteAll(a_fd, kDbPackageCookie, kDbPackageCookieSize)) {
      OSLOGDBG(OS_LOG_INFO, "Write failed...");
      sts = DB_STS_FAIL;
    }
    if (sts == DB_STS_SUCCESS) sts = ExportBodies(a_fd);
    if (sts == DB_STS_SUCCESS) sts = ExportFooter(a_fd);
    return sts == DB_STS_SUCCESS;
  });
  if (result == oscfgfiles::kWritten) return DB_STS_SUCCESS;
  if (result == oscfgfiles::kNoTemporary || result == oscfgfiles::kNotRenamed)
    OSLOGDBG(OS_LOG_INFO, "Open failed...<%s>", a_szPackage);
  else if (sts == DB_STS_SUCCESS)
    OSLOGDBG(OS_LOG_INFO, "Write failed...");
  return DB_STS_FAIL;
}

// The bytes of each file as they are when read: a file that shrank since
// the walk records the bytes it still had.
EDBSTS CDbProfileListImpl::ExportBodies(int a_iPackageFd) {
  unsigned long offset = kDbPackageCookieSize;
  for (DbProfileExportEntry& entry : m_pbody->exportchain) {
    if (entry.iType != OS_FILETYPE_FILE) continue;
    int fd = open(entry.szPath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      OSLOGDBG(OS_LOG_INFO, "OsMemSharedAllocReadonly failed...<%s>", entry.szPath);
      if (fd >= 0) close(fd);
      return DB_STS_FAIL;
    }
    unsigned long copied = 0;
    bool ok = (unsigned long)st.st_size <= kLargestOffset - offset &&
              DbPackageCopy(fd, 0, a_iPackageFd, (unsigned long)st.st_size, &copied);
    close(fd);
    if (!ok) {
      OSLOGDBG(OS_LOG_INFO, "Write failed...");
      return DB_STS_FAIL;
    }
    entry.u32Size = (unsigned int)copied;
    offset += copied;
  }
  return DB_STS_SUCCESS;
}

EDBSTS CDbProfileListImpl::ExportFooter(int a_iPackageFd) {
  COsXmlTask* footer = OsMemNew(COsXmlTask, nullptr, kDbPackageFooterSize);
  if (!footer) {
    OSLOGDBG(OS_LOG_INFO, "OsMemNew failed...");
    return DB_STS_FAIL;
  }
  const size_t root = strlen(m_pbody->szUserDir);
  footer->StartNonTask("packagelist", 0);
  footer->StartCommand("packageitem", 1);
  footer->AddArgument("type", "cookie");
  footer->AddArgument("offset", 0u);
  footer->AddArgument("bytes", (unsigned int)kDbPackageCookieSize);
  footer->FinalizeCommand("packageitem");
  unsigned int offset = (unsigned int)kDbPackageCookieSize;
  for (const DbProfileExportEntry& entry : m_pbody->exportchain) {
    footer->StartCommand("packageitem", 1);
    if (entry.iType == OS_FILETYPE_DIRECTORY) {
      footer->AddArgument("type", "directory");
    } else {
      footer->AddArgument("type", "file");
      footer->AddArgument("offset", offset);
      footer->AddArgument("bytes", entry.u32Size);
      offset += entry.u32Size;
    }
    footer->AddArgumentSafe("path", RelativePath(entry.szPath, root));
    footer->FinalizeCommand("packageitem");
  }
  footer->FinalizeNonTask("packagelist");
  EDBSTS sts = DB_STS_SUCCESS;
  if (footer->IsError()) {
    OSLOGDBG(OS_LOG_INFO, "Write failed, the footer does not fit its buffer...");
    sts = DB_STS_FAIL;
  } else if (!OsFileWriteAll(a_iPackageFd, footer->GetTaskBuffer(), footer->Size())) {
    OSLOGDBG(OS_LOG_INFO, "Write failed...");
    sts = DB_STS_FAIL;
  }
  OsMemDelete(footer);
  return sts;
}
