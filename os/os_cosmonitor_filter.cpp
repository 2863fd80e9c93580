// The filter files of the scanner-service folder: the service's start-up
// load of every model's filter, and adding, removing and reading filters.
#include <cstring>
#include <new>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_services.h"

namespace {

// Used to build the search pattern, to check each name found, and to name the current model's file
// in FilterGet, so the three cannot drift apart.
const char kFilterSuffix[] = ".filter";
const char kReportFormat[] = "\t<reportstatus>\n\t\t<status>%s</status>\n\t</reportstatus>\n";

// Overwrites whatever the buffer held, which FilterLoad relies on when it replaces "success" with
// a later status. A null buffer or a size of 0 means the caller wants no reply.
void Reply(char* a_szReply, unsigned long a_u32Size, const char* a_szStatus) {
  if (a_szReply && a_u32Size) COsString::SStrPrintf(a_szReply, a_u32Size, kReportFormat, a_szStatus);
}

bool EndsWith(const char* a_szText, const char* a_szEnd) {
  size_t length = strlen(a_szText), end = strlen(a_szEnd);
  // The length test comes first so that the pointer cannot land before the start of the text. For
  // "vs.filter" (9) and ".filter" (7) the comparison starts at offset 2.
  return length >= end && !strcmp(a_szText + length - end, a_szEnd);
}

// Whether a model's device library is current: it loads and has the
// export "DeviceEvent".  The library is released again.
bool LibraryIsCurrent(COsFile* a_posfile, const char* a_szLibrary) {
  if (a_posfile->SharedLibraryLoad(a_szLibrary, OS_FILEOPEN_CREATE, nullptr, 0) != OS_STS_SUCCESS) return false;
  bool current = a_posfile->SharedLibraryGetProc("DeviceEvent", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE) != nullptr;
  // The same COsFile is used for one library after another, so each must be released before the
  // next is loaded. A failed load returns earlier, with nothing to release.
  a_posfile->SharedLibraryFree();
  return current;
}

// Whether any installed model's current library uses the scanner service.
bool AnyModelUsesService(COsFile* a_posfile) {
  // Answers FilterLoad's question when no filter was loaded: is there a model that could use the
  // service at all? It looks through the system directory and stops at the first library that says
  // yes. A failed path join or allocation counts as no.
  char pattern[512];
  if (!OsFilePathJoin(pattern, sizeof pattern, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY), "*"))
    return false;
  OsFileInfo* info = new (std::nothrow) OsFileInfo();
  if (!info) return false;
  bool found = false;
  for (EOSSTS sts = COsFile::FindFirst(pattern, info); sts == OS_STS_SUCCESS && !found;
       sts = COsFile::FindNext(info)) {
    // Model entries are those without a dot; the test also drops the "." and ".." entries of a
    // directory and files with an extension.
    if (strchr(info->szName, '.')) continue;
    char library[512];
    OsUsbModelLibrary(library, sizeof library, info->szName);
    if (!LibraryIsCurrent(a_posfile, library)) continue;
    found = COsDeviceList::IsVsScannerServiceSupported(library, nullptr, nullptr, nullptr);
    if (!found) OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterLoad: Device DLL doesn't use vsscannerservice...<%s>",
                         library);
  }
  COsFile::FindClose(info);
  delete info;
  return found;
}

}  // namespace

bool OsMonitorIsPlainName(const char* a_szName) {
  // Wildcards are refused besides unsuitable path parts, because these names end up in patterns:
  // DeleteStaleFilter deletes by one, and a "*" in a model name would widen it to other models'
  // files.
  return OsFileIsSafeComponent(a_szName) && !strpbrk(a_szName, "*?[");
}

// Filter files are replaced through this one function, by the handshake in FilterSet among others.
// The lock timeout is in milliseconds. The text is measured with strlen, so no terminator is
// written.
EOSSTS OsMonitorWriteFilter(const char* a_szPath, const char* a_szText, int a_iLockTimeoutMs) {
  if (!a_szPath || !a_szText) return OS_STS_FAIL;
  return OsFileReplaceLocked(a_szPath, a_szText, strlen(a_szText), a_iLockTimeoutMs);
}

const char* COsMonitor::FiltersFolder() const { return m_szFilters; }

// An index outside the table gives an empty string rather than null, the same value that marks a
// free slot, so a caller can walk upwards until it meets an empty name.
const char* COsMonitor::Folder(int a_iIndex) const {
  if (a_iIndex < 0 || a_iIndex >= kFolderTableSize) return "";
  return m_aszFolders[a_iIndex];
}

// Returns true when at least one filter file was loaded, or when none was but an installed model
// could use the service. The reply tells these apart: "success", "notconfigured", or "uninstall"
// with a false result. With a_blSkip no file is read and the answer rests on the installed models
// alone.
bool COsMonitor::FilterLoad(bool a_blSkip, char* a_szReply, unsigned long a_u32Size) {
  OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterLoad: enter...");
  COsFile* library = new (std::nothrow) COsFile();
  if (!library) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitor::FilterLoad: exit OsMemNew failed...");
    return false;
  }
  // Loading starts from an empty list, since FilterAdd appends and a second load would otherwise
  // add the same filters again.
  m_poslistFilter->LinkRemoveAll();
  COsDeviceList::UpdateFile("*.pnp.list", nullptr, nullptr, nullptr, nullptr, false, false, __FUNCTION__, __LINE__);
  char pattern[512];
  std::string match = std::string("*") + kFilterSuffix;
  OsFilePathJoin(pattern, sizeof pattern, m_szFilters, match.c_str());
  OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterLoad: path=%s", pattern);
  bool loaded = false;
  if (!a_blSkip) {
    OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterLoad: begin scanning for stale filter data...");
    OsFileInfo* info = new (std::nothrow) OsFileInfo();
    // A failed allocation is turned into a failing status, so the loop body never sees a null info
    // and the code after the loop still runs.
    for (EOSSTS sts = info ? COsFile::FindFirst(pattern, info) : OS_STS_FAIL; sts == OS_STS_SUCCESS;
         sts = COsFile::FindNext(info)) {
      if (info->eosfiletype == OS_FILETYPE_DIRECTORY || !EndsWith(info->szName, kFilterSuffix)) continue;
      OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterLoad: file=%s", info->szName);
      // The flag is only ever raised, so one good file is enough and a later file that is skipped
      // does not undo it.
      if (LoadFilterFile(info->szName, info->szAbsolutePath, library)) loaded = true;
    }
    if (info) COsFile::FindClose(info);
    delete info;
    OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterLoad: done scanning for stale filter data...");
  }
  Reply(a_szReply, a_u32Size, "success");
  bool result = loaded;
  if (!loaded) {
    result = AnyModelUsesService(library);
    // Replaces the "success" written just above, which stands only when a filter was loaded.
    Reply(a_szReply, a_u32Size, result ? "notconfigured" : "uninstall");
  }
  if (a_szReply && a_u32Size) OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterLoad: <%s>", a_szReply);
  OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterLoad: exit...");
  delete library;
  return result;
}

// True when the file's filter was added.
bool COsMonitor::LoadFilterFile(const char* a_szName, const char* a_szPath, COsFile* a_posfileLibrary) {
  std::string name = a_szName;
  // The model is the part before the first dot: "abc.filter" gives "abc", and so does
  // "abc.old.filter". Both the model and the whole name are checked, since each becomes part of a
  // path or pattern further on.
  std::string model = name.substr(0, name.find('.'));
  if (!OsMonitorIsPlainName(model.c_str()) || !OsMonitorIsPlainName(name.c_str())) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitor::FilterLoad: not a model name, skipped...<%s>", a_szName);
    return false;
  }
  // A model switched off by ForceProbe keeps its filter file; it is passed over for this load. The
  // two library tests below delete the file instead.
  if (GetForceProbe(model.c_str()) == 0) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice is ignoring this scanner: ForceProbe=0 in <%s>",
             model.c_str());
    return false;
  }
  char library[512];
  OsUsbModelLibrary(library, sizeof library, model.c_str());
  if (!COsDeviceList::IsVsScannerServiceSupported(library, nullptr, nullptr, nullptr)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitor::FilterLoad: Open failed...<%s>", library);
    DeleteStaleFilter(a_szName, a_szPath);
    return false;
  }
  OsServicesSetArguments(nullptr, model.c_str(), nullptr, nullptr, nullptr, false, false);
  if (!LibraryIsCurrent(a_posfileLibrary, library)) {
    DeleteStaleFilter(a_szName, a_szPath);
    return false;
  }
  // Emptied through the list writer: it remembers the text it last wrote
  // there, and a monitor built again in this process must write that text
  // again for a scanner that is still present.
  COsDeviceList::EmptyFile((model + ".pnp.list").c_str(), 1000);
  char* text = nullptr;
  if (COsFile::ReadFile(a_szPath, &text, false, 0, nullptr, 10000) != OS_STS_SUCCESS || !text) {
    // ReadFile allocates the text, so it is freed on both ways out, here and after FilterAdd has
    // parsed it.
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitor::FilterLoad: OsFileReadFile failed: <%s>", a_szPath);
    OsMemFree(text);
    return false;
  }
  OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterLoad: filter added: <%s> <%s>", a_szPath, text);
  FilterAdd(text);
  OsMemFree(text);
  return true;
}

// Deletes every file of the filters folder whose name is the stale file's
// name up to its last '.' followed by anything.
void COsMonitor::DeleteStaleFilter(const char* a_szName, const char* a_szPath) {
  OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitor::FilterLoad: Removing a stale filter (and related files)...<%s>",
        a_szPath);
  // The stem runs to the last dot, unlike the model name in LoadFilterFile: "abc.filter" becomes
  // "abc.*" and takes the model's other files with it, while "abc.old.filter" becomes "abc.old.*"
  // and leaves "abc.filter" alone.
  std::string stem = a_szName;
  stem = stem.substr(0, stem.rfind('.')) + ".*";
  char pattern[512];
  if (OsFilePathJoin(pattern, sizeof pattern, m_szFilters, stem.c_str()))
    COsFile::Delete(pattern, OS_FILETYPE_FILE, 0, true);
}

// Parses the text into a temporary list and adds its records to the filter list one by one, noting
// each record's folder for UpdatePnpListFiles. Text that does not parse changes nothing. If an
// insertion fails, the records added before it stay, and the remembered last filter is kept.
bool COsMonitor::FilterAdd(const char* a_szFilter) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> FilterAdd: <%s>", a_szFilter ? a_szFilter : "");
  COsDeviceList* parsed = new (std::nothrow) COsDeviceList();
  if (!parsed || !a_szFilter || parsed->Load(false, a_szFilter) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...<%s>", a_szFilter ? a_szFilter : "");
    delete parsed;
    return false;
  }
  bool added = true;
  OsUsbFind* record = parsed->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record && added; record = parsed->LinkGetNext(record)) {
    added = m_poslistFilter->LinkCreate(record);
    if (!added)
      OSLOG(OS_LOG_ERROR, "usbpnp>>> LinkCreate failed...<%s>", a_szFilter);
    else
      RecordFolder(record->szFolder);
  }
  parsed->LinkUnlock();
  delete parsed;
  if (!added) return false;
  // The old text is freed before the new one is copied, so a_szFilter must not point at
  // m_szLastFilter. A failed copy leaves it null but does not turn the result to false, as the
  // records are already in.
  OsMemFree(m_szLastFilter);
  m_szLastFilter = COsString::StrDup(a_szFilter, __FILE__, __LINE__);
  if (!m_szLastFilter) OSLOG(OS_LOG_ERROR, "OsStrDup failed...");
  return true;
}

void COsMonitor::RecordFolder(const char* a_szFolder) {
  // Keeps one slot per folder, filled without gaps. Adding "a", "b", "a" uses two slots, because
  // the third call meets "a" before a free slot. A full table leaves the name out, and
  // UpdatePnpListFiles will then not write that model's file.
  for (char* slot : m_aszFolders) {
    if (!slot[0]) {
      COsString::SStrPrintf(slot, sizeof m_aszFolders[0], "%s", a_szFolder);
      return;
    }
    if (!strcmp(slot, a_szFolder)) return;
  }
}

// Null clears the whole list; otherwise the records parsed from the text are removed. The folder
// table is left alone in both cases, so the models' list files are still rewritten after their
// filters are gone.
void COsMonitor::FilterRemove(const char* a_szFilter) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> FilterRemove: <%s>", a_szFilter ? a_szFilter : "*whole list*");
  if (!a_szFilter) {
    m_poslistFilter->LinkRemoveAll();
    return;
  }
  COsDeviceList* parsed = new (std::nothrow) COsDeviceList();
  if (!parsed || parsed->Load(false, a_szFilter) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
    delete parsed;
    return;
  }
  OsUsbFind* record = parsed->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record; record = parsed->LinkGetNext(record)) m_poslistFilter->LinkRemove(record, true);
  parsed->LinkUnlock();
  delete parsed;
}

const char* COsMonitor::FilterGet() {
  // The result points into a member buffer that the next call overwrites. It is cleared at the
  // start and again after a failure, so a partly read file is not returned and callers get an
  // empty string, never null.
  m_szFilterText[0] = 0;
  std::string name = std::string(OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL)) + kFilterSuffix;
  char path[512];
  // With a size, the read goes into the buffer given in place of the
  // result pointer.
  char** buffer = reinterpret_cast<char**>(m_szFilterText);
  if (!OsMonitorIsPlainName(name.c_str()) || !OsFilePathJoin(path, sizeof path, m_szFilters, name.c_str()) ||
      COsFile::ReadFile(path, buffer, true, sizeof m_szFilterText, nullptr, 10000) != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> OsFileReadFile failed (this is okay if installing or configuring)...");
    m_szFilterText[0] = 0;
  }
  return m_szFilterText;
}
