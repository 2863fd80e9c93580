// Which module this code lives in, the per-user folder, the TWAIN
// data-source manager, and the answers that are fixed on this platform.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_coscfgimpl.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

void MagicLocalCfgFunction_NotUnique() {}
void (*const g_oscfglocatorfunction)() = MagicLocalCfgFunction_NotUnique;
void* g_OsCfgHinstance = nullptr;
const char* const g_szApplicationPath = "OSCFG_APPLICATION_PATH";

namespace {

bool s_blLibrary = true;
std::once_flag s_onceHmodule;

// The loader's entry of the main program: the head of the list of modules.
struct link_map* MainProgramEntry() {
  void* self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (!self) return nullptr;
  struct link_map* entry = nullptr;
  if (dlinfo(self, RTLD_DI_LINKMAP, &entry) != 0) entry = nullptr;
  dlclose(self);
  return entry;
}

// The first loaded module after the main program whose path the test accepts.
template <class Match>
struct link_map* FindLoadedModule(Match a_match) {
  struct link_map* head = MainProgramEntry();
  for (struct link_map* entry = head ? head->l_next : nullptr; entry; entry = entry->l_next)
    if (entry->l_name && a_match(entry->l_name)) return entry;
  return nullptr;
}

// The absolute path of the file mapped at an address, from /proc/self/maps.
bool MappedFileOf(const void* a_pvAddress, std::string* a_ppath) {
  FILE* maps = fopen("/proc/self/maps", "re");
  if (!maps) return false;
  const uintptr_t address = reinterpret_cast<uintptr_t>(a_pvAddress);
  char line[4096 + 256];  // a whole line: the path may be as long as the system allows
  bool found = false;
  while (!found && fgets(line, sizeof line, maps)) {
    if (!strchr(line, '\n')) {
      for (int c = fgetc(maps); c != EOF && c != '\n'; c = fgetc(maps)) {
      }
      continue;
    }
    unsigned long long start = 0, end = 0;
    int pathAt = 0;
    if (sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 || !pathAt) continue;
    if (address < start || address >= end || line[pathAt] != '/') continue;
    line[strcspn(line, "\n")] = 0;
    *a_ppath = line + pathAt;
    found = true;
  }
  fclose(maps);
  return found;
}

}  // namespace

// The loader may report a library by the name it was asked for; the list of
// loaded modules has the path it was found at.
void COsCfg::GetModuleName(const void* a_pvAddress, char* a_szBuffer, unsigned long a_u32Size, bool a_blLog) {
  if (!a_szBuffer || !a_u32Size) return;
  a_szBuffer[0] = 0;
  Dl_info info;
  if (!a_pvAddress || !dladdr(a_pvAddress, &info) || !info.dli_fname) {
    if (a_blLog) OSLOG(OS_LOG_PROGRAM, "dladdr failed...");
    return;
  }
  OsCfgCopyCut(a_szBuffer, a_u32Size, info.dli_fname);
  std::string search = info.dli_fname[0] == '/' ? info.dli_fname : "/" + std::string(info.dli_fname) + ".";
  struct link_map* entry =
      FindLoadedModule([&search](const char* a_szPath) { return strstr(a_szPath, search.c_str()) != nullptr; });
  if (entry) OsCfgCopyCut(a_szBuffer, a_u32Size, entry->l_name);
  // A module loaded by a relative name ("./libdrv.so") is known by that
  // name; the kernel's map of the process has the absolute path.
  std::string mapped;
  if (a_szBuffer[0] != '/' && MappedFileOf(a_pvAddress, &mapped)) OsCfgCopyCut(a_szBuffer, a_u32Size, mapped.c_str());
}

void* COsCfg::GetHmodule() {
  std::call_once(s_onceHmodule, [] {
    s_blLibrary = true;
    if (g_OsCfgHinstance == (const void*)g_szApplicationPath) {
      g_OsCfgHinstance = nullptr;
      s_blLibrary = false;
      return;
    }
    Dl_info info;
    if (!dladdr(reinterpret_cast<const void*>(g_oscfglocatorfunction), &info) || !info.dli_fname) {
      COsLog::Assert();
      g_OsCfgHinstance = nullptr;
      return;
    }
    std::string name = info.dli_fname;
    struct link_map* entry = FindLoadedModule([&name](const char* a_szPath) { return name == a_szPath; });
    // A handle that dlsym can search: a library a program was linked with
    // (rather than one it loaded) has no search list of its own until it
    // is opened once by name.
    g_OsCfgHinstance = entry ? dlopen(entry->l_name, RTLD_NOW | RTLD_NOLOAD) : nullptr;
  });
  return g_OsCfgHinstance;
}

bool COsCfg::IsLibrary() {
  GetHmodule();
  return s_blLibrary;
}

bool COsCfg::GetUsersFolder(const char* a_szUser, char* a_szFolder, unsigned long a_u32Size) {
  if (!a_szFolder || !a_u32Size) return false;
  a_szFolder[0] = 0;
  if (a_szUser && a_szUser[0]) {
    // The desktop's grandparent is the folder that holds every user's home.
    OsCfgCopyCut(a_szFolder, a_u32Size, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_DESKTOPDIRECTORY));
    oscfgfiles::CutLastComponent(a_szFolder);
    oscfgfiles::CutLastComponent(a_szFolder);
    COsFile::PathAppend(a_szFolder, a_u32Size, a_szUser);
  } else {
    GetEnv("HOME", nullptr, a_u32Size, a_szFolder);
  }
  const char* company = OsCfgText(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAMESHORT);
  if (!company[0] || strcasecmp(company, "velmora") == 0) company = "velmora";
  COsFile::PathAppend(a_szFolder, a_u32Size, ".");
  COsString::SStrCat(a_szFolder, a_u32Size, company);
  return COsFile::Exists(a_szFolder);
}

bool COsCfg::GetTwainDsm(char* a_szPath, unsigned long a_u32Size, bool) {
  if (!a_szPath || !a_u32Size) return false;
  a_szPath[0] = 0;
  if (GetEnv("VSQ_ALTERNATEDSM", nullptr, a_u32Size, a_szPath) == OS_STS_SUCCESS && a_szPath[0] &&
      COsFile::Exists(a_szPath))
    return true;
  a_szPath[0] = 0;
  OsCfgCopyCut(a_szPath, a_u32Size, "/usr/local/lib/libtwaindsm.so");
  return COsFile::Exists(a_szPath);
}

// No WIA bridge, server edition, debugger report or registry here.
bool COsCfg::IsWia() { return false; }
bool COsCfg::PcIsServerSystem() { return false; }
bool COsCfg::UseUsersFolder(bool) { return false; }
bool COsCfg::IsDebugging() { return false; }
bool COsCfg::IsDebuggingLive() { return false; }
EOSSTS COsCfg::WriteRegistry(const char*, const char*) { return OS_STS_SUCCESS; }
void* COsCfg::GetSecurityAttributesFile() { return nullptr; }
void* COsCfg::GetSecurityAttributesEvent() { return nullptr; }
void* COsCfg::GetSecurityAttributesMutex() { return nullptr; }
void COsCfg::CreateSecurityAttributes(const char*) {}
void COsCfg::DestroySecurityAttributes() {}
