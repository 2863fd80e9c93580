// A scan history file read back as an XML document, for utilities that
// extract a device's history or convert every history below a folder.
#include <sys/stat.h>

#include <string>

#include "dev/dev_cdevdata.h"
#include "dev/dev_historyreader.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_hostfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

EOSSTS Convert(const char* a_szHistoryFile, const OsTimeRecord* a_posStartAfter, std::string* a_pxml) {
  if (!a_szHistoryFile || !a_szHistoryFile[0]) {
    *a_pxml = "<history>\n</history>";
    return OS_STS_NOT_FOUND;
  }
  char* data = nullptr;
  unsigned long size = 0;
  if (COsFile::ReadFile(a_szHistoryFile, &data, true, 0, &size, -1) != OS_STS_SUCCESS || !data) {
    OSLOG(OS_LOG_ERROR, "OsMemSharedAllocReadonly failed...<%s>", a_szHistoryFile);
    OsMemFree(data);
    return OS_STS_FAIL;
  }
  CDevHistoryReader reader(a_szHistoryFile, a_posStartAfter);
  EOSSTS sts = reader.Unpack((const unsigned char*)data, size, a_pxml);
  OsMemFree(data);
  return sts;
}

// Whether both names lead to one file: the XML file is made first, and
// made over the history it would destroy what it is to show.
bool IsSameFile(const char* a_szA, const char* a_szB) {
  struct stat a, b;
  return a_szA && a_szB && stat(a_szA, &a) == 0 && stat(a_szB, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

// The document is written whole once converted, by a rename over the name
// the caller gave: a FIFO or a folder there is refused, a link is replaced
// rather than written through, and a failed conversion leaves the name as
// it was.  So does one that found no scan to show (no history, or none
// after the time given): the command answers nodata, and a file the host
// already holds at the name is not emptied for it.
EOSSTS CDevData::UnpackScanHistory(const char* a_szXmlFile, const char* a_szHistoryFile,
                                   const OsTimeRecord* a_posStartAfter) {
  if (!a_szXmlFile || !a_szXmlFile[0] || IsSameFile(a_szXmlFile, a_szHistoryFile) || !OsFileMayReplace(a_szXmlFile)) {
    OSLOG(OS_LOG_ERROR, "Open failed...<%s>", a_szXmlFile ? a_szXmlFile : "");
    return OS_STS_FAIL;
  }
  std::string xml;
  EOSSTS sts = Convert(a_szHistoryFile, a_posStartAfter, &xml);
  if (sts == OS_STS_SUCCESS && OsFileReplaceWhole(a_szXmlFile, xml) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Write failed...<%s>", a_szXmlFile);
    sts = OS_STS_FAIL;
  }
  return sts;
}
