// Shared libraries loaded by name and their symbols, also the library's own
// XML handlers by their mangled names.  A library named without a folder is
// taken from the folder of the module that holds this code, never from the
// working directory.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosstring.h"

namespace {

// The folder of the module (shared library or program) this code is linked
// into, found through the address of this very function.
bool OwnFolder(char* a_szFolder, unsigned long a_u32Size) {
  Dl_info info = {};
  char path[PATH_MAX] = "";
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) && info.dli_fname && info.dli_fname[0] == '/') {
    if (!realpath(info.dli_fname, path)) return false;
  } else {
    // The main program is reported by the name it was started with, which
    // may be relative to a working directory that has changed since.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
  }
  char* slash = strrchr(path, '/');
  if (!slash) return false;
  if (slash == path) slash[1] = 0;
  else *slash = 0;
  size_t len = strlen(path);
  if (len + 1 > a_u32Size) return false;
  memcpy(a_szFolder, path, len + 1);
  return true;
}

// The path the loader is given: absolute names as they are, any other name
// below this module's folder; ".so" added unless the name already carries
// ".so" or ".ds".
bool LibraryPath(const char* a_szLibrary, char* a_szPath, unsigned long a_u32Size) {
  a_szPath[0] = 0;
  if (a_szLibrary[0] != '/') {
    if (!OwnFolder(a_szPath, a_u32Size)) {
      FILELOG(OS_LOG_ERROR, "the library's own folder is unknown...<%s>", a_szLibrary);
      return false;
    }
    if (strcmp(a_szPath, "/") != 0 && COsString::SStrCatf(a_szPath, a_u32Size, "/") < 0) return false;
  }
  if (COsString::SStrCatf(a_szPath, a_u32Size, "%s", a_szLibrary) < 0) return false;
  // The extension is looked for in the file's own name: a folder such as
  // "drvtest.dsPxbq" on the way does not give the library one.
  const char* slash = strrchr(a_szLibrary, '/');
  const char* name = slash ? slash + 1 : a_szLibrary;
  if (!strstr(name, ".so") && !strstr(name, ".ds") && COsString::SStrCatf(a_szPath, a_u32Size, ".so") < 0)
    return false;
  return true;
}

// Loads with the loader, turning an exception thrown while the library
// initialises into a failure.
void* LoadGuarded(const char* a_szPath, int a_iFlags) {
  try {
    return dlopen(a_szPath, a_iFlags);
  } catch (const std::exception& e) {
    FILELOG(OS_LOG_ERROR, "dlopen threw an exception...%s", e.what());
  } catch (...) {
    FILELOG(OS_LOG_ERROR, "dlopen threw an exception...%s", "unknown");
  }
  return nullptr;
}

// Builds the mangled name of a static member "rest" of class "class" (in an
// optional namespace), taking one pointer to a record of the given kind.
void* LookUpMangled(void* a_pvHandle, const char* a_szProcedure, EOSFILEMANGLE a_eosfilemangle) {
  const char* separator = strstr(a_szProcedure, "::");
  const char* space = separator ? a_szProcedure : nullptr;
  int spaceLength = separator ? (int)(separator - a_szProcedure) : 0;
  const char* rest = separator ? separator + 2 : a_szProcedure;
  const char* underscore = strchr(rest, '_');
  if (!underscore) {
    FILELOG(OS_LOG_PROGRAM, "Badly constructed szProcedure...<%s>", a_szProcedure);
    return nullptr;
  }
  int classLength = (int)(underscore - rest);
  int restLength = (int)strlen(rest);
  char symbol[OS_PATH_SIZE];
  const char* record = a_eosfilemangle == OS_FILE_MANGLE_OSXMLCALLBACK ? "13OsXmlCallback" : "11SimCallback";
  if (a_eosfilemangle == OS_FILE_MANGLE_SIMCALLBACK && !strcmp(underscore, "_Create")) {
    COsString::SStrCpy(symbol, sizeof symbol, "_Z18CSimTolvane_CreateP11SimCallback");
  } else if (a_eosfilemangle == OS_FILE_MANGLE_SIMCALLBACK && !strcmp(underscore, "_Destroy")) {
    COsString::SStrCpy(symbol, sizeof symbol, "_Z19CSimTolvane_DestroyP11SimCallback");
  } else if (space) {
    if (COsString::SStrPrintf(symbol, sizeof symbol, "_ZN%d%.*s%d%.*s%d%sEP%s", spaceLength, spaceLength, space,
                              classLength, classLength, rest, restLength, rest, record) < 0)
      return nullptr;
  } else if (COsString::SStrPrintf(symbol, sizeof symbol, "_ZN%d%.*s%d%sEP%s", classLength, classLength, rest,
                                   restLength, rest, record) < 0) {
    return nullptr;
  }
  void* address = dlsym(a_pvHandle, symbol);
  if (!address) FILELOG(OS_LOG_PROGRAM, "dlsym failed...<%s>", symbol);
  return address;
}

EOSSTS KeepLibrary(OsFileState* a_pstate, void* a_pvHandle, const char* a_szPath) {
  FILELOGDBG(OS_LOG_INFO, "dlopen succeeded...<%s>", a_szPath);
  FILELOGDBG(OS_LOG_INFO, "SharedLibrary: load %p <%s>", a_pvHandle, a_szPath);
  a_pstate->pvLibrary = a_pvHandle;
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS COsFile::SharedLibraryLoad(const char* a_szLibrary, EOSFILEOPEN a_eosfileopen, const char* a_szAlternate,
                                  unsigned int a_u32Flags) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return OS_STS_FAIL;
  }
  OsFileState* st = m_posfileimpl->m_pstate;
  if (g_poslog && g_poslog->GetDebugLevel()) {
    FILELOG(OS_LOG_INFO, "SharedLibraryLoad(%s,%d,%s,0x%x)", a_szLibrary ? a_szLibrary : "", (int)a_eosfileopen,
            a_szAlternate ? a_szAlternate : "", a_u32Flags);
  }
  if (g_poslog) g_poslog->LogMemoryUsage();
  if (a_szAlternate && a_szAlternate[0] != '+') {
    FILELOG(OS_LOG_PROGRAM, "Alternate library must started with + sign");
    return OS_STS_FAIL;
  }
  if (!a_szLibrary) {
    FILELOG(OS_LOG_PROGRAM, "a_szLibrary is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (a_eosfileopen != OS_FILEOPEN_CREATE && a_eosfileopen != OS_FILEOPEN_EXISTING) {
    FILELOG(OS_LOG_ERROR, "Unrecognized a_eosfileopen...%d", (int)a_eosfileopen);
    return OS_STS_BAD_ARGUMENT;
  }
  char path[OS_PATH_SIZE];
  bool built = LibraryPath(a_szLibrary, path, sizeof path);

  char alternate[OS_PATH_SIZE] = "";
  if (a_szAlternate) {
    COsString::SStrCpy(alternate, sizeof alternate, a_szLibrary);
    COsString::SStrCat(alternate, sizeof alternate, a_szAlternate + 1);
  }

  if (a_eosfileopen == OS_FILEOPEN_CREATE) {
    char folder[OS_PATH_SIZE] = "";
    char oldSearch[1025] = "";
    if (a_u32Flags & OS_SHAREFLAG_ALTSEARCH) {
      COsString::SStrCpy(folder, sizeof folder, path);
      unsigned long folderLength = 0;
      PathSplit(folder, &folderLength, nullptr);
      folder[folderLength] = 0;
      if (COsCfg::GetEnv("LD_LIBRARY_PATH", "", sizeof oldSearch, oldSearch) != OS_STS_SUCCESS) oldSearch[0] = 0;
    }
    void* handle = nullptr;
    if (built) {
      // A library built on this platform layer finds the published
      // arguments when it starts its own services.
      COsCfg::OsCfgServicesArgumentsSetAndLock(true);
      FILELOGDBG(OS_LOG_INFO, "dlopen(%s) - new", path);
      handle = LoadGuarded(path, RTLD_LAZY);
      COsCfg::OsCfgServicesArgumentsSetAndLock(false);
    }
    if (handle) return KeepLibrary(st, handle, path);
    st->pvLibrary = nullptr;
    if (!a_szAlternate) {
      const char* why = dlerror();
      FILELOGDBG(OS_LOG_INFO, "dlopen failed...<%s>", path);
      FILELOGDBG(OS_LOG_INFO, "<%s>", why ? why : "");
      errno = 0;
      return OS_STS_FAIL;
    }
    bool search = (a_u32Flags & OS_SHAREFLAG_ALTSEARCH) && folder[0];
    if (search) COsCfg::SetEnv("LD_LIBRARY_PATH", folder);
    EOSSTS sts = SharedLibraryLoad(alternate, OS_FILEOPEN_CREATE, nullptr, 0);
    if (search) COsCfg::SetEnv("LD_LIBRARY_PATH", oldSearch[0] ? oldSearch : nullptr);
    return sts;
  }

  FILELOGDBG(OS_LOG_INFO, "dlopen(%s) - existing", path);
  void* handle = built ? LoadGuarded(path, RTLD_LAZY | RTLD_NOLOAD) : nullptr;
  if (handle) return KeepLibrary(st, handle, path);
  st->pvLibrary = nullptr;
  if (a_szAlternate) return SharedLibraryLoad(alternate, OS_FILEOPEN_EXISTING, nullptr, 0);
  errno = 0;
  return OS_STS_FAIL;
}

void* COsFile::SharedLibraryGetProc(const char* a_szProcedure, void* a_pvHandle, EOSFILEMANGLE a_eosfilemangle) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return nullptr;
  }
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_szProcedure) {
    FILELOG(OS_LOG_ERROR, "a_szProcedure is NULL...");
    return nullptr;
  }
  void* handle = a_pvHandle;
  if (a_pvHandle == OS_FILE_THIS_LIBRARY) {
    if (!st->pvLibrary) {
      FILELOG(OS_LOG_ERROR, "Must open a library first...");
      return nullptr;
    }
    handle = st->pvLibrary;
  }
  char name[OS_PATH_SIZE] = "";
  COsString::SMbsCpy(name, sizeof name, a_szProcedure);
  switch (a_eosfilemangle) {
    case OS_FILE_MANGLE_NONE: return dlsym(handle, name);
    case OS_FILE_MANGLE_OSXMLCALLBACK:
    case OS_FILE_MANGLE_SIMCALLBACK: return LookUpMangled(handle, name, a_eosfilemangle);
    default:
      FILELOG(OS_LOG_PROGRAM, "Unrecognized %d...", (int)a_eosfilemangle);
      return nullptr;
  }
}

void COsFile::SharedLibraryFree() {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return;
  }
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!st->pvLibrary) return;
  FILELOGDBG(OS_LOG_INFO, "SharedLibrary: free %p", st->pvLibrary);
  dlclose(st->pvLibrary);
  st->pvLibrary = nullptr;
}

bool COsFile::SharedLibraryInUse() {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return false;
  }
  return m_posfileimpl->m_pstate->pvLibrary != nullptr;
}

bool COsFile::SharedLibraryExists(const char* a_szFilename) {
  if (!a_szFilename) {
    FILELOG(OS_LOG_PROGRAM, "a_szFilename is null...");
    return false;
  }
  if (!a_szFilename[0]) {
    FILELOG(OS_LOG_PROGRAM, "a_szFilename is empty...");
    return false;
  }
  if (strstr(a_szFilename, ".so")) FILELOG(OS_LOG_PROGRAM, "badly formed name (don't include the extension!)...");
  char path[OS_PATH_SIZE];
  PathSet(path, sizeof path, a_szFilename);
  COsString::SStrCat(path, sizeof path, ".so");
  return Exists(path);
}
