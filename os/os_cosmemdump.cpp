// Diagnostics of the memory manager: the table written into the log, and
// the process's memory map written into a file of the log directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosmemimpl.h"
#include "os/os_costime.h"

namespace {

// Known types come back as string literals and leave the buffer alone; any other number is written
// into it, so 42 gives "?42", and that result lives only as long as the caller's buffer.
const char* TypeName(int a_eType, char* a_szBuf, size_t a_size) {
  switch (a_eType) {
    case OS_MEMTYPE_UNDEFINED: return "undefined";
    case OS_MEMTYPE_MALLOC: return "malloc";
    case OS_MEMTYPE_GLOBALALLOC: return "globalalloc";
    case OS_MEMTYPE_VIRTUAL: return "virtual";
    case OS_MEMTYPE_MEMORYMAP: return "memorymap";
    case OS_MEMTYPE_EXTERNAL: return "external";
    case OS_MEMTYPE_DSM: return "dsm";
    case OS_MEMTYPE_LAST: return "last";
    default: snprintf(a_szBuf, a_size, "?%d", a_eType); return a_szBuf;
  }
}

bool IsEmpty(const OsMemInfo& a_e) {
  return !a_e.eosmemtype && !a_e.pvMem && !a_e.u64Size && !a_e.u64Offset && !a_e.u64Mapped && !a_e.szName[0] &&
         !a_e.u32Flags && !a_e.pfile;
}

void DumpLine(unsigned int a_eFlag, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
void DumpLine(unsigned int a_eFlag, const char* a_szFormat, ...) {
  if (!g_poslog) return;
  char text[1024];
  va_list ap;
  va_start(ap, a_szFormat);
  vsnprintf(text, sizeof text, a_szFormat, ap);
  va_end(ap);
  // The finished text goes in as an argument of "%s", so a percent sign in a file name is not read
  // as a format a second time.
  g_poslog->Message(__FILE__, __LINE__, a_eFlag, "%s", text);
}

// "_HHMMSSmmm" of the local time.
void TimeSuffix(char* a_szBuf, size_t a_size) {
  OsTimeRecord now = {};
  COsTime::GetLocalTime(&now, 0, nullptr);
  snprintf(a_szBuf, a_size, "_%02d%02d%02d%03d", now.u16Hour, now.u16Minute, now.u16Second, now.u16Milliseconds);
}

// Copies a /proc file into a descriptor.
bool CopyProcFile(const char* a_szPath, int a_fdOut) {
  // Files in /proc report a size of 0, so the loop reads until read returns 0 instead of asking
  // for the length.
  int in = open(a_szPath, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buf[16384];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!OsFileWriteAll(a_fdOut, buf, (unsigned long)n)) {
      ok = false;
      break;
    }
  }
  close(in);
  return ok;
}

// The first line names the process as pmap does: "pid:   command line".
void WriteProcessLine(int a_fd) {
  char cmd[1024] = "";
  int in = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  // One byte stays free for the terminator. A failed open or read counts as an empty command line,
  // so the pid is still written.
  ssize_t n = in >= 0 ? read(in, cmd, sizeof cmd - 1) : -1;
  if (in >= 0) close(in);
  if (n < 0) n = 0;
  // The kernel ends each argument with a null byte: the 8 bytes of "prog", "-x" and their
  // terminators become "prog -x", with n going from 8 to 7.
  for (ssize_t i = 0; i < n; i++)
    if (cmd[i] == 0) cmd[i] = ' ';
  while (n > 0 && cmd[n - 1] == ' ') n--;
  cmd[n] = 0;
  char line[1200];
  int len = snprintf(line, sizeof line, "%d:   %s\n", (int)getpid(), cmd);
  if (len > 0) OsFileWriteAll(a_fd, line, (size_t)len < sizeof line ? (unsigned long)len : sizeof line - 1);
}

}  // namespace

// A null address lists the whole table, any other only the entries at exactly that address.
// SharedAlloc calls this with the table lock held, which works because the lock is recursive.
void COsMem::Dump(void* a_pvAddress) {
  MEM_BODY_OR();
  COsMemImpl& m = *m_posmemimpl;
  // The table may grow under another thread: hold it while it is read.
  std::lock_guard<std::recursive_mutex> guard(m.m_tableLock);
  DumpLine(OS_LOG_INFO, "mem>>> OsMemDump begin...");
  // EntryCount is the mark up to which slots have ever been used, so released slots can lie in
  // this range too and are skipped by IsEmpty.
  for (size_t i = 0; i < m.EntryCount(); i++) {
    OsMemInfo& e = m.EntryAt(i);
    if (IsEmpty(e) || (a_pvAddress && e.pvMem != a_pvAddress)) continue;
    char type[16];
    DumpLine(OS_LOG_INFO, "mem>>> %04d %12s %p(%p) s:%u o:%u v:%u f:%p <%s>", (int)i,
             TypeName(e.eosmemtype, type, sizeof type), e.pvMem, (void*)&e.pvMem, (unsigned)e.u64Size,
             (unsigned)e.u64Offset, (unsigned)e.u64Mapped, (void*)e.pfile, e.szName);
  }
  DumpLine(OS_LOG_INFO, "mem>>> OsMemDump end...");
}

void COsMem::DumpSystem(const char* a_szName) {
  MEM_BODY_OR();
  OSLOGDBG(OS_LOG_INFO, "mem>>> DumpSystem running...");
  char suffix[32];
  TimeSuffix(suffix, sizeof suffix);
  std::string name;
  if (!a_szName || !*a_szName) {
    name = std::string("VsqMem") + suffix + ".txt";
  } else {
    name = a_szName;
    // At 14:05:09.007 "VsqMemCrash.txt" becomes "VsqMemCrash_140509007.txt"; without a dot the
    // suffix goes to the end. It holds no date, so the same millisecond of another day gives the
    // same name.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
      name += suffix;
    else
      name.insert(dot, suffix);
  }
  const char* dir = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : nullptr;
  if (!dir || !*dir) {
    // Without a log directory the file would land in the working directory.
    OSLOG(OS_LOG_ERROR, "mem>>> error creating...<%s>", name.c_str());
    return;
  }
  char path[OS_PATH_SIZE];
  if (!OsFilePathJoin(path, sizeof path, dir, name.c_str())) {
    OSLOG(OS_LOG_ERROR, "mem>>> error creating...<%s/%s>", dir, name.c_str());
    return;
  }
  // The map shows where everything lives: private to this user.
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A symbolic link at this path makes the open fail because of O_NOFOLLOW and ends here as well;
  // an ordinary file of that name is emptied and written anew.
  if (fd < 0) {
    OSLOG(OS_LOG_ERROR, "mem>>> error creating...<%s>", path);
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> DumpSystem writing /proc/self/maps...<%s>", path);
  WriteProcessLine(fd);
  if (!CopyProcFile("/proc/self/maps", fd)) OSLOG(OS_LOG_ERROR, "mem>>> error creating...<%s>", path);
  close(fd);
}
