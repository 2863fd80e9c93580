// The banner at the head of every new log file (the process, the machine
// and the versions), and the log's own bounded text writers.
#include <cpuid.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslogimpl.h"

namespace {

const char kBannerVersion[] = "11.0.0.0";

int LogSStrVcatf(const char* a_szWho, char* a_szBuffer, unsigned long a_u32Size, const char* a_szFormat,
                 va_list a_args) {
  if (!a_szBuffer || !a_u32Size || !a_szFormat) {
    fprintf(stderr, "%s failed...%p %u %p\n", a_szWho, (void*)a_szBuffer, (unsigned)a_u32Size,
            (const void*)a_szFormat);
    fflush(stderr);
    return -1;
  }
  size_t length = strnlen(a_szBuffer, a_u32Size);
  int written = length < a_u32Size ? vsnprintf(a_szBuffer + length, a_u32Size - length, a_szFormat, a_args) : -1;
  if (written < 0 || (size_t)written >= a_u32Size - length) {
    if (length < a_u32Size) a_szBuffer[length] = 0;
    fprintf(stderr, "%s failed...<%s>\n", a_szWho, a_szFormat);
    fflush(stderr);
    return -1;
  }
  return (int)(length + (size_t)written);
}

// ---------------------------------------------------------------------------
// What the banner tells about the machine.  A small private reading of the
// kernel's files until the system-information service of the configuration
// layer can answer these questions.

struct SystemFacts {
  int iCpuTotal = 1;
  int iCpuModel = 0;
  int iCpuLevel = 0;
  int iProcessBits = 64;
  int iMachineBits = 64;
  int iCpuMhz = 0;
  long long i64PhysicalTotal = 0;
  long long i64PhysicalFree = 0;
  long long i64VirtualTotal = 0;
  long long i64VirtualFree = 0;
  int iMemoryLoad = 0;
  char szOsName[64] = "LINUX";
  char szKernel[16] = "";
};

// Reads a small text file whole; empty when it cannot be read.
void ReadSmallFile(const char* a_szPath, char* a_szOut, unsigned long a_u32Size) {
  a_szOut[0] = 0;
  int fd = open(a_szPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  unsigned long total = 0;
  ssize_t n;
  while (total + 1 < a_u32Size && (n = read(fd, a_szOut + total, a_u32Size - 1 - total)) > 0) total += (size_t)n;
  close(fd);
  a_szOut[total] = 0;
}

// The number after the ':' of the first line that starts with a_szKey.
long long ValueOfLine(const char* a_szText, const char* a_szKey) {
  size_t keyLength = strlen(a_szKey);
  for (const char* line = a_szText; line && *line; line = strchr(line, '\n'), line = line ? line + 1 : nullptr) {
    if (strncmp(line, a_szKey, keyLength) != 0) continue;
    const char* colon = strchr(line, ':');
    return colon ? atoll(colon + 1) : 0;
  }
  return 0;
}

// The kernel release as eight digits: each dotted part with at least two.
void KernelDigits(char* a_szOut, unsigned long a_u32Size) {
  struct utsname names;
  char digits[64] = "";
  if (uname(&names) == 0) {
    char release[32];
    snprintf(release, sizeof release, "%.31s", names.release);
    char* cursor = nullptr;
    for (char* part = strtok_r(release, ".", &cursor); part; part = strtok_r(nullptr, ".", &cursor)) {
      size_t length = strlen(digits);
      snprintf(digits + length, sizeof digits - length, "%02d", atoi(part));
    }
  }
  size_t length = strlen(digits);
  snprintf(digits + length, sizeof digits - length, "00000000");
  snprintf(a_szOut, a_u32Size, "%.8s", digits);
}

void ReadSystemFacts(SystemFacts* a_pfacts) {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  a_pfacts->iCpuTotal = online > 0 ? (int)online : 1;
  unsigned int eax, ebx, ecx, edx;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) a_pfacts->iCpuModel = (int)((eax >> 4) & 0xf);
  // The lines read lie near the head of each file.
  char text[8192];
  ReadSmallFile("/proc/cpuinfo", text, sizeof text);
  a_pfacts->iCpuMhz = (int)ValueOfLine(text, "cpu MHz");
  ReadSmallFile("/proc/meminfo", text, sizeof text);
  a_pfacts->i64PhysicalTotal = ValueOfLine(text, "MemTotal") * 1024;
  a_pfacts->i64PhysicalFree = ValueOfLine(text, "MemFree") * 1024;
  a_pfacts->i64VirtualTotal = ValueOfLine(text, "SwapTotal") * 1024;
  a_pfacts->i64VirtualFree = ValueOfLine(text, "SwapFree") * 1024;
  long long hundredth = a_pfacts->i64PhysicalTotal / 100;
  a_pfacts->iMemoryLoad = hundredth ? (int)(100 - a_pfacts->i64PhysicalFree / hundredth) : 0;
  KernelDigits(a_pfacts->szKernel, sizeof a_pfacts->szKernel);
}

// The module that holds this code, as the dynamic loader names it.
bool ModuleInfo(Dl_info* a_pinfo) {
  return dladdr((const void*)&ModuleInfo, a_pinfo) != 0 && a_pinfo->dli_fname;
}

// A shared library when the module holding this code is not the program.
bool IsLibrary() {
  Dl_info info;
  if (!ModuleInfo(&info)) return false;
  char module[4096], program[4096];
  if (!realpath(info.dli_fname, module) || !realpath("/proc/self/exe", program)) return false;
  return strcmp(module, program) != 0;
}

// Value of a key in one section of a small INI file (case-insensitive names).
void ReadIniValue(const char* a_szPath, const char* a_szSection, const char* a_szKey, char* a_szOut,
                  unsigned long a_u32Size) {
  a_szOut[0] = 0;
  char text[16384];
  ReadSmallFile(a_szPath, text, sizeof text);
  bool inSection = false;
  char* cursor = nullptr;
  for (char* line = strtok_r(text, "\r\n", &cursor); line; line = strtok_r(nullptr, "\r\n", &cursor)) {
    while (isspace((unsigned char)*line)) ++line;
    if (*line == '[') {
      char* end = strchr(line, ']');
      inSection = end && (size_t)(end - line - 1) == strlen(a_szSection) &&
                  strncasecmp(line + 1, a_szSection, strlen(a_szSection)) == 0;
      continue;
    }
    char* equals = strchr(line, '=');
    if (!inSection || !equals) continue;
    char* nameEnd = equals;
    while (nameEnd > line && isspace((unsigned char)nameEnd[-1])) --nameEnd;
    if ((size_t)(nameEnd - line) != strlen(a_szKey) || strncasecmp(line, a_szKey, strlen(a_szKey)) != 0) continue;
    snprintf(a_szOut, a_u32Size, "%s", equals + 1);
    return;
  }
}

// The installation's CD label from lib/setup.txt, "(n/a)" when unknown.
void InstallationCd(char* a_szOut, unsigned long a_u32Size) {
  snprintf(a_szOut, a_u32Size, "(n/a)");
  const char* system = oslogplatform::ConfigValue(OS_LOG_CFG_SYSTEMDIRECTORY);
  const char* model = oslogplatform::ConfigValue(OS_LOG_CFG_MODELDIRECTORY);
  if (!g_poslog || !system || !model) return;
  char path[512];
  if (snprintf(path, sizeof path, "%s/%s/lib/setup.txt", system, model) >= (int)sizeof path) return;
  if (!oslogplatform::Exists(path)) return;
  char cd[64];
  ReadIniValue(path, "versions", "CD", cd, sizeof cd);
  if (cd[0]) snprintf(a_szOut, a_u32Size, "%s", cd);
}

// The configured module version, dotted; each field 0 without a store.
void ConfiguredVersion(char* a_szOut, unsigned long a_u32Size) {
  snprintf(a_szOut, a_u32Size, "%ld.%ld.%ld.%ld", oslogplatform::ConfigNumber(OS_LOG_CFG_VERSIONMAJOR),
           oslogplatform::ConfigNumber(OS_LOG_CFG_VERSIONMINOR), oslogplatform::ConfigNumber(OS_LOG_CFG_VERSIONPATCH),
           oslogplatform::ConfigNumber(OS_LOG_CFG_VERSIONBUILD));
}

// The VERSION and VERSIONSIMPLE resources appended to a module: empty until
// the resource reader is part of the platform layer.
void ResourceVersion(const char*, const char*, char* a_szOut, unsigned long a_u32Size) {
  if (a_u32Size) a_szOut[0] = 0;
}

const char* OrNone(const char* a_szText) { return a_szText[0] ? a_szText : "(none)"; }
const char* OrNotAvailable(const char* a_szText) { return a_szText[0] ? a_szText : "(n/a)"; }

const char* IntegrityName() {
  // Process integrity levels: root runs "high", everyone else "medium".
  return geteuid() == 0 ? "high" : "medium";
}

}  // namespace

int LogSStrPrintf(char* a_szBuffer, unsigned long a_u32Size, const char* a_szFormat, ...) {
  if (a_szBuffer && a_u32Size) a_szBuffer[0] = 0;
  va_list args;
  va_start(args, a_szFormat);
  int result = LogSStrVcatf("LogSStrPrintf", a_szBuffer, a_u32Size, a_szFormat, args);
  va_end(args);
  return result;
}

int LogSStrCatf(char* a_szBuffer, unsigned long a_u32Size, const char* a_szFormat, ...) {
  va_list args;
  va_start(args, a_szFormat);
  int result = LogSStrVcatf("LogSStrCatf", a_szBuffer, a_u32Size, a_szFormat, args);
  va_end(args);
  return result;
}

int LogSStrCat(char* a_szBuffer, unsigned long a_u32Size, const char* a_szText) {
  if (!a_szBuffer || !a_u32Size || !a_szText) {
    fprintf(stderr, "LogSStrCat failed...%p %u %p\n", (void*)a_szBuffer, (unsigned)a_u32Size, (const void*)a_szText);
    fflush(stderr);
    return -1;
  }
  size_t length = strnlen(a_szBuffer, a_u32Size);
  size_t add = strlen(a_szText);
  if (length + add >= a_u32Size) {
    fprintf(stderr, "LogSStrCat failed...<%s>\n", a_szText);
    fflush(stderr);
    return -1;
  }
  memcpy(a_szBuffer + length, a_szText, add + 1);
  return (int)(length + add);
}

namespace {

// One banner line: the prefix of the current line's slot, then the text,
// written at once.  A line that does not fit is left out.
void BannerLine(COsLogImpl* a_plog, OsLogSlot* a_pslot, bool a_blFirst, bool a_blExtraTime, const char* a_szFormat,
                ...) __attribute__((format(printf, 5, 6)));

void BannerLine(COsLogImpl* a_plog, OsLogSlot* a_pslot, bool a_blFirst, bool a_blExtraTime, const char* a_szFormat,
                ...) {
  a_pslot->u32Number = a_blFirst ? 0 : a_plog->m_u32Counter.fetch_add(1) + 1;
  if (a_plog->FormatPrefix(a_pslot, a_pslot->szPrefix, sizeof a_pslot->szPrefix, a_blExtraTime) < 0) return;
  va_list args;
  va_start(args, a_szFormat);
  int length = LogSStrVcatf("LogSStrCatf", a_pslot->szPrefix, sizeof a_pslot->szPrefix, a_szFormat, args);
  va_end(args);
  if (length < 0) return;
  oslogplatform::WriteAll(a_pslot->iFd, a_pslot->szPrefix, (unsigned long)length);
  if (a_plog->m_iFlushing) fsync(a_pslot->iFd);
}

}  // namespace

void COsLogImpl::WriteBanner(OsLogSlot* a_pslot) {
  int previousHopeless = m_iHopeless.exchange(1);
  m_u32Counter = 0;
  // A file that cannot be emptied keeps its old lines; the banner follows them.
  if (!m_iPreserve) (void)!ftruncate(a_pslot->iFd, 0);
  char filter[OS_LOG_FILTER_SIZE];
  {
    std::lock_guard<std::mutex> config(m_mutexConfig);
    memcpy(filter, m_szFilterShown, sizeof filter);
  }
  const OsTimeRecord& t = a_pslot->time;
  BannerLine(this, a_pslot, true, false, "### (%04d/%02d/%02d %02d:%02d:%02d.%03d) Debug=%ld DebugFilter=<%s> Version=~%s\r\n",
             t.u16Year, t.u16Month, t.u16Day, t.u16Hour, t.u16Minute, t.u16Second, t.u16Milliseconds,
             (long)m_iRequestedLevel.load(), filter, kBannerVersion);

  SystemFacts facts;
  ReadSystemFacts(&facts);
  BannerLine(this, a_pslot, false, false,
             "### systemInfo <arch:%d ps:%d pmask:0x%08lx ncpu:%d cputype:%d cpulevel:%d cpurev:%d "
             "bits:proc-%d/mach-%d spd:~%d pid:%llu pmem:%lld/%lld vmem:%lld/%lld memload:%d integrity:%s>\r\n",
             facts.iMachineBits == 64 ? 9 : 0, getpagesize(), 0UL, facts.iCpuTotal, facts.iCpuModel, facts.iCpuLevel, 0,
             facts.iProcessBits, facts.iMachineBits, facts.iCpuMhz, (unsigned long long)getpid(),
             facts.i64PhysicalTotal, facts.i64PhysicalFree, facts.i64VirtualTotal, facts.i64VirtualFree,
             facts.iMemoryLoad, IntegrityName());
  BannerLine(this, a_pslot, false, true, "### osInfo <Os:%s Kernel:%s>\r\n", facts.szOsName, facts.szKernel);

  char commandLine[512];
  char procPath[64];
  snprintf(procPath, sizeof procPath, "/proc/%llu/cmdline", (unsigned long long)getpid());
  ReadSmallFile(procPath, commandLine, sizeof commandLine);
  char cd[64];
  InstallationCd(cd, sizeof cd);
  bool library = IsLibrary();
  char version[32];
  ConfiguredVersion(version, sizeof version);
  char resource[32], simple[32];
  const char* source = library ? commandLine : "OsResourceGetLocal";
  ResourceVersion(source, "VERSION", resource, sizeof resource);
  ResourceVersion(source, "VERSIONSIMPLE", simple, sizeof simple);
  BannerLine(this, a_pslot, false, false, "### appInfo <%s> cd=%s versioncfg=%s versionresource=%s versionsimple=%s\r\n",
             commandLine, cd, library ? "(n/a)" : OrNotAvailable(version), OrNone(resource), OrNone(simple));

  if (library) {
    Dl_info info;
    if (ModuleInfo(&info)) {
      ResourceVersion("OsResourceGetLocal", "VERSION", resource, sizeof resource);
      ResourceVersion("OsResourceGetLocal", "VERSIONSIMPLE", simple, sizeof simple);
      BannerLine(this, a_pslot, false, false,
                 "### dllInfo <%s> %p cd=%s versioncfg=%s versionresource=%s versionsimple=%s\r\n", info.dli_fname,
                 info.dli_fbase, cd, version, OrNone(resource), OrNone(simple));
    }
  }
  m_iHopeless = previousHopeless;
}
