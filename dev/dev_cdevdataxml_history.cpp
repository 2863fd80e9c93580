// The history commands of the DataEntry protocol: a device's history
// written out as XML or deleted, under the model's data lock, and every
// history file below a folder converted, without it.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_costime.h"

namespace {

const char kSuccess[] = "success";
const char kNoData[] = "nodata";
const char kBusy[] = "busy";
const char kFail[] = "fail";
// Folders a conversion walks below its source, the source included.
const int kSearchLevels = 64;
const unsigned int kMaxNumber = 999999;

const char* WordOf(EOSSTS a_eosstsResult) {
  return a_eosstsResult == OS_STS_SUCCESS ? kSuccess : a_eosstsResult == OS_STS_NOT_FOUND ? kNoData : kFail;
}

bool FolderOfExists(const char* a_szFile) {
  std::string folder(a_szFile);
  size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return true;
  struct stat sb;
  return stat(slash ? folder.substr(0, slash).c_str() : "/", &sb) == 0 && S_ISDIR(sb.st_mode);
}

// The first history file of the device in its data folder; empty for none.
std::string FindHistory(const char* a_szFolder, const char* a_szSerialNumber) {
  std::string pattern = std::string(a_szFolder) + "/*_" + a_szSerialNumber + ".hst";
  OsFileInfo info = {};
  std::string found;
  if (COsFile::FindFirst(pattern.c_str(), &info) == OS_STS_SUCCESS) found = info.szAbsolutePath;
  COsFile::FindClose(&info);
  return found;
}

// A history file's name: ".hst" ends it, in any case, and only there.
bool IsHistoryName(const char* a_szNameLower) {
  const char* first = strstr(a_szNameLower, ".hst");
  return first && first[4] == 0;
}

std::string WithoutExtension(const std::string& a_name) {
  size_t dot = a_name.rfind('.');
  size_t slash = a_name.rfind('/');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? a_name : a_name.substr(0, dot);
}

// The XML file of a history: in the destination under a number that no
// file there has yet.
std::string XmlPathFor(const OsFileInfo& a_info, const char* a_szDestination) {
  const std::string stem = std::string(a_szDestination) + "/" + WithoutExtension(a_info.szName);
  char number[16];
  for (unsigned int n = 0; n <= kMaxNumber; n++) {
    snprintf(number, sizeof number, ".%06u.xml", n);
    if (!COsFile::Exists((stem + number).c_str())) break;
  }
  return stem + number;
}

bool IsRealFolder(const char* a_szPath) {
  struct stat sb;
  return lstat(a_szPath, &sb) == 0 && S_ISDIR(sb.st_mode);
}

bool IsRealFile(const char* a_szPath) {
  struct stat sb;
  return lstat(a_szPath, &sb) == 0 && S_ISREG(sb.st_mode);
}

}  // namespace

const char* CDevDataXml::ManageHistoryFromSerialNumber(bool a_blClear, const DevDataManage* a_pmanage) {
  if (!a_pmanage || !a_pmanage->szSerialNumber[0]) {
    OSLOG(OS_LOG_ERROR, "History serial number is missing");
    return kFail;
  }
  OsTimeRecord after = {};
  const bool filtered = a_pmanage->szTimeDate[0] != 0;
  if (!a_blClear) {
    if (!a_pmanage->szFileName[0]) {
      OSLOG(OS_LOG_ERROR, "History destination is missing");
      return kFail;
    }
    if (filtered && COsTime::GetTimeFromLexiconString(a_pmanage->szTimeDate, &after) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "History timedate is not valid");
      return kFail;
    }
    if (!FolderOfExists(a_pmanage->szFileName)) {
      OSLOG(OS_LOG_ERROR, "History destination path doesn't exists <%s>", a_pmanage->szFileName);
      return kFail;
    }
  }
  // The serial number names a folder: one that cannot is refused (not
  // answered busy, which invites a retry), and a device without a folder
  // has no data to read or clear.  Neither makes a folder.
  if (!OsFileIsSerialName(a_pmanage->szSerialNumber)) {
    OSLOG(OS_LOG_ERROR, "History serial number of %zu bytes names no device folder...",
          strlen(a_pmanage->szSerialNumber));
    return kFail;
  }
  char folder[OS_PATH_SIZE];
  bool noDevice = !DeviceDirectory(folder, sizeof folder, a_pmanage->szSerialNumber, a_pmanage->szUserName) ||
                  !IsRealFolder(folder);
  if (!noDevice && !DataDirectorySetAndLock(folder, sizeof folder, nullptr, 0, a_pmanage->szSerialNumber,
                                            DB_FIRMWARE_NONE, nullptr, a_pmanage->szUserName, false, &noDevice) &&
      !noDevice) {
    OSLOG(OS_LOG_ERROR, "DataLock failed...");
    return kBusy;
  }
  if (noDevice) {
    OSLOGDBG(OS_LOG_INFO, "No data for the device <%s>", a_pmanage->szSerialNumber);
    return kNoData;
  }
  std::string history = FindHistory(folder, a_pmanage->szSerialNumber);
  if (history.empty()) OSLOGDBG(OS_LOG_INFO, "No history file found <%s>", folder);
  EOSSTS result = OS_STS_SUCCESS;
  if (a_blClear) {
    if (!history.empty()) result = COsFile::Delete(history.c_str(), OS_FILETYPE_FILE, false, false);
  } else if (!DevCreate()) {
    result = OS_STS_FAIL;
  } else {
    result = (EOSSTS)m_pdev->UnpackScanHistory(a_pmanage->szFileName, history.c_str(), filtered ? &after : nullptr);
  }
  DataUnlock();
  return WordOf(result);
}

// Depth first, one search record per level; a folder deeper than the
// records reach is left out, and no link is followed (a link to a folder
// could make the walk endless, one to a file reach outside the source).
const char* CDevDataXml::HistoryToXml(const char* a_szSource, const char* a_szDestination) {
  if (!a_szSource || !a_szSource[0]) return kFail;
  // Without a destination the XML files would land beside every history of
  // a caller's tree: a destination is required.
  if (!a_szDestination || !a_szDestination[0]) {
    OSLOG(OS_LOG_ERROR, "Must specify a destination for <historytoxml>...");
    return kFail;
  }
  if (!DevCreate()) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return kFail;
  }
  COsFile::Create(a_szDestination);
  std::vector<OsFileInfo> levels(kSearchLevels);
  int depth = 0;
  EOSSTS sts = COsFile::FindFirst((std::string(a_szSource) + "/*").c_str(), &levels[0]);
  while (depth >= 0) {
    if (sts != OS_STS_SUCCESS) {
      COsFile::FindClose(&levels[depth]);
      if (--depth >= 0) sts = COsFile::FindNext(&levels[depth]);
      continue;
    }
    OsFileInfo& entry = levels[depth];
    if (!strcmp(entry.szName, ".") || !strcmp(entry.szName, "..")) {
      sts = COsFile::FindNext(&entry);
    } else if (entry.eosfiletype == OS_FILETYPE_DIRECTORY) {
      if (depth + 1 < kSearchLevels && IsRealFolder(entry.szAbsolutePath)) {
        depth++;
        sts = COsFile::FindFirst((std::string(entry.szAbsolutePath) + "/*").c_str(), &levels[depth]);
        continue;
      }
      if (depth + 1 >= kSearchLevels) OSLOG(OS_LOG_ERROR, "History folder too deep, left out <%s>", entry.szAbsolutePath);
      sts = COsFile::FindNext(&entry);
    } else {
      if (entry.eosfiletype == OS_FILETYPE_FILE && IsHistoryName(entry.szNameLower) &&
          IsRealFile(entry.szAbsolutePath))
        m_pdev->UnpackScanHistory(XmlPathFor(entry, a_szDestination).c_str(), entry.szAbsolutePath, nullptr);
      sts = COsFile::FindNext(&entry);
    }
  }
  return kSuccess;
}
