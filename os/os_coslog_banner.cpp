// The banner at the head of every new log file (the process, the machine
// and the versions), and the log's own bounded text writers.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslogimpl.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"

namespace {

// Writes the head of a log file and supplies the bounded formatters that FormatPrefix also uses.
// WriteBanner collects facts through the small readers into stack buffers and passes each line to
// BannerLine, which builds it in the slot's szPrefix and writes it to the slot's descriptor.
// MessageV must have opened the file and filled the slot's time and source first; it builds its
// own prefix afterwards, because the banner overwrites szPrefix.
const char kBannerVersion[] = "11.0.0.0";

// Appends behind the text already in the buffer and returns the total length, not the added one.
// With size 8 and "abc" present, 5 bytes are left: four more characters give 7, while five are
// refused because the terminator needs a byte. a_szWho only names the public writer in the report.
int LogSStrVcatf(const char* a_szWho, char* a_szBuffer, unsigned long a_u32Size, const char* a_szFormat,
                 va_list a_args) {
  if (!a_szBuffer || !a_u32Size || !a_szFormat) {
    fprintf(stderr, "%s failed...%p %u %p\n", a_szWho, (void*)a_szBuffer, (unsigned)a_u32Size,
            (const void*)a_szFormat);
    fflush(stderr);
    return -1;
  }
  // A buffer without a terminator gives length equal to the size; nothing is then formatted or
  // changed, and the call fails.
  size_t length = strnlen(a_szBuffer, a_u32Size);
  int written = length < a_u32Size ? vsnprintf(a_szBuffer + length, a_u32Size - length, a_szFormat, a_args) : -1;
  if (written < 0 || (size_t)written >= a_u32Size - length) {
    // vsnprintf has already stored a cut text here, so the old end is put back and the caller
    // keeps what it had.
    if (length < a_u32Size) a_szBuffer[length] = 0;
    fprintf(stderr, "%s failed...<%s>\n", a_szWho, a_szFormat);
    fflush(stderr);
    return -1;
  }
  return (int)(length + (size_t)written);
}

// ---------------------------------------------------------------------------
// What the banner tells about the process and the installation.  The hopeless
// flag is set while it is written, so the neighbours it asks drop whatever
// they would log instead of coming back into the log.

// Reads a small text file whole; empty when it cannot be read or is no
// regular file.
void ReadSmallFile(const char* a_szPath, char* a_szOut, unsigned long a_u32Size) {
  // Set before the open, so that a failed open leaves an empty string.
  a_szOut[0] = 0;
  int fd = OsFileOpenRegular(a_szPath, O_RDONLY, 0);
  if (fd < 0) return;
  // One byte stays reserved for the terminator, so total ends at a_u32Size - 1 at most. The loop
  // is needed because read may deliver less than asked; an error keeps what came before it.
  unsigned long total = 0;
  ssize_t n;
  while (total + 1 < a_u32Size && (n = read(fd, a_szOut + total, a_u32Size - 1 - total)) > 0) total += (size_t)n;
  close(fd);
  a_szOut[total] = 0;
}

// The installation's CD label from lib/setup.txt, "(n/a)" when unknown.
void InstallationCd(char* a_szOut, unsigned long a_u32Size) {
  // The default goes in first, so each early return below leaves a printable value.
  snprintf(a_szOut, a_u32Size, "(n/a)");
  const char* system = oslogplatform::ConfigValue(OS_CFGTAG_SYSTEMDIRECTORY);
  const char* model = oslogplatform::ConfigValue(OS_CFGTAG_MODELDIRECTORY);
  if (!g_poslog || !g_poscfg || !system || !model) return;
  char path[512];
  // snprintf returns the length it needed, so 512 or more means a cut path, which could name
  // another file.
  if (snprintf(path, sizeof path, "%s/%s/lib/setup.txt", system, model) >= (int)sizeof path) return;
  if (!COsFile::Exists(path)) return;
  char cd[64] = "";
  if (g_poscfg->ProfileGet(path, "versions", "CD", cd, sizeof cd) == OS_STS_SUCCESS && cd[0])
    snprintf(a_szOut, a_u32Size, "%s", cd);
}

// The configured module version, dotted; each field 0 without a store.
void ConfiguredVersion(char* a_szOut, unsigned long a_u32Size) {
  // ConfigNumber converts with base 0, so a configured "0x10" counts as 16.
  COsString::StrConvertVersionFromFields(a_szOut, a_u32Size, true,
                                         (int)oslogplatform::ConfigNumber(OS_CFGTAG_VERSION_MAJORNUM),
                                         (int)oslogplatform::ConfigNumber(OS_CFGTAG_VERSION_MINORNUM),
                                         (int)oslogplatform::ConfigNumber(OS_CFGTAG_VERSION_PATCHNUM),
                                         (int)oslogplatform::ConfigNumber(OS_CFGTAG_VERSION_BUILDNUM));
}

// The VERSION and VERSIONSIMPLE resources of a module, empty when absent.
void ResourceVersion(const char* a_szFile, const char* a_szName, char* a_szOut, unsigned long a_u32Size) {
  // Cleared on failure whatever the call left there, since OrNone judges by the first byte.
  if (COsResource::GetVersion(a_szFile, a_szOut, a_u32Size, a_szName, true) != OS_STS_SUCCESS && a_u32Size)
    a_szOut[0] = 0;
}

// The module that holds this code, as the dynamic loader names it.
bool ModuleInfo(Dl_info* a_pinfo) {
  // The function's own address lies inside the module sought, which works for a program and for a
  // shared library alike.
  return dladdr((const void*)&ModuleInfo, a_pinfo) != 0 && a_pinfo->dli_fname;
}

// Needs a terminated, non-null text. The result may be the argument itself, so it lives no longer
// than that buffer.
const char* OrNone(const char* a_szText) { return a_szText[0] ? a_szText : "(none)"; }
const char* OrNotAvailable(const char* a_szText) { return a_szText[0] ? a_szText : "(n/a)"; }

}  // namespace

int LogSStrPrintf(char* a_szBuffer, unsigned long a_u32Size, const char* a_szFormat, ...) {
  // Emptying the buffer turns the append into a plain print. A null buffer or zero size passes on
  // to LogSStrVcatf, which reports it.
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

// Copies the text literally, so percent signs in it have no effect. A text that does not fit
// leaves the buffer untouched.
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
  // The extra byte carries the terminator across; the two texts must not overlap.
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
  // The first line shows 0 without using up a number. The others take 1, 2, 3 and so on, and the
  // message that caused the banner continues from there.
  a_pslot->u32Number = a_blFirst ? 0 : a_plog->m_u32Counter.fetch_add(1) + 1;
  if (a_plog->FormatPrefix(a_pslot, a_pslot->szPrefix, sizeof a_pslot->szPrefix, a_blExtraTime) < 0) return;
  va_list args;
  va_start(args, a_szFormat);
  int length = LogSStrVcatf("LogSStrCatf", a_pslot->szPrefix, sizeof a_pslot->szPrefix, a_szFormat, args);
  va_end(args);
  if (length < 0) return;
  // The length leaves out the terminator, so no zero byte reaches the file.
  OsFileWriteAll(a_pslot->iFd, a_pslot->szPrefix, (unsigned long)length);
  if (a_plog->m_iFlushing) fsync(a_pslot->iFd);
}

}  // namespace

void COsLogImpl::WriteBanner(OsLogSlot* a_pslot) {
  // This silences every thread, not only this one, until the old value returns at the end.
  int previousHopeless = m_iHopeless.exchange(1);
  m_u32Counter = 0;
  // A file that cannot be emptied keeps its old lines; the banner follows them.
  if (!m_iPreserve) (void)!ftruncate(a_pslot->iFd, 0);
  char filter[OS_LOG_FILTER_SIZE];
  {
    // Copied under the lock, which is released before any file is written.
    std::lock_guard<std::mutex> config(m_mutexConfig);
    memcpy(filter, m_szFilterShown, sizeof filter);
  }
  // All banner lines carry the time of the message that caused them.
  const OsTimeRecord& t = a_pslot->time;
  BannerLine(this, a_pslot, true, false, "### (%04d/%02d/%02d %02d:%02d:%02d.%03d) Debug=%ld DebugFilter=<%s> Version=~%s\r\n",
             t.u16Year, t.u16Month, t.u16Day, t.u16Hour, t.u16Minute, t.u16Second, t.u16Milliseconds,
             (long)m_iRequestedLevel.load(), filter, kBannerVersion);

  // Kept because the line prints it twice; pmask and cpurev are constant zeros.
  const int machineBits = COsCfg::InfoGetLong(OS_CFGINFO_CPU_MACHINEBITS, 0, false);
  BannerLine(this, a_pslot, false, false,
             "### systemInfo <arch:%d ps:%d pmask:0x%08lx ncpu:%d cputype:%d cpulevel:%d cpurev:%d "
             "bits:proc-%d/mach-%d spd:~%d pid:%llu pmem:%lld/%lld vmem:%lld/%lld memload:%d integrity:%s>\r\n",
             machineBits == 64 ? 9 : 0, getpagesize(), 0UL, COsCfg::InfoGetLong(OS_CFGINFO_CPU_TOTAL, 0, false),
             COsCfg::InfoGetLong(OS_CFGINFO_CPU_MODEL, 0, false), COsCfg::InfoGetLong(OS_CFGINFO_CPU_LEVEL, 0, false), 0,
             COsCfg::InfoGetLong(OS_CFGINFO_CPU_PROCESSBITS, 0, false), machineBits,
             COsCfg::InfoGetLong(OS_CFGINFO_CPU_MHZ, 0, false), (unsigned long long)getpid(),
             (long long)COsCfg::InfoGetLongLong(OS_CFGINFO_MEM_TOTALPHYSICAL, 0, false),
             (long long)COsCfg::InfoGetLongLong(OS_CFGINFO_MEM_AVAILABLEPHYSICAL, 0, false),
             (long long)COsCfg::InfoGetLongLong(OS_CFGINFO_MEM_TOTALVIRTUAL, 0, false),
             (long long)COsCfg::InfoGetLongLong(OS_CFGINFO_MEM_AVAILABLEVIRTUAL, 0, false),
             COsCfg::InfoGetLong(OS_CFGINFO_MEM_LOAD, 0, false), OsThreadIntegrityName(COsThread::GetProcessIntegrity()));
  // The extra time adds three digits to the stamp. MessageV sets it to 0, so 12:34:56.789 appears
  // as 123456789000.
  BannerLine(this, a_pslot, false, true, "### osInfo <Os:%s Kernel:%s>\r\n",
             COsCfg::InfoGetString(OS_CFGINFO_OS_NAMESTRING, 0, false),
             COsCfg::InfoGetString(OS_CFGINFO_OS_KERNELVERSIONSTRING, 0, false));

  char commandLine[512];
  char procPath[64];
  snprintf(procPath, sizeof procPath, "/proc/%llu/cmdline", (unsigned long long)getpid());
  // The kernel separates arguments with zero bytes, so used as a string this is only the first
  // one.
  ReadSmallFile(procPath, commandLine, sizeof commandLine);
  char cd[64];
  InstallationCd(cd, sizeof cd);
  bool library = COsCfg::IsLibrary();
  char version[32];
  ConfiguredVersion(version, sizeof version);
  char resource[32], simple[32];
  // In a library the first lookup concerns the host program; the library's own resources follow in
  // the dllInfo line.
  const char* source = library ? commandLine : "OsResourceGetLocal";
  ResourceVersion(source, "VERSION", resource, sizeof resource);
  ResourceVersion(source, "VERSIONSIMPLE", simple, sizeof simple);
  BannerLine(this, a_pslot, false, false, "### appInfo <%s> cd=%s versioncfg=%s versionresource=%s versionsimple=%s\r\n",
             commandLine, cd, library ? "(n/a)" : OrNotAvailable(version), OrNone(resource), OrNone(simple));

  if (library) {
    Dl_info info;
    if (ModuleInfo(&info)) {
      // The two buffers can be reused because the appInfo line is already written.
      ResourceVersion("OsResourceGetLocal", "VERSION", resource, sizeof resource);
      ResourceVersion("OsResourceGetLocal", "VERSIONSIMPLE", simple, sizeof simple);
      BannerLine(this, a_pslot, false, false,
                 "### dllInfo <%s> %p cd=%s versioncfg=%s versionresource=%s versionsimple=%s\r\n", info.dli_fname,
                 info.dli_fbase, cd, version, OrNone(resource), OrNone(simple));
    }
  }
  // A return added above this line would leave the whole log switched off.
  m_iHopeless = previousHopeless;
}
