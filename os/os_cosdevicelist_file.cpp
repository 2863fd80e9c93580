// List files: the device lists that the device monitor service publishes in
// the scanner service's folder, the per-user copies of the per-model lists,
// and device lists loaded from the device libraries' configuration.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist_impl.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosxml.h"

std::atomic<bool> s_blOsDeviceListUpdateFileArmed{false};

namespace {

const char kPnpList[] = ".pnp.list";
const int kLockTimeoutMs = 10000;
const int kSlots = 16;

// One file name's memory: the checksum and text last written under it.  The
// slot's own lock is held from building the text to writing it, so that two
// writes of the same file never interleave.
struct ChecksumSlot {
  char szName[64];
  unsigned short u16Checksum;
  std::string text;
  std::mutex mutexWrite;
};
ChecksumSlot s_achecksum[kSlots];
void volatile* s_vpvLockChecksum = nullptr;

ChecksumSlot* FindSlot(const char* a_szName) {
  ChecksumSlot* found = nullptr;
  COsSync::SpinLock(&s_vpvLockChecksum);
  for (ChecksumSlot& slot : s_achecksum) {
    if (slot.szName[0] && !strcasecmp(slot.szName, a_szName)) {
      found = &slot;
      break;
    }
    if (!slot.szName[0]) {
      snprintf(slot.szName, sizeof slot.szName, "%.63s", a_szName);
      found = &slot;
      break;
    }
  }
  COsSync::SpinUnlock(&s_vpvLockChecksum);
  if (!found) OSLOG(OS_LOG_ERROR, "usbpnp>>> COsDeviceList::UpdateFile: s_achecksum needs to be bigger...");
  return found;
}

bool Unchanged(ChecksumSlot* a_pslot, const std::string& a_text, unsigned short a_u16Checksum) {
  COsSync::SpinLock(&s_vpvLockChecksum);
  // A 16-bit sum alone misses changes: the text itself decides.
  bool same = a_pslot->u16Checksum == a_u16Checksum && a_pslot->text == a_text;
  COsSync::SpinUnlock(&s_vpvLockChecksum);
  return same;
}

void Remember(ChecksumSlot* a_pslot, const std::string& a_text, unsigned short a_u16Checksum) {
  COsSync::SpinLock(&s_vpvLockChecksum);
  a_pslot->u16Checksum = a_u16Checksum;
  a_pslot->text = a_text;
  COsSync::SpinUnlock(&s_vpvLockChecksum);
}

// The model folder a ".pnp.list" name belongs to: the name less its first
// ".pnp.list".
std::string FolderOfPnpList(const char* a_szName) {
  std::string name = a_szName;
  size_t at = name.find(kPnpList);
  if (at != std::string::npos) name.erase(at, sizeof kPnpList - 1);
  return name;
}

std::string UserPnpListName() { return std::string(OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGINNAME)) + kPnpList; }

const char* ApplicationRoot() { return OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LEGACYROOTPATH); }

// Opens a folder below another without following a link; with create, a
// missing folder is made first.
int OpenFolderAt(int a_iParent, const char* a_szName, bool a_blCreate) {
  if (!OsFileIsSafeComponent(a_szName)) return -1;
  if (a_blCreate) mkdirat(a_iParent, a_szName, 0755);
  return openat(a_iParent, a_szName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool LockByteZero(int a_iFd, int a_iTimeoutMs) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  for (int waited = 0;; waited += 100) {
    if (fcntl(a_iFd, F_OFD_SETLK, &lock) == 0) return true;
    if (waited >= a_iTimeoutMs) return false;
    COsTime::Sleep(100, __FILE__, __LINE__);
  }
}

// Writes the text to a per-user copy: every component below the application
// root is one real folder or file, never a link, so the write stays inside
// the root.  A lock wait below 0 takes no lock.
EOSSTS WriteUserCopy(const char* a_szFolder, const char* a_szSerial, const std::string& a_text, bool a_blCreate,
                     int a_iLockMs) {
  const char* parts[3] = {a_szFolder, "data", a_szSerial};
  std::string file = UserPnpListName();
  if (!OsFileIsSafeComponent(file.c_str())) return OS_STS_BAD_ARGUMENT;
  int fd = open(ApplicationRoot(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < 3 && fd >= 0; ++i) {
    int next = OpenFolderAt(fd, parts[i], a_blCreate);
    close(fd);
    fd = next;
  }
  if (fd < 0) return OS_STS_BAD_ARGUMENT;
  int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (a_blCreate ? O_CREAT : 0);
  int out = openat(fd, file.c_str(), flags, 0644);
  close(fd);
  if (out < 0) return OS_STS_FILE_NOT_FOUND;
  EOSSTS sts = OS_STS_SUCCESS;
  if (a_iLockMs >= 0 && !LockByteZero(out, a_iLockMs)) sts = OS_STS_BUSY;
  if (sts == OS_STS_SUCCESS && (ftruncate(out, 0) != 0 || !OsFileWriteAll(out, a_text.data(), a_text.size())))
    sts = OS_STS_FAIL;
  close(out);
  return sts;
}

void ClearStaticPresent(const char* a_szName, COsDeviceList* a_poslistStatic) {
  if (!a_poslistStatic) return;
  char folder[128];
  snprintf(folder, sizeof folder, "%.127s", FolderOfPnpList(a_szName).c_str());
  bool all = a_szName[0] == '*';
  OsUsbFind* p = a_poslistStatic->LinkGetFirstAndLock("COsMonitor::UpdatePnpListFiles", __FILE__, __LINE__, true);
  for (; p; p = a_poslistStatic->LinkGetNext(p))
    if (p->eosusbwire == OS_USBPIPE_STATICIP && (all || !strcmp(p->szFolder, folder))) p->blStaticipPresent = false;
  a_poslistStatic->LinkUnlock();
}

void DeleteListFile(const char* a_szName, const char* a_szPath, bool a_blPnpList, COsDeviceList* a_poslistStatic) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsDeviceList::UpdateFile: we've been told to delete the file...<%s>", a_szName);
  COsFile::Delete(a_szPath, OS_FILETYPE_FILE, 0, true);
  if (!a_blPnpList) return;
  ClearStaticPresent(a_szName, a_poslistStatic);
  COsDeviceList::ClearUserPnpListFiles();
}

void WriteUserPnpList(const char* a_szName, const std::string& a_text) {
  char serial[256] = "";
  COsXml::GetContent(a_text.c_str(), "<serialnumber>", "</serialnumber>", serial, sizeof serial, true);
  if (!serial[0]) {
    COsDeviceList::ClearUserPnpListFiles();
    return;
  }
  // The serial number names the device's data folder: it must pass the
  // check every road that makes such a folder asks (not the text itself in
  // the line: it may hold the control characters it is refused for).
  if (!OsFileIsSerialName(serial)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> serial number refused, its %zu bytes name no device folder...<%s>", strlen(serial),
          a_szName);
    return;
  }
  std::string folder = FolderOfPnpList(a_szName);
  EOSSTS sts = WriteUserCopy(folder.c_str(), serial, a_text, true, kLockTimeoutMs);
  if (sts != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsFileWriteFile failed...<%s/%s/data/%s/%s> %d", ApplicationRoot(),
          folder.c_str(), serial, UserPnpListName().c_str(), (int)sts);
}

bool IsSkippedApplication(const char* a_szName) {
  static const char* const s_aszSkip[] = {"common", "vsscannerservice", "setuphelper", "setupwizard", "brx"};
  if (a_szName[0] == '.') return true;
  for (const char* skip : s_aszSkip)
    if (!strcmp(a_szName, skip)) return true;
  return false;
}

// Visits every folder of a folder whose name passes the test.
template <typename Visit>
void ForEachFolder(const char* a_szFolder, bool (*a_pfnSkip)(const char*), Visit a_visit) {
  char pattern[512];
  if (!OsFilePathJoin(pattern, sizeof pattern, a_szFolder, "*")) return;
  OsFileInfo* info = new (std::nothrow) OsFileInfo();
  if (!info) return;
  if (COsFile::FindFirst(pattern, info) == OS_STS_SUCCESS) {
    do {
      if (info->eosfiletype == OS_FILETYPE_DIRECTORY && !a_pfnSkip(info->szName)) a_visit(info);
    } while (COsFile::FindNext(info) == OS_STS_SUCCESS);
    COsFile::FindClose(info);
  }
  delete info;
}

bool IsHidden(const char* a_szName) { return a_szName[0] == '.'; }

// The path of a file of the lists folder, which is made when missing.
bool ListFilePath(const char* a_szName, char* a_szPath, unsigned long a_u32Size) {
  char folder[512];
  OsUsbListsFolder(folder, sizeof folder);
  if (!COsFile::Exists(folder)) COsFile::Create(folder);
  return OsFilePathJoin(a_szPath, a_u32Size, folder, a_szName);
}

}  // namespace

void OsUsbServiceFolder(char* a_szPath, unsigned long a_u32Size, unsigned int a_u32RootTag, const char* a_szLeaf) {
  COsFile::PathSet(a_szPath, a_u32Size, OsUsbCfgText(OS_CFGSECTION_MAIN, a_u32RootTag));
  COsFile::PathAppend(a_szPath, a_u32Size, "vsscannerservice");
  if (a_szLeaf && a_szLeaf[0]) COsFile::PathAppend(a_szPath, a_u32Size, a_szLeaf);
}

void OsUsbListsFolder(char* a_szPath, unsigned long a_u32Size) {
  OsUsbServiceFolder(a_szPath, a_u32Size, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, "lists");
}

void COsDeviceList::ClearUserPnpListFiles() {
  ForEachFolder(ApplicationRoot(), IsSkippedApplication, [](OsFileInfo* a_papp) {
    char data[512];
    if (!OsFilePathJoin(data, sizeof data, a_papp->szAbsolutePath, "data")) return;
    std::string application = a_papp->szName;
    ForEachFolder(data, IsHidden, [&application](OsFileInfo* a_pserial) {
      // Only an existing copy is emptied; it is kept.  Its readers take
      // the lock, as its writer does.
      WriteUserCopy(application.c_str(), a_pserial->szName, std::string(), false, kLockTimeoutMs);
    });
  });
}

void COsDeviceList::UpdateFile(const char* a_szName, COsDeviceList* a_poslist, OsUsbFind* a_posusbfindFilter,
                               COsDnsResolver* a_posdnsresolver, COsDeviceList* a_poslistStatic,
                               bool a_blStoredAddress, bool a_blSkipFirstFolder, const char* a_szCaller, int a_iLine) {
  // The name (a pattern when deleting) is one file of the lists folder.
  if (!OsFileIsSafeComponent(a_szName)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsDeviceList::UpdateFile: bad name...<%s>", a_szName ? a_szName : "");
    return;
  }
  bool pnplist = strstr(a_szName, kPnpList) != nullptr;
  ChecksumSlot* slot = FindSlot(a_szName);

  char path[512];
  if (!ListFilePath(a_szName, path, sizeof path)) return;

  if (!a_poslist) {
    DeleteListFile(a_szName, path, pnplist, a_poslistStatic);
    return;
  }
  if (!s_blOsDeviceListUpdateFileArmed) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsDeviceList::UpdateFile: disarmed...<%s>", a_szName);
    return;
  }

  std::unique_lock<std::mutex> writing;
  if (slot) writing = std::unique_lock<std::mutex>(slot->mutexWrite);
  std::string text;
  OsDeviceListSink sink;
  sink.pText = &text;
  OsDeviceListWrite(&sink, a_poslist, false, a_posusbfindFilter, a_posusbfindFilter, a_blSkipFirstFolder, false,
                    a_posdnsresolver, a_blStoredAddress, true);
  unsigned short checksum = COsMem::ChecksumInternet(text.data(), (int)text.size());
  if (slot && Unchanged(slot, text, checksum) && COsFile::Exists(path)) return;

  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsDeviceList::UpdateFile: %s %s %d %s", a_szName, a_szCaller ? a_szCaller : "",
           a_iLine, text.c_str());
  // Only the service writes its lists: each is replaced whole, so that no
  // reader, with the lock or without, finds it emptied or cut short.
  EOSSTS sts = OsFileReplaceLocked(path, text.data(), text.size(), kLockTimeoutMs);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsFileWriteFile failed...<%s> %d", path, (int)sts);
    return;
  }
  // Remembered only once written, so a failed write is tried again.
  if (slot) Remember(slot, text, checksum);
  if (pnplist) WriteUserPnpList(a_szName, text);
}

EOSSTS COsDeviceList::EmptyFile(const char* a_szName, int a_iLockMs) {
  if (!OsFileIsSafeComponent(a_szName)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsDeviceList::EmptyFile: bad name...<%s>", a_szName ? a_szName : "");
    return OS_STS_BAD_ARGUMENT;
  }
  ChecksumSlot* slot = FindSlot(a_szName);
  char path[512];
  if (!ListFilePath(a_szName, path, sizeof path)) return OS_STS_BAD_ARGUMENT;
  std::unique_lock<std::mutex> writing;
  if (slot) writing = std::unique_lock<std::mutex>(slot->mutexWrite);
  EOSSTS sts = OsFileReplaceLocked(path, "", 0, a_iLockMs);
  // Remembered as empty even when the write failed: no list text is empty,
  // so the next write of one writes the file, whatever it holds now.
  if (slot) Remember(slot, std::string(), COsMem::ChecksumInternet("", 0));
  return sts;
}

EOSSTS COsDeviceList::Load(bool a_blAll, const char* a_szText) {
  LinkRemoveAll();
  if (a_szText) {
    if (LoadHelper(nullptr, a_szText)) return OS_STS_SUCCESS;
    OSLOG(OS_LOG_ERROR, "Load failed...");
    return OS_STS_FAIL;
  }
  const char* system = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY);
  if (a_blAll) {
    ForEachFolder(system, IsHidden, [this](OsFileInfo* a_pmodel) {
      char library[512];
      COsString::SStrCpy(library, sizeof library, a_pmodel->szAbsolutePath);
      COsFile::PathAppend(library, sizeof library, "lib");
      COsFile::PathAppend(library, sizeof library, "device");
      COsFile::PathAppendDll(library, sizeof library);
      if (COsFile::Exists(library) && !LoadHelper(library, nullptr)) OSLOG(OS_LOG_ERROR, "Load failed...<%s>", library);
    });
    return OS_STS_SUCCESS;
  }
  char library[512];
  COsFile::PathSet(library, sizeof library, system);
  COsFile::PathAppend(library, sizeof library, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
  COsFile::PathAppend(library, sizeof library, "lib");
  COsFile::PathAppend(library, sizeof library, "device");
  COsFile::PathAppendDll(library, sizeof library);
  if (LoadHelper(library, nullptr)) return OS_STS_SUCCESS;
  OSLOG(OS_LOG_ERROR, "Load failed...");
  return OS_STS_FAIL;
}

bool COsDeviceList::LoadHelper(const char* a_szLibrary, const char* a_szText) {
  char* owned = nullptr;
  if (a_szText) {
    if (!strstr(a_szText, "<vsscannerservice>true</vsscannerservice>")) {
      OSLOGDBG(OS_LOG_INFO, "usbpnp>>> skipping DEVICECONFIG for...<%s>", "(passed in)");
      return true;
    }
  } else {
    if (!IsVsScannerServiceSupported(a_szLibrary, &owned, nullptr, nullptr)) {
      OSLOGDBG(OS_LOG_INFO, "usbpnp>>> skipping DEVICECONFIG for...<%s>", a_szLibrary ? a_szLibrary : "");
      OsMemFree(owned);
      return true;
    }
    a_szText = owned ? owned : "";
  }
  // A library's configuration holds its devices without the document
  // element the reader starts from.
  std::string document;
  if (!strstr(a_szText, "<devicelist>")) {
    document = std::string("<devicelist>") + a_szText + "</devicelist>";
    a_szText = document.c_str();
  }
  bool result = false;
  COsXml* xml = new (std::nothrow) COsXml();
  if (!xml) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
  } else {
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)xml, (int)sizeof *xml, "COsXml");
    if (xml->DispatchAddObject("this", "COsDeviceList", this) != OS_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "usbpnp>>> DispatchAddObject failed...");
    else if (xml->DispatchLoad(s_szDeviceListTemplate) != OS_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "usbpnp>>> DispatchLoad failed...<%s>", a_szText);
    else if (xml->DocumentLoadAndDispatch(a_szText, nullptr) != OS_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "usbpnp>>> DocumentLoadAndDispatch failed...<%s>", a_szText);
    else
      result = true;
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)xml);
    delete xml;
  }
  OsMemFree(owned);
  return result;
}

bool COsDeviceList::IsVsScannerServiceSupported(const char* a_szLibrary, char** a_pszConfig, bool* a_pblNetwork,
                                                bool* a_pblFamily) {
  if (a_pszConfig) *a_pszConfig = nullptr;
  if (a_pblNetwork) *a_pblNetwork = false;
  if (a_pblFamily) *a_pblFamily = false;
  const char* library = a_szLibrary ? a_szLibrary : "";
  char* text = COsUsb::DeviceConfig(a_szLibrary);
  if (!text) {
    OSLOG(OS_LOG_ERROR, "OsUsbDeviceConfig failed...<%s>", library);
    return false;
  }
  if (text[0] && !COsXml::GetContent(text, "<devdevicelist>", "</devdevicelist>", text, 0, true)) text[0] = 0;
  bool supported = strstr(text, "<vsscannerservice>true</vsscannerservice>") != nullptr;
  if (supported) {
    bool network = strstr(text, "<ether>") || strstr(text, "<wifi>") || strstr(text, "<static>");
    if (a_pblNetwork) *a_pblNetwork = network;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> Device DLL is network capable...<%s> <%s>", network ? "true" : "false", library);
    if (a_pblFamily) *a_pblFamily = !strstr(library, "vsq_ovikwn");
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> Device DLL uses vsscannerservice...<%s>", library);
  } else {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> Device DLL doesn't use vsscannerservice...<%s>", library);
  }
  if (a_pszConfig)
    *a_pszConfig = text;
  else
    OsMemFree(text);
  return supported;
}
