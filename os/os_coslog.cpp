// Minimal debug log: one appended line per message.  The full log (banner,
// filters, slots, fall-backs) replaces this body.
#include "os/os_coslog.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

COsLog* g_poslog = nullptr;

class COsLogImpl {
 public:
  std::string path;
  int level = 0;
  long counter = 0;
  std::mutex lock;
};

COsLog::COsLog(const char* a_szUniqueName, const char* a_szLogFile, int a_iLevel, const char* a_szFilter)
    : m_poslogimpl(new (std::nothrow) COsLogImpl) {
  if (!m_poslogimpl) return;
  m_poslogimpl->path = a_szLogFile ? a_szLogFile : "";
  m_poslogimpl->level = a_iLevel;
}

COsLog::~COsLog() {
  if (g_poslog == this) g_poslog = nullptr;
  delete m_poslogimpl;
  m_poslogimpl = nullptr;
}

void COsLog::Setup(const char* a_szLogFile, int a_iLevel, const char*, int*) {
  if (!m_poslogimpl) return;
  if (a_szLogFile) m_poslogimpl->path = a_szLogFile;
  m_poslogimpl->level = a_iLevel;
}

void COsLog::Message(const char* a_szFile, int a_iLine, unsigned int a_eFlag, const char* a_szFormat, ...) {
  if (!m_poslogimpl || m_poslogimpl->path.empty() || !a_szFormat) return;
  int saved = errno;
  const char* base = a_szFile ? strrchr(a_szFile, '/') : nullptr;
  base = base ? base + 1 : (a_szFile ? a_szFile : "");
  char name[33];
  snprintf(name, sizeof name, "%.32s", base);
  if (char* dot = strrchr(name, '.')) *dot = 0;
  char text[8192];
  va_list ap;
  va_start(ap, a_szFormat);
  vsnprintf(text, sizeof text, a_szFormat, ap);
  va_end(ap);
  std::lock_guard<std::mutex> guard(m_poslogimpl->lock);
  FILE* f = fopen(m_poslogimpl->path.c_str(), "ae");
  if (f) {
    char kind = (a_eFlag & OS_LOG_ERROR) ? 'E' : (a_eFlag & OS_LOG_PROGRAM) ? 'A' : '.';
    fprintf(f, "%05ld %-32.32s %5d %5d T%04llu V%c %s\r\n", m_poslogimpl->counter++, name, a_iLine, saved,
            (unsigned long long)syscall(SYS_gettid), kind, text);
    fclose(f);
  }
  errno = saved;
}

int COsLog::GetDebugLevel() { return m_poslogimpl ? m_poslogimpl->level : 0; }
void COsLog::SetDebugLevel(int a_iLevel) { if (m_poslogimpl) m_poslogimpl->level = a_iLevel; }
bool COsLog::GetDebugFind() { return false; }
bool COsLog::GetIsDump() { return false; }
bool COsLog::GetIsMdns() { return false; }
bool COsLog::GetIsPreserve() { return false; }
bool COsLog::GetIsNetXfer() { return false; }
bool COsLog::IsFlushing() { return false; }
void COsLog::SetNetXfer(bool) {}
int COsLog::GetDsState() { return 0; }
void COsLog::SetDsState(int) {}
bool COsLog::GetIsTWAIN() { return m_poslogimpl != nullptr; }
void COsLog::EnableAssert(int) {}
int COsLog::SetHopeless(int) { return 0; }
void COsLog::GetFilename(char* a_szBuffer, unsigned long a_u32Size) {
  if (a_szBuffer && a_u32Size && m_poslogimpl) snprintf(a_szBuffer, a_u32Size, "%s", m_poslogimpl->path.c_str());
}
EOSSTS COsLog::GetLogFile(char* a_szBuffer, unsigned long a_u32Size) {
  if (!m_poslogimpl) return OS_STS_FAIL;
  if (!a_szBuffer || m_poslogimpl->path.size() > a_u32Size - 1) return OS_STS_BAD_ARGUMENT;
  snprintf(a_szBuffer, a_u32Size, "%s", m_poslogimpl->path.c_str());
  return OS_STS_SUCCESS;
}
void COsLog::Flush() {}
int COsLog::DisplayLength() { return 0; }
unsigned long long COsLog::GetStackUsage() { return 0; }
void COsLog::LogMemoryUsage() {}
void COsLog::Assert() {}
