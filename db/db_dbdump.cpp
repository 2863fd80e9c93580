#include "db/db_dbdump.h"

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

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
