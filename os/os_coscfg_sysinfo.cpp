// System information: the kernel, the distribution, the processors, memory,
// the root volume and the host name, in one record per process.
#include <cpuid.h>
#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

// One processor as the getters report it. The defaults matter: a field that IdentifyProcessor or
// /proc/cpuinfo cannot supply keeps its zero, empty or 64 value, and the getters hand that out as
// an ordinary answer.
struct OsCfgProcessor {
  uint32_t number = 0;
  char vendor[64] = "";
  char hyperVendor[16] = "";
  int family = 0, model = 0;
  char modelText[64] = "";
  int stepping = 0, mhz = 0, cacheKb = 0, level = 0, processBits = 64, machineBits = 64;
  // The feature registers the flags are read from.
  uint32_t edx = 0, ecx = 0, extEcx = 0, extEdx = 0;
};

// The whole record. Every member has a default, so ClearSystemInfo can reset it by assigning a
// fresh one, which also drops the three loaded flags. The volume and the user name have flags of
// their own because they are looked up at the first request for them, not in LoadSystemInfo.
struct OsCfgSystemInfo {
  bool loaded = false;
  uint32_t platform = 0, windows = 0, distribution = 0, reserved6 = 0, reserved44 = 0;
  char osName[OS_PATH_SIZE] = "", osNameRaw[OS_PATH_SIZE] = "";
  char osVersion[64] = "", kernelVersion[64] = "";
  char build[128] = "";
  char userName[256] = "";
  bool userLoaded = false;
  // All in bytes: LoadMemoryInfo multiplies the kB figures of /proc/meminfo by 1024. The virtual
  // pair holds the swap figures.
  unsigned long long totalPhysical = 0, availablePhysical = 0, totalVirtual = 0, availableVirtual = 0;
  unsigned long long totalPageFile = 0, availablePageFile = 0;
  // Percentage of physical memory in use, derived in LoadMemoryInfo.
  uint32_t memoryLoad = 0;
  uint32_t processorCount = 0;
  std::vector<OsCfgProcessor> processors;
  char volumeDeviceId[128] = "", volumeSerialNumber[128] = "";
  bool volumeLoaded = false;
};

OsCfgSystemInfo s_oscfgsysteminfo;
// Rewritten by each host name request and not part of the record, so ClearSystemInfo leaves it
// alone.
char s_szHostname[OS_PATH_SIZE];
// The record is filled once, before other threads use it; the lock keeps a
// late first use from two threads, and the refreshes, consistent.
std::recursive_mutex s_mutexSystemInfo;

// The bound for release files, /proc/meminfo and /proc/mounts alike; /proc/cpuinfo has its own, as
// it grows with the number of processors.
const unsigned long kMaxReleaseFile = 65535;

// At most a_u32Max bytes of a file.
bool ReadBounded(const char* a_szPath, unsigned long a_u32Max, std::string* a_pText) {
  if (!oscfgfiles::ReadWholeFile(a_szPath, a_pText)) return false;
  // The file is read in full and cut afterwards, so the last line of a long file can come back
  // incomplete.
  if (a_pText->size() > a_u32Max) a_pText->resize(a_u32Max);
  return true;
}

// Splits at CR and LF alike and drops empty lines, so "a\r\n\nb" gives "a" and "b". Callers need
// not handle line ends or blank lines.
std::vector<std::string> Lines(const std::string& a_text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= a_text.size()) {
    size_t end = a_text.find_first_of("\r\n", start);
    // A last line without a line end still counts. Start then becomes size + 1, which ends the
    // loop.
    if (end == std::string::npos) end = a_text.size();
    if (end > start) lines.push_back(a_text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool StartsNoCase(const std::string& a_line, const char* a_szPrefix) {
  // A line shorter than the prefix does not match, since its terminating zero differs from the
  // prefix's next character.
  return strncasecmp(a_line.c_str(), a_szPrefix, strlen(a_szPrefix)) == 0;
}

// The number at a position and the one after the next '.': missing ones are 0.
void MajorMinor(const char* a_szAt, long* a_plMajor, long* a_plMinor) {
  *a_plMajor = *a_plMinor = 0;
  if (!a_szAt) return;
  *a_plMajor = strtol(a_szAt, nullptr, 10);
  const char* dot = strchr(a_szAt, '.');
  // The first '.' anywhere in the remaining text is taken, and strtol stops at the next non-digit:
  // "15.4.1" gives 15 and 4, and "22.04" gives 22 and 4.
  if (dot) *a_plMinor = strtol(dot + 1, nullptr, 10);
}

// Formats a name from the version in a line, read either from the line's start or after its last
// '='. The format must take exactly two long values. With " = 10.3" at the end of the line,
// "suse%02ld%02ld" gives "suse1003"; an empty line, or one without the wanted '=', gives zeros,
// "suse0000".
void NameFromLine(const std::string& a_line, bool a_blAfterEquals, const char* a_szFormat, char* a_szName,
                  unsigned long a_u32Size) {
  const char* at = a_line.c_str();
  at = a_blAfterEquals ? strrchr(at, '=') : at;
  long major = 0, minor = 0;
  if (at) MajorMinor(at + (a_blAfterEquals ? 1 : 0), &major, &minor);
  COsString::SStrPrintf(a_szName, a_u32Size, a_szFormat, major, minor);
}

// The result points into the caller's vector, so the vector must outlive it; null when no line
// matches.
const std::string* FirstLineStarting(const std::vector<std::string>& a_lines, const char* a_szPrefix) {
  for (const std::string& line : a_lines)
    if (StartsNoCase(line, a_szPrefix)) return &line;
  return nullptr;
}

// The cache size, model text and hypervisor come from the processor's
// identification instruction; the clock from /proc/cpuinfo.
void IdentifyProcessor(OsCfgProcessor* a_pcpu) {
  unsigned int eax, ebx, ecx, edx;
  // __get_cpuid returns 0 for a leaf the processor does not offer, and the record then keeps its
  // defaults.
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return;
  // Leaf 0 spells the vendor's twelve characters in the order EBX, EDX, ECX, not in register
  // order. The hypervisor's name below runs EBX, ECX, EDX.
  memcpy(a_pcpu->vendor, &ebx, 4);
  memcpy(a_pcpu->vendor + 4, &edx, 4);
  memcpy(a_pcpu->vendor + 8, &ecx, 4);
  a_pcpu->vendor[12] = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    // These are the four-bit base fields, without the extended family and model: a signature of
    // 0x906EA gives stepping 10, model 14 and family 6.
    a_pcpu->stepping = (int)(eax & 0xF);
    a_pcpu->model = (int)((eax >> 4) & 0xF);
    a_pcpu->family = (int)((eax >> 8) & 0xF);
    // Saved before the hypervisor query below, which overwrites the same local variables.
    a_pcpu->edx = edx;
    a_pcpu->ecx = ecx;
    // Bit 31 is set under a hypervisor, and only then does leaf 0x40000000 have a meaning. __cpuid
    // is called directly because __get_cpuid compares the leaf with the highest basic one and
    // would refuse it.
    if (ecx & (1u << 31)) {
      __cpuid(0x40000000, eax, ebx, ecx, edx);
      memcpy(a_pcpu->hyperVendor, &ebx, 4);
      memcpy(a_pcpu->hyperVendor + 4, &ecx, 4);
      memcpy(a_pcpu->hyperVendor + 8, &edx, 4);
      a_pcpu->hyperVendor[12] = 0;
    }
  }
  // Extended leaves have their own upper limit, which is 0 when there are none; each block below
  // tests it before using its leaf.
  unsigned int highest = __get_cpuid_max(0x80000000, nullptr);
  if (highest >= 0x80000001 && __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) {
    a_pcpu->extEcx = ecx;
    a_pcpu->extEdx = edx;
  }
  if (highest >= 0x80000004) {
    // Three leaves of four registers make the 48 characters of the model text. The test of the
    // highest leaf covers all three, so their results are not checked one by one.
    unsigned int text[12];
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
      __get_cpuid(0x80000002 + leaf, &text[leaf * 4], &text[leaf * 4 + 1], &text[leaf * 4 + 2], &text[leaf * 4 + 3]);
    char model[49];
    memcpy(model, text, 48);
    // The text may fill all 48 bytes, so the terminator is added here. It also stops the skipping
    // of leading spaces, with which some processors pad the text.
    model[48] = 0;
    const char* start = model;
    while (*start == ' ') ++start;
    COsString::SStrPrintf(a_pcpu->modelText, sizeof a_pcpu->modelText, "%s", start);
  }
  // The upper 16 bits of ECX give the second-level cache size in KB.
  if (highest >= 0x80000006 && __get_cpuid(0x80000006, &eax, &ebx, &ecx, &edx))
    a_pcpu->cacheKb = (int)(ecx >> 16);
}

// Identifies the processor the thread happens to run on and copies the result to the others; only
// the clock is then read for each processor, from /proc/cpuinfo.
void LoadProcessors(OsCfgSystemInfo* a_pinfo) {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  // At least 1 even when sysconf fails, so that processor index 0 passes the check in Answerable.
  a_pinfo->processorCount = online > 0 ? (uint32_t)online : 1;
  // One slot more than the count, because the range check on the numbers in /proc/cpuinfo below
  // admits a number equal to the count. The getters stop at count - 1 and do not reach the extra
  // slot.
  a_pinfo->processors.assign(a_pinfo->processorCount + 1, OsCfgProcessor());
  IdentifyProcessor(&a_pinfo->processors[0]);
  for (uint32_t i = 1; i < a_pinfo->processorCount; ++i) {
    a_pinfo->processors[i] = a_pinfo->processors[0];
    a_pinfo->processors[i].number = i;
  }

  int bufferSize = COsCfg::GetEnvLong("VSQ_FORCECPUINFO", 1000000);
  std::string text;
  // A size below 2 skips the file, and the clocks stay 0; otherwise one byte less than the size is
  // kept.
  if (bufferSize < 2 || !ReadBounded("/proc/cpuinfo", (unsigned long)bufferSize - 1, &text)) return;
  OsCfgProcessor* selected = nullptr;
  // A "processor" line selects the slot that the following "cpu MHz" line fills, so the order of
  // the lines matters. "processor : 2" and then "cpu MHz : 2400.123" set the clock of slot 2 to
  // 2400.
  for (const std::string& line : Lines(text)) {
    if (StartsNoCase(line, "processor") && line.find(':') != std::string::npos) {
      size_t at = line.find(": ");
      long number = at == std::string::npos ? -1 : strtol(line.c_str() + at + 2, nullptr, 10);
      // A missing or out-of-range number clears the selection; otherwise the clock that follows
      // would go to the previous processor.
      selected = number >= 0 && number <= (long)a_pinfo->processorCount ? &a_pinfo->processors[number] : nullptr;
      if (selected) selected->number = (uint32_t)number;
    } else if (StartsNoCase(line, "cpu MHz") && selected) {
      size_t at = line.find(": ");
      if (at != std::string::npos) selected->mhz = atoi(line.c_str() + at + 2);
    }
  }
}

void LoadDistribution(OsCfgSystemInfo* a_pinfo) {
  static const char* const kFiles[] = {"/etc/SuSE-release",     "/etc/mandrake-release", "/etc/fedora-release",
                                       "/etc/redhat-release",   "/etc/slackware-release", "/etc/debian-release",
                                       "/etc/yellowdog-release", "/etc/gentoo-release",  "/etc/lsb-release"};
  // The first file that can be read decides, even if its content is not recognised; the later ones
  // are not opened. The order of the list is therefore a priority.
  for (const char* file : kFiles) {
    std::string text;
    if (!ReadBounded(file, kMaxReleaseFile, &text)) continue;
    // osName must already hold its default, "LINUX": several distributions set no name of their
    // own, and the default then stands.
    a_pinfo->distribution =
        COsCfgImpl::DistributionFromRelease(file, text.c_str(), a_pinfo->osName, sizeof a_pinfo->osName);
    break;
  }
  COsString::SStrCpy(a_pinfo->osNameRaw, sizeof a_pinfo->osNameRaw, a_pinfo->osName);
}

void LoadVolume(OsCfgSystemInfo* a_pinfo) {
  if (a_pinfo->volumeLoaded) return;
  // Set before the lookup, so a failed one is not repeated: the serial number stays empty until
  // ClearSystemInfo.
  a_pinfo->volumeLoaded = true;
  COsString::SStrCpy(a_pinfo->volumeDeviceId, sizeof a_pinfo->volumeDeviceId, "/");
  std::string text;
  if (ReadBounded("/proc/mounts", kMaxReleaseFile, &text)) {
    const char kPrefix[] = "/dev/disk/by-uuid/";
    for (const std::string& line : Lines(text)) {
      // Wanted is a line whose device is named by UUID and whose mount point is exactly "/"; the
      // spaces around the slash rule out "/home" and the like.
      if (line.compare(0, strlen(kPrefix), kPrefix) != 0 || line.find(" / ") == std::string::npos) continue;
      // A UUID in text form has 36 characters, so the cut leaves off the mount point and options
      // behind it.
      COsString::SStrPrintf(a_pinfo->volumeSerialNumber, sizeof a_pinfo->volumeSerialNumber, "%.36s",
                            line.c_str() + strlen(kPrefix));
      break;
    }
  }
  OSLOGDBG(OS_LOG_INFO, "OS_CFGINFO_VOLUME_DEVICEID.............<%s>", a_pinfo->volumeDeviceId);
  OSLOGDBG(OS_LOG_INFO, "OS_CFGINFO_VOLUME_SERIALNUMBER.........<%s>", a_pinfo->volumeSerialNumber);
}

// Asks the system at each call, so a changed host name is seen. The caller must hold the mutex, as
// the buffer is shared, and the next call overwrites the text returned earlier.
const char* NetworkHostname() {
  memset(s_szHostname, 0, sizeof s_szHostname);
  // The last byte is withheld and stays zero from the memset, because gethostname need not
  // terminate a name it cuts.
  if (gethostname(s_szHostname, sizeof s_szHostname - 1) != 0) s_szHostname[0] = 0;
  // Only the host part is kept: "node1.local" becomes "node1".
  if (char* dot = strchr(s_szHostname, '.')) *dot = 0;
  OSLOGDBG(OS_LOG_INFO, "OS_CFGINFO_NETWORK_HOSTNAME...........%s", s_szHostname);
  return s_szHostname;
}

const char* UserName(OsCfgSystemInfo* a_pinfo) {
  if (!a_pinfo->userLoaded) {
    // The login name is asked for once; a failure, as in a process without a terminal, is kept as
    // an empty name.
    a_pinfo->userLoaded = true;
    if (getlogin_r(a_pinfo->userName, sizeof a_pinfo->userName) != 0) a_pinfo->userName[0] = 0;
  }
  return a_pinfo->userName;
}

// --- Which getter answers which item ------------------------------------

enum : unsigned { S = 1, Q = 2, L = 4, B = 8, PER_CPU = 16 };

// The table that decides which getters accept an item. A new item needs its entry here as well as
// a case in Number, ProcessorNumber or Text; an item without one is 0, which Answerable refuses
// for every getter.
unsigned ItemKinds(int a_iItem) {
  switch (a_iItem) {
    case 1: case 2: case 3: case 9: case 41: case 42: case 43: case 45: return S;
    case 4: return S | L;
    case 5: case 6: case 7: case 8: case 16: case 35: case 44: return Q | L;
    // The memory sizes in bytes are offered only as long long, since an int could not hold them.
    case 10: case 11: case 12: case 13: case 14: case 15: return Q;
    case 17: case 18: case 30: case 31: case 32: case 34: case 38: case 39: return Q | L | PER_CPU;
    case 19: case 20: case 21: case 22: case 23: case 25: case 26: case 27: case 28: case 29: case 40:
      return Q | L | B | PER_CPU;
    case 24: return Q | B | PER_CPU;
    case 33: case 36: case 37: return S | PER_CPU;
    default: return 0;
  }
}

bool Bit(uint32_t a_u32Register, int a_iBit) { return (a_u32Register >> a_iBit) & 1u; }

unsigned long long ProcessorNumber(const OsCfgProcessor& a_cpu, int a_iItem) {
  switch (a_iItem) {
    case 17: return (unsigned long long)a_cpu.cacheKb;
    case 18: return (unsigned long long)a_cpu.family;
    case 19: return Bit(a_cpu.edx, 0);
    case 20: return Bit(a_cpu.edx, 23);
    case 21: return Bit(a_cpu.edx, 25);
    case 22: return Bit(a_cpu.edx, 26);
    case 23: return Bit(a_cpu.ecx, 0);
    case 24: return Bit(a_cpu.ecx, 9);
    case 25: return Bit(a_cpu.ecx, 19);
    case 26: return Bit(a_cpu.ecx, 20);
    case 27: return Bit(a_cpu.extEcx, 6);
    case 28: return Bit(a_cpu.ecx, 23);
    case 29: return Bit(a_cpu.extEdx, 31);
    case 30: return (unsigned long long)a_cpu.level;
    case 31: return (unsigned long long)a_cpu.model;
    case 32: return (unsigned long long)a_cpu.mhz;
    case 34: return (unsigned long long)a_cpu.stepping;
    case 38: return (unsigned long long)a_cpu.processBits;
    case 39: return (unsigned long long)a_cpu.machineBits;
    case 40: return Bit(a_cpu.edx, 28);
    default: return 0;
  }
}

// Looks up a numeric item after Answerable has accepted it: the processor index is not checked
// again here. The caller holds the mutex.
unsigned long long Number(OsCfgSystemInfo* a_pinfo, int a_iItem, int a_iProcessor, bool a_blRefresh) {
  if (ItemKinds(a_iItem) & PER_CPU) {
    if (a_pinfo->processors.empty()) return 0;
    return ProcessorNumber(a_pinfo->processors[a_iProcessor], a_iItem);
  }
  // Only items that change while the process runs are read again, and only for InfoGetLongLong.
  // InfoGetLong passes false, so item 16 asked through it shows the last load.
  if (a_blRefresh && (a_iItem == 11 || a_iItem == 13 || a_iItem == 15 || a_iItem == 16)) COsCfgImpl::LoadMemoryInfo();
  switch (a_iItem) {
    // The text has leading zeros, so base 10 is given explicitly; detecting the base would take
    // them for octal. "05150000" gives 5150000.
    case 4: return strtoull(a_pinfo->kernelVersion, nullptr, 10);
    case 5: return a_pinfo->distribution;
    case 6: return a_pinfo->reserved6;
    case 7: return a_pinfo->platform;
    case 8: return a_pinfo->windows;
    case 10: return a_pinfo->totalPhysical;
    case 11: return a_pinfo->availablePhysical;
    case 12: return a_pinfo->totalVirtual;
    case 13: return a_pinfo->availableVirtual;
    case 14: return a_pinfo->totalPageFile;
    case 15: return a_pinfo->availablePageFile;
    case 16: return a_pinfo->memoryLoad;
    case 35: return a_pinfo->processorCount;
    case 44: return a_pinfo->reserved44;
    default: return 0;
  }
}

// The texts returned lie in the record or in the host name buffer, not in copies; the caller must
// not free them.
const char* Text(OsCfgSystemInfo* a_pinfo, int a_iItem, int a_iProcessor) {
  if (ItemKinds(a_iItem) & PER_CPU) {
    if (a_pinfo->processors.empty()) return "***none***";
    OsCfgProcessor& cpu = a_pinfo->processors[a_iProcessor];
    return a_iItem == 33 ? cpu.modelText : a_iItem == 36 ? cpu.vendor : cpu.hyperVendor;
  }
  switch (a_iItem) {
    case 1: return a_pinfo->build;
    case 2: return a_pinfo->osName;
    case 3: return a_pinfo->osVersion;
    case 4: return a_pinfo->kernelVersion;
    case 9: return UserName(a_pinfo);
    case 41: LoadVolume(a_pinfo); return a_pinfo->volumeDeviceId;
    case 42: LoadVolume(a_pinfo); return a_pinfo->volumeSerialNumber;
    case 43: return NetworkHostname();
    case 45: return a_pinfo->osNameRaw;
    default: return "(nodata)";
  }
}

// The common checks of the four getters: the record loaded, the index below
// the processor count (for every item), the item answered by this getter.
bool Answerable(const char* a_szGetter, unsigned a_uKind, int a_iItem, int a_iProcessor, bool a_blLog) {
  // The load has to come first, as the count is 0 before it. The caller already holds the mutex,
  // which is recursive for this nested locking, and keeps it while it reads the answer.
  COsCfgImpl::LoadSystemInfo();
  long count = (long)s_oscfgsysteminfo.processorCount;
  if (a_iProcessor < 0 || a_iProcessor >= count) {
    if (a_blLog) {
      if (a_uKind == S)
        OSLOG(OS_LOG_ERROR, "COsCfg::%s: Unsupported...%d %ld >= %ld", a_szGetter, a_iItem, (long)a_iProcessor, count);
      else
        OSLOG(OS_LOG_ERROR, "COsCfg::%s: Unsupported...%ld >= %ld", a_szGetter, (long)a_iProcessor, count);
    }
    return false;
  }
  if (!(ItemKinds(a_iItem) & a_uKind)) {
    if (a_blLog) OSLOG(OS_LOG_ERROR, "COsCfg::%s: Unsupported...%d", a_szGetter, a_iItem);
    return false;
  }
  return true;
}

}  // namespace

// Turns a release into eight digits, two for each part: "5.15.0-91-generic" gives "05", "15" and
// "00", and the padding makes it "05150000". Parts beyond the eighth digit are cut off, and a null
// or empty release gives "00000000".
void COsCfgImpl::KernelVersionText(const char* a_szRelease, char* a_szText, unsigned long a_u32Size) {
  char digits[128] = "";
  std::string release = a_szRelease ? a_szRelease : "";
  size_t start = 0;
  // The limit of 64 keeps room in the buffer: at most 63 digits, one long of up to 20 characters
  // and the eight zeros fit in 128.
  while (start <= release.size() && strlen(digits) < 64) {
    size_t dot = release.find('.', start);
    std::string part = release.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    COsString::SStrCatf(digits, sizeof digits, "%02ld", strtol(part.c_str(), nullptr, 10));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  COsString::SStrCat(digits, sizeof digits, "00000000");
  COsString::SStrPrintf(a_szText, a_u32Size, "%.8s", digits);
}

// Chooses by the file's name and reads the version from the text passed in; it opens nothing
// itself. The name buffer is written only for SuSE, Mandrake, Fedora, Red Hat and Ubuntu, so the
// caller must fill it beforehand for the others.
uint32_t COsCfgImpl::DistributionFromRelease(const char* a_szFile, const char* a_szText, char* a_szName,
                                             unsigned long a_u32Size) {
  std::string text = a_szText ? a_szText : "";
  if (text.size() > kMaxReleaseFile) text.resize(kMaxReleaseFile);
  std::vector<std::string> lines = Lines(text);
  const char* name = oscfgfiles::LastComponent(a_szFile);
  if (strcmp(name, "SuSE-release") == 0) {
    const std::string* line = FirstLineStarting(lines, "VERSION");
    NameFromLine(line ? *line : std::string(), true, "suse%02ld%02ld", a_szName, a_u32Size);
    return OS_CFGDISTRIBUTION_SUSE;
  }
  if (strcmp(name, "mandrake-release") == 0) {
    const std::string* line = FirstLineStarting(lines, "release");
    NameFromLine(line ? line->substr(strlen("release")) : std::string(), false, "mandrake%02ld%02ld", a_szName,
                 a_u32Size);
    return OS_CFGDISTRIBUTION_MANDRAKE;
  }
  bool fedora = strcmp(name, "fedora-release") == 0;
  if (fedora || strcmp(name, "redhat-release") == 0) {
    // Here the word may stand anywhere in the text, but its case counts. "release 7.2" in
    // redhat-release gives "redhat0702"; without the word the digits are zeros.
    size_t at = text.find("release");
    long major = 0, minor = 0;
    if (at != std::string::npos) MajorMinor(text.c_str() + at + strlen("release"), &major, &minor);
    COsString::SStrPrintf(a_szName, a_u32Size, fedora ? "fedora%02ld%02ld" : "redhat%02ld%02ld", major, minor);
    return fedora ? OS_CFGDISTRIBUTION_FEDORA : OS_CFGDISTRIBUTION_REDHAT;
  }
  if (strcmp(name, "slackware-release") == 0) return OS_CFGDISTRIBUTION_SLACKWARE;
  if (strcmp(name, "debian-release") == 0) return OS_CFGDISTRIBUTION_DEBIAN;
  if (strcmp(name, "yellowdog-release") == 0) return OS_CFGDISTRIBUTION_YELLOWDOG;
  if (strcmp(name, "gentoo-release") == 0) return OS_CFGDISTRIBUTION_GENTOO;
  // Other distributions use this file too, so its content must name Ubuntu; otherwise the result
  // is OTHER. "DISTRIB_RELEASE=22.04" gives "ubuntu2204".
  if (strcmp(name, "lsb-release") == 0 && text.find("Ubuntu") != std::string::npos) {
    const std::string* line = FirstLineStarting(lines, "DISTRIB_RELEASE");
    NameFromLine(line ? *line : std::string(), true, "ubuntu%02ld%02ld", a_szName, a_u32Size);
    return OS_CFGDISTRIBUTION_UBUNTU;
  }
  return OS_CFGDISTRIBUTION_OTHER;
}

void COsCfgImpl::LoadSystemInfo() {
  std::lock_guard<std::recursive_mutex> guard(s_mutexSystemInfo);
  OsCfgSystemInfo& info = s_oscfgsysteminfo;
  if (info.loaded) return;
  // Set before the work is done, so that a nested call on this thread, which the recursive mutex
  // lets in, returns at once instead of loading again.
  info.loaded = true;
  info.platform = 3;
  info.distribution = OS_CFGDISTRIBUTION_OTHER;
  // Must precede LoadDistribution, which may leave the name as it finds it.
  COsString::SStrCpy(info.osName, sizeof info.osName, "LINUX");
  struct utsname names;
  char release[32] = "";
  if (uname(&names) == 0) COsString::SStrPrintf(release, sizeof release, "%s", names.release);
  KernelVersionText(release, info.osVersion, sizeof info.osVersion);
  COsString::SStrCpy(info.kernelVersion, sizeof info.kernelVersion, info.osVersion);
  COsString::SStrCpy(info.build, sizeof info.build, "0");
  LoadDistribution(&info);
  LoadProcessors(&info);
  LoadMemoryInfo();
}

// Reads the memory figures afresh, for the first load and for each refresh. If the file cannot be
// read, the earlier figures stay.
void COsCfgImpl::LoadMemoryInfo() {
  std::lock_guard<std::recursive_mutex> guard(s_mutexSystemInfo);
  OsCfgSystemInfo& info = s_oscfgsysteminfo;
  std::string text;
  if (!ReadBounded("/proc/meminfo", kMaxReleaseFile, &text)) return;
  for (const std::string& line : Lines(text)) {
    size_t at = line.find(": ");
    if (line.find(':') == std::string::npos || at == std::string::npos) continue;
    unsigned long long bytes = strtoull(line.c_str() + at + 2, nullptr, 10) * 1024ULL;
    if (StartsNoCase(line, "MemTotal")) info.totalPhysical = bytes;
    else if (StartsNoCase(line, "MemFree")) info.availablePhysical = bytes;
    else if (StartsNoCase(line, "SwapTotal")) info.totalVirtual = bytes;
    else if (StartsNoCase(line, "SwapFree")) info.availableVirtual = bytes;
  }
  // Dividing by a hundredth of the total gives the free percentage. With 16000000 kB in total and
  // 4000000 kB free, the quotient is 25 and the load 75. A total not yet known gives 0 here and
  // would otherwise be a division by zero.
  unsigned long long hundredth = info.totalPhysical / 100;
  info.memoryLoad = hundredth ? (uint32_t)(100 - info.availablePhysical / hundredth) : 0;
}

// The next getter loads everything again. Texts handed out earlier point into the record, so they
// must not be used after this call.
void COsCfgImpl::ClearSystemInfo() {
  std::lock_guard<std::recursive_mutex> guard(s_mutexSystemInfo);
  s_oscfgsysteminfo = OsCfgSystemInfo();
}

const char* COsCfgImpl::SystemOsName() {
  LoadSystemInfo();
  return s_oscfgsysteminfo.osName;
}

// The lock covers the lookup, not the caller's use of the text, which stays in shared storage. A
// refused item or index gives "(nodata)", not null.
const char* COsCfg::InfoGetString(EOSCFGINFO a_eItem, int a_iProcessor, bool a_blLog) {
  std::lock_guard<std::recursive_mutex> guard(s_mutexSystemInfo);
  if (!Answerable("InfoGetString", S, a_eItem, a_iProcessor, a_blLog)) return "(nodata)";
  return Text(&s_oscfgsysteminfo, a_eItem, a_iProcessor);
}

// The getter that rereads /proc/meminfo for the changing memory items. A refusal returns 0, which
// cannot be told from a real 0 except by the log.
unsigned long long COsCfg::InfoGetLongLong(EOSCFGINFO a_eItem, int a_iProcessor, bool a_blLog) {
  std::lock_guard<std::recursive_mutex> guard(s_mutexSystemInfo);
  if (!Answerable("InfoGetLongLong", Q, a_eItem, a_iProcessor, a_blLog)) return 0;
  return Number(&s_oscfgsysteminfo, a_eItem, a_iProcessor, true);
}

int COsCfg::InfoGetLong(EOSCFGINFO a_eItem, int a_iProcessor, bool a_blLog) {
  std::lock_guard<std::recursive_mutex> guard(s_mutexSystemInfo);
  if (!Answerable("InfoGetLong", L, a_eItem, a_iProcessor, a_blLog)) return 0;
  // The narrowing loses nothing for the kernel version, whose eight digits fit in an int.
  return (int)Number(&s_oscfgsysteminfo, a_eItem, a_iProcessor, false);
}

bool COsCfg::InfoGetBool(EOSCFGINFO a_eItem, int a_iProcessor, bool a_blLog) {
  std::lock_guard<std::recursive_mutex> guard(s_mutexSystemInfo);
  if (!Answerable("InfoGetBool", B, a_eItem, a_iProcessor, a_blLog)) return false;
  return Number(&s_oscfgsysteminfo, a_eItem, a_iProcessor, false) != 0;
}

// Index 0 is passed because the index is checked even for an item that does not depend on a
// processor.
int COsCfg::NumberOfProcessors() { return InfoGetLong(OS_CFGINFO_CPU_TOTAL, 0, true); }
