// Version texts: the VERSION resource of a file, and for files without one
// the version of a .NET assembly as the system's tools report it.
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosresource.h"
#include "os/os_cosresourceimpl.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"

namespace {

// The whole output of a program run with an argument vector (no shell sees
// the path), at most a_u32Size - 1 bytes of it.
EOSSTS ProgramOutput(const char* a_szProgram, const char* a_szArg1, const char* a_szArg2, char* a_szOut,
                     unsigned long a_u32Size) {
  a_szOut[0] = 0;
  COsThread child;
  EOSSTS sts = a_szArg2 ? child.Spawn(OS_SPAWNFLAGS_PIPES, a_szProgram, a_szProgram, a_szArg1, a_szArg2, nullptr)
                        : child.Spawn(OS_SPAWNFLAGS_PIPES, a_szProgram, a_szProgram, a_szArg1, nullptr);
  if (sts != OS_STS_SUCCESS) return OS_STS_FAIL;
  unsigned long used = 0;
  // One read may bring only part of the output, so reads are appended until one fails, brings
  // nothing or the buffer is full. One byte is kept back for the terminator: a size of 513 holds
  // at most 512 bytes of text.
  while (used + 1 < a_u32Size) {
    unsigned long got = 0;
    // A failed read ends the text just as the end of the output does; what came before it is kept
    // and reported as success.
    if (child.SpawnRead(a_szOut + used, a_u32Size - 1 - used, &got, 5000) != OS_STS_SUCCESS || got == 0) break;
    used += got;
  }
  a_szOut[used] = 0;
  child.SpawnStop(1000);
  return OS_STS_SUCCESS;
}

}  // namespace

// Copies the named resource out as text and converts it in the caller's buffer. When it cannot be
// opened, for whatever reason, GetVersionInfo answers instead, unless a_blNoFallback is set.
EOSSTS COsResource::GetVersion(const char* a_szFile, char* a_szBuffer, unsigned long a_u32Size, const char* a_szName,
                               bool a_blNoFallback) {
  if (a_szBuffer && a_u32Size) a_szBuffer[0] = 0;
  if (!a_szBuffer || !a_u32Size) return OS_STS_FAIL;
  if (!a_szFile || !a_szFile[0]) return OS_STS_FILE_NOT_FOUND;
  // The marker for this library's own file is not a path, so it must skip the existence test.
  if (strcmp(a_szFile, OS_RESOURCE_LOCAL) != 0 && !COsFile::Exists(a_szFile)) return OS_STS_FILE_NOT_FOUND;
  COsResource* resource = new (std::nothrow) COsResource;
  if (!resource) {
    OSLOG(OS_LOG_ERROR, "alloc for COsResource failed...");
    return OS_STS_FAIL;
  }
  const EOSSTS sts = resource->Open(a_szFile, a_szName, OS_RESOURCETYPE_FILE);
  if (sts == OS_STS_SUCCESS) {
    unsigned long size = resource->GetSize();
    // A longer resource is cut, not refused: a 16-byte buffer keeps at most 15 bytes.
    if (size >= a_u32Size) size = a_u32Size - 1;
    memcpy(a_szBuffer, resource->GetPointer(), size);
    a_szBuffer[size] = 0;
    delete resource;
    // The converter writes into a_szBuffer, so it reads from a separate copy.
    std::string text(a_szBuffer);
    COsString::StrConvertVersion(a_szBuffer, a_u32Size, true, text.c_str());
    return OS_STS_SUCCESS;
  }
  delete resource;
  if (!a_blNoFallback) return GetVersionInfo(a_szFile, a_szBuffer, a_u32Size, 0);
  OSLOGDBG(OS_LOG_INFO, "Resource %s not found", a_szName ? a_szName : "");
  return OS_STS_NOT_FOUND;
}

// Asks one tool whether the file is a .NET assembly and only then a second one for the details.
// OS_STS_NOT_FOUND means it is not such an assembly; OS_STS_FAIL covers an unresolved path, a tool
// that did not start and output without a version.
EOSSTS COsResource::GetVersionInfo(const char* a_szFile, char* a_szBuffer, unsigned long a_u32Size, int) {
  if (a_szBuffer && a_u32Size) a_szBuffer[0] = 0;
  if (!a_szBuffer || !a_u32Size) return OS_STS_FAIL;
  char path[OS_PATH_SIZE];
  if (!OsResourceResolvePath(a_szFile, path, sizeof path)) return OS_STS_FAIL;
  char output[1025];
  if (ProgramOutput("/usr/bin/file", path, nullptr, output, 513) != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "popen failed...<%s>", path);
    return OS_STS_FAIL;
  }
  if (!strstr(output, ".Net assembly")) {
    OSLOGDBG(OS_LOG_INFO, "Not a .NET assembly so cannot determine version...<%s> <%s>", path, output);
    return OS_STS_NOT_FOUND;
  }
  if (ProgramOutput("/usr/bin/monodis", "--assembly", path, output, sizeof output) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "popen failed...<%s>", path);
    return OS_STS_FAIL;
  }
  const char* found = strstr(output, "Version:");
  if (!found) {
    OSLOGDBG(OS_LOG_INFO, "Version: not found...<%s>", path);
    return OS_STS_FAIL;
  }
  const char* p = found + strlen("Version:") + 1;
  while (*p && isspace((unsigned char)*p)) ++p;
  size_t length = 0;
  while (p[length] && !isspace((unsigned char)p[length])) ++length;
  std::string version(p, length);
  COsString::StrConvertVersion(a_szBuffer, a_u32Size, true, version.c_str());
  return OS_STS_SUCCESS;
}
