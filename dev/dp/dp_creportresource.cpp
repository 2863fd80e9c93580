/*
 * Writes a device's flatbed details to the scanner's configuration through DpConfigText. The
 * device type and device file name are passed on as they come, while the model folder must first
 * pass IsInstalledModelFolder, which checks the name and then the disk. A folder that fails is
 * logged and skipped, and the handler still returns success.
 */
#include "dev/dp/dp_creportresource.h"

#include <sys/stat.h>

#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"

namespace {

// The folder names a library that is loaded later: it must be one path
// component naming a model folder that is installed.
bool IsInstalledModelFolder(const char* a_szFolder) {
  // The name is checked before it is joined to a path, so a refused one never reaches the file
  // system.
  if (!OsFileIsSafeComponent(a_szFolder)) return false;
  if (!g_poscfg) return false;
  char path[OS_PATH_SIZE];
  if (!OsFilePathJoin(path, sizeof path, g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY), a_szFolder))
    return false;
  struct stat info;
  // lstat does not follow a symbolic link, so a link to a folder is no directory here and is
  // refused.
  return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

DP_ACCEPT(CReportResource, EnterReportresource)
DP_ACCEPT(CReportResource, ExitReportresource)

EOSSTS CReportResource::EnterReportresourceFlatbed(OsXmlCallback* a_posxmlcallback) {
  const char* folder = DpContent(a_posxmlcallback);
  if (!IsInstalledModelFolder(folder)) {
    OSLOG(OS_LOG_ERROR, "not an installed model folder, ignored...<%s>", folder);
    return OS_STS_SUCCESS;
  }
  return DpConfigText(a_posxmlcallback, "modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportResource, EnterReportresourceFlatbed)

EOSSTS CReportResource::EnterReportresourceResourceDevicetype(OsXmlCallback* a_posxmlcallback) {
  return DpConfigText(a_posxmlcallback, "devicetypeflatbed", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportResource, EnterReportresourceResourceDevicetype)

EOSSTS CReportResource::EnterReportresourceResourceDevicefilename(OsXmlCallback* a_posxmlcallback) {
  return DpConfigText(a_posxmlcallback, "devicefilenameflatbed", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportResource, EnterReportresourceResourceDevicefilename)
