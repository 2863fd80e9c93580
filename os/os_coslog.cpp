// The debug log's handle, its construction and its re-configuration.
#include "os/os_coslog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslogcollector.h"
#include "os/os_coslogimpl.h"
#include "os/os_cosstring.h"

// Backs the process-wide debug log: a thin COsLog handle forwards to a COsLogImpl body that holds
// the path, filter, level and flags. Construct gives the body its first settings, and Setup may
// later replace them. Both turn a log name, possibly of the form "@VAR@rest", into a path and cut
// the filter text into words. Path and filter changes in Setup are made under m_mutexConfig, while
// level and flags are stored outside it. Once a path is known, Setup also tries to join a log
// collector. If the body could not be allocated, the handle's calls do nothing or answer a fixed
// default.
COsLog* g_poslog = nullptr;

namespace {

// The assertion mode of the static hook, read once.
std::atomic<int> s_iAssertMode{-1};

void LowerCase(char* a_szText) {
  // The cast matters: tolower is undefined for negative values other than EOF, which a plain char
  // above 0x7F can be.
  for (char* p = a_szText; *p; ++p) *p = (char)tolower((unsigned char)*p);
}

// The compact UTC time, 17 digits.
void CompactUtcTime(char* a_szOut, int a_iSize) {
  OsTimeRecord now;
  COsTime::GetSystemTime(&now, nullptr);
  COsTime::GetStringTime(&now, a_szOut, a_iSize);
}

// With VSQ_LOGDIR set, every log of the process goes to that folder under a
// time-stamped name, whatever name it was given.
void ApplyLogDirectory(char* a_szPath, unsigned long a_u32Size) {
  char folder[512];
  if (COsCfg::GetEnv("VSQ_LOGDIR", nullptr, sizeof folder, folder) != OS_STS_SUCCESS || !folder[0]) return;
  char stamp[32];
  CompactUtcTime(stamp, sizeof stamp);
  char path[512];
  // snprintf answers the length it wanted to write, so a result that would be cut is dropped and
  // the caller's path stays as it was.
  if (snprintf(path, sizeof path, "%s/vsq_%s.log", folder, stamp) >= (int)sizeof path) return;
  COsString::SStrCpy(a_szPath, a_u32Size, path);
}

// The file name of this module, after the module path has twice been cut
// at a last '/' that stands at index 1 to 7.
void ModuleFileName(char* a_szOut, unsigned long a_u32Size) {
  char module[512];
  COsCfg::GetModuleName((const void*)&ModuleFileName, module, sizeof module, false);
  // A module text of "/usr/lib/a.so" has its last slash at index 8, is not cut and gives "a.so".
  // "/opt/a/b.so" is cut at 6, then at 4, and gives "opt".
  for (int cut = 0; cut < 2; ++cut) {
    char* slash = strrchr(module, '/');
    if (slash && slash - module >= 1 && slash - module <= 7) *slash = 0;
  }
  const char* slash = strrchr(module, '/');
  snprintf(a_szOut, a_u32Size, "%s", slash ? slash + 1 : module);
}

// "@VAR@rest": the value of VAR (default ".") followed by rest.  False when
// the name is not of that form (its only '@' is its first character).
bool ExpandVariableName(const char* a_szName, char* a_szOut, unsigned long a_u32Size) {
  // The name must not be empty, since the first character is skipped unseen; both callers have
  // already found an '@' in it. The last '@' ends the variable: "@DIR@/a.log" gives "DIR" and
  // "/a.log", and "@@/a.log" gives an empty variable and so "./a.log".
  const char* body = a_szName + 1;
  const char* at = strrchr(body, '@');
  if (!at) return false;
  char variable[512];
  snprintf(variable, sizeof variable, "%.*s", (int)(at - body), body);
  char value[512] = ".";
  if (!variable[0] || COsCfg::GetEnv(variable, ".", sizeof value, value) == OS_STS_BUFFER_TOO_SMALL)
    COsString::SStrCpy(value, sizeof value, ".");
  // A result that does not fit is emptied rather than cut, and the answer is still true: the form
  // was recognised, so callers do not fall back to the literal name.
  if (snprintf(a_szOut, a_u32Size, "%s%s", value, at + 1) >= (int)a_u32Size) a_szOut[0] = 0;
  return true;
}

// The log path at construction.
void ConstructionPath(const char* a_szLogFile, char* a_szPath, unsigned long a_u32Size) {
  a_szPath[0] = 0;
  if (!a_szLogFile || strlen(a_szLogFile) >= 512) return;
  // A plain name is taken as it stands: neither the module name nor VSQ_LOGDIR is applied to it
  // here, unlike in SetupPath.
  if (!strchr(a_szLogFile, '@')) {
    COsFile::PathSet(a_szPath, a_u32Size, a_szLogFile);
    return;
  }
  char expanded[512];
  if (!ExpandVariableName(a_szLogFile, expanded, sizeof expanded)) {
    COsLog::Assert();
    COsFile::PathSet(a_szPath, a_u32Size, a_szLogFile);
    return;
  }
  char path[512];
  COsFile::PathSet(path, sizeof path, expanded);
  // The extension goes so that the module name can be put before a new ".log": "/tmp/a.log" in
  // module "m.so" becomes "/tmp/a_m.so.log".
  if (char* dot = strrchr(path, '.')) *dot = 0;
  char module[512];
  ModuleFileName(module, sizeof module);
  if (snprintf(a_szPath, a_u32Size, "%s_%s.log", path, module) >= (int)a_u32Size) {
    // An empty path makes Construct mark the log hopeless.
    a_szPath[0] = 0;
    return;
  }
  ApplyLogDirectory(a_szPath, a_u32Size);
}

// The log path that Setup gives; false when the name is refused.
bool SetupPath(const char* a_szLogFile, char* a_szPath, unsigned long a_u32Size) {
  if (strlen(a_szLogFile) >= a_u32Size) {
    COsString::SStrCpy(a_szPath, a_u32Size, a_szLogFile);  // reports the refusal
    return false;
  }
  // ExpandVariableName writes nothing when it answers false, so the literal name can still be
  // copied into the same buffer.
  if (!strchr(a_szLogFile, '@') || !ExpandVariableName(a_szLogFile, a_szPath, a_u32Size)) {
    if (strchr(a_szLogFile, '@')) COsLog::Assert();
    COsString::SStrCpy(a_szPath, a_u32Size, a_szLogFile);
  }
  ApplyLogDirectory(a_szPath, a_u32Size);
  return true;
}

// The filter words that stand for groups of source names.
const char* FilterKeyword(const char* a_szWord) {
  // Each expansion ends in a space because Setup appends it directly before the next word.
  if (strcasecmp(a_szWord, "TWAIN") == 0) return "vsqdat twn_ db_cdbdatum ";
  if (strcasecmp(a_szWord, "WIRE") == 0) return "vsqhal vsqprot ";
  if (strcasecmp(a_szWord, "XML") == 0) return "twn_ctwngui img_cimgzibro ";
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Body

void COsLogImpl::Construct(const char* a_szUniqueName, const char* a_szLogFile, int a_iLevel,
                           const char* a_szFilter) {
  // Until Setup passes a state word of the host, the state lives in the body itself, so the
  // pointer can be followed at once.
  m_piDsState = &m_iDefaultDsState;
  snprintf(m_szUniqueName, sizeof m_szUniqueName, "%s", a_szUniqueName ? a_szUniqueName : "");
  m_blFirstLine = true;
  m_iAssertMode = COsCfg::GetEnvLong("VSQ_ASSERT", 3);

  m_iRequestedLevel = a_iLevel;
  if (a_iLevel & OS_LOG_LEVEL_DUMP) m_iDump = 1;
  if (a_iLevel & OS_LOG_LEVEL_MDNS) m_blMdns = true;
  if (a_iLevel & OS_LOG_LEVEL_NETXFER) m_blNetXfer = true;
  // These three bits live on as separate flags, so they are taken out of the level;
  // m_iRequestedLevel keeps the value as it was given.
  a_iLevel &= ~(OS_LOG_LEVEL_DUMP | OS_LOG_LEVEL_MDNS | OS_LOG_LEVEL_NETXFER);

  ConstructionPath(a_szLogFile, m_szPath, sizeof m_szPath);

  if (a_szFilter && strlen(a_szFilter) < OS_LOG_FILTER_SIZE) {
    COsString::SStrCpy(m_szFilterWork, sizeof m_szFilterWork, a_szFilter);
    COsString::SStrCpy(m_szFilterShown, sizeof m_szFilterShown, a_szFilter);
  }
  SplitFilter();

  m_iBannerPending = 1;
  m_iPreserve = 0;
  m_u32Counter = 0xffffffffu;
  m_iFlushing = 0;
  m_iHopeless = m_szPath[0] ? 0 : 1;

  if (a_iLevel & OS_LOG_LEVEL_FIND) m_iFind = 1;
  a_iLevel &= ~OS_LOG_LEVEL_FIND;
  if (a_iLevel & OS_LOG_LEVEL_ERRORSONLY) m_blErrorsOnly = true;
  m_iLevel = a_iLevel;
}

// Cuts the working text into the word list.  The working text itself stays
// whole, so that a later Setup without a filter keeps every word.
void COsLogImpl::SplitFilter() {
  // strtok_r writes terminators into its text, hence the separate copy. The entries of
  // m_apszFilter point into that copy, so each new split overwrites the words of the previous one.
  // Words beyond OS_LOG_FILTER_WORDS are dropped, and the null after the last word needs one slot
  // more than that limit.
  memcpy(m_szFilterSplit, m_szFilterWork, sizeof m_szFilterSplit);
  int count = 0;
  char* cursor = nullptr;
  for (char* word = strtok_r(m_szFilterSplit, " \t", &cursor); word && count < (int)OS_LOG_FILTER_WORDS;
       word = strtok_r(nullptr, " \t", &cursor))
    m_apszFilter[count++] = word;
  m_apszFilter[count] = nullptr;
  m_iFilterWords = count;
}

void COsLogImpl::SetPath(const char* a_szPath, bool a_blPrivateFallback) {
  std::lock_guard<std::mutex> config(m_mutexConfig);
  snprintf(m_szPath, sizeof m_szPath, "%s", a_szPath);
  m_blPrivateFallback = a_blPrivateFallback;
}

void COsLogImpl::CopyPath(char* a_szOut, unsigned long a_u32Size) {
  std::lock_guard<std::mutex> config(m_mutexConfig);
  snprintf(a_szOut, a_u32Size, "%s", m_szPath);
}

void COsLogImpl::Setup(const char* a_szLogFile, int a_iLevel, const char* a_szFilter, int* a_piDsState) {
  m_blFirstLine = true;
  {
    // This lock ends with the block because SetPath and CopyPath, reached further down, take the
    // same non-recursive mutex and would deadlock.
    std::lock_guard<std::mutex> config(m_mutexConfig);
    if (!a_szLogFile) {
      // Without a name the current path stays in use. If there is none either, Setup stops here,
      // before filter, level, collector or state word are touched.
      if (!m_szPath[0]) {
        m_iHopeless = 1;
        return;
      }
      m_iHopeless = 0;
      m_iBannerPending = 0;
    } else {
      m_iHopeless = 0;
      // The name is compared as given, before any '@' expansion, so "@DIR@/a.log" counts as
      // different from the "/tmp/a.log" it may stand for.
      if (!m_iBannerPending && strcmp(a_szLogFile, m_szPath) != 0) m_iBannerPending = 1;
    }

    // Without a usable new filter the shown text ends up empty, while the working text, and with
    // it the active words, is kept.
    m_szFilterShown[0] = 0;
    if (a_szFilter && strlen(a_szFilter) < OS_LOG_FILTER_SIZE) {
      char words[OS_LOG_FILTER_SIZE];
      memcpy(words, a_szFilter, strlen(a_szFilter) + 1);
      char* cursor = nullptr;
      for (char* word = strtok_r(words, " \t", &cursor); word; word = strtok_r(nullptr, " \t", &cursor)) {
        // "wire DB_X" is built up as "vsqhal vsqprot DB_X ", then loses its last space and becomes
        // "vsqhal vsqprot db_x".
        const char* keyword = FilterKeyword(word);
        if (keyword)
          LogSStrCat(m_szFilterShown, sizeof m_szFilterShown, keyword);
        else
          LogSStrCatf(m_szFilterShown, sizeof m_szFilterShown, "%s ", word);
      }
      size_t length = strlen(m_szFilterShown);
      if (length && m_szFilterShown[length - 1] == ' ') m_szFilterShown[length - 1] = 0;
      LowerCase(m_szFilterShown);
      memcpy(m_szFilterWork, m_szFilterShown, sizeof m_szFilterWork);
    }
    // Also lowers a filter that came from Construct, which stores it in the case it was given.
    LowerCase(m_szFilterWork);
    SplitFilter();
  }

  m_iRequestedLevel = a_iLevel;
  // Setup only switches these flags on; leaving a bit out of a later level does not clear its
  // flag.
  if (a_iLevel & OS_LOG_LEVEL_DUMP) m_iDump = 1;
  if (a_iLevel & OS_LOG_LEVEL_MDNS) m_blMdns = true;
  if (a_iLevel & OS_LOG_LEVEL_NETXFER) m_blNetXfer = true;
  a_iLevel &= ~(OS_LOG_LEVEL_DUMP | OS_LOG_LEVEL_MDNS | OS_LOG_LEVEL_NETXFER);
  if (a_iLevel & OS_LOG_LEVEL_PRESERVE) m_iPreserve = 1;
  if (a_iLevel & OS_LOG_LEVEL_FIND) m_iFind = 1;
  if (a_iLevel & OS_LOG_LEVEL_ERRORSONLY) m_blErrorsOnly = true;
  m_iLevel = a_iLevel & ~(OS_LOG_LEVEL_PRESERVE | OS_LOG_LEVEL_FIND);

  if (a_szLogFile) {
    char path[512];
    // The path is worked out in a local buffer without the lock; a refused name leaves the old
    // path in force.
    if (SetupPath(a_szLogFile, path, sizeof path)) SetPath(path, false);
  }
  // Must follow SetPath, since the collector is created for the path stored at this moment.
  JoinCollector();
  // Only the pointer is kept, so the caller's word must stay valid for as long as this log uses
  // it.
  if (a_piDsState) m_piDsState = a_piDsState;
}

// A process that logs joins a running log collector once, for its log path;
// without one it logs on its own.
void COsLogImpl::JoinCollector() {
  // A joined collector is kept even if a later Setup changes the path.
  if (m_poslogcollector) return;
  char path[512];
  CopyPath(path, sizeof path);
  if (!path[0]) return;
  m_poslogcollector = new (std::nothrow) COsLogCollector(path);
  if (m_poslogcollector && !m_poslogcollector->Start()) {
    // Resetting the pointer after a failed start lets the next Setup try again.
    delete m_poslogcollector;
    m_poslogcollector = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Handle

COsLog::COsLog(const char* a_szUniqueName, const char* a_szLogFile, int a_iLevel, const char* a_szFilter)
    : m_poslogimpl(new (std::nothrow) COsLogImpl) {
  if (m_poslogimpl) m_poslogimpl->Construct(a_szUniqueName, a_szLogFile, a_iLevel, a_szFilter);
}

COsLog::~COsLog() {
  if (!m_poslogimpl) return;
  // Has to come first, while the body and its collector still exist to take the message.
  if (GetDebugLevel()) Message(__FILE__, __LINE__, OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)this);
  // Another log may be the published one by now, and that one must stay.
  if (g_poslog == this) g_poslog = nullptr;
  // Its teardown logs nothing now that the log is no longer published.
  delete m_poslogimpl->m_poslogcollector;
  m_poslogimpl->m_poslogcollector = nullptr;
  delete m_poslogimpl;
  m_poslogimpl = nullptr;
}

void COsLog::Setup(const char* a_szLogFile, int a_iLevel, const char* a_szFilter, int* a_piDsState) {
  if (!m_poslogimpl) return;
  m_poslogimpl->Setup(a_szLogFile, a_iLevel, a_szFilter, a_piDsState);
  // Tests the level that Setup has just stored, not the earlier one.
  if (GetDebugLevel()) Message(__FILE__, __LINE__, OS_LOG_TASK, "### OsServicesStart...");
}

void COsLog::Message(const char* a_szFile, int a_iLine, unsigned int a_eFlag, const char* a_szFormat, ...) {
  if (!m_poslogimpl) return;
  va_list args;
  va_start(args, a_szFormat);
  m_poslogimpl->MessageV(a_szFile, a_iLine, a_eFlag, a_szFormat, args);
  va_end(args);
}

// The relaxed load yields just the number; it does not promise that a path or filter set by
// another thread is visible too.
int COsLog::GetDebugLevel() { return m_poslogimpl ? m_poslogimpl->m_iLevel.load(std::memory_order_relaxed) : 0; }
void COsLog::SetDebugLevel(int a_iLevel) {
  if (m_poslogimpl) m_poslogimpl->m_iLevel = a_iLevel;
}
bool COsLog::GetDebugFind() { return m_poslogimpl && m_poslogimpl->m_iFind; }
bool COsLog::GetIsDump() { return m_poslogimpl && m_poslogimpl->m_iDump; }
bool COsLog::GetIsMdns() { return m_poslogimpl && m_poslogimpl->m_blMdns; }
bool COsLog::GetIsPreserve() { return m_poslogimpl && m_poslogimpl->m_iPreserve; }
bool COsLog::GetIsNetXfer() { return m_poslogimpl && m_poslogimpl->m_blNetXfer; }
bool COsLog::IsFlushing() { return m_poslogimpl && m_poslogimpl->m_iFlushing; }
void COsLog::SetNetXfer(bool a_bl) {
  if (m_poslogimpl) m_poslogimpl->m_blNetXfer = a_bl;
}

int COsLog::GetDsState() { return m_poslogimpl ? m_poslogimpl->DataSourceState() : 0; }

void COsLog::SetDsState(int a_iState) {
  if (!m_poslogimpl) return;
  // The state word may belong to the host and is read by every thread that
  // logs: only its low byte changes, in one atomic step.
  int* state = m_poslogimpl->m_piDsState;
  int old = __atomic_load_n(state, __ATOMIC_RELAXED);
  // A failed exchange reloads old with the current value, so the next round merges into what
  // another thread wrote. With the word at 0x1203, state 5 gives 0x1205. The weak form may fail
  // without cause, which the loop absorbs.
  while (!__atomic_compare_exchange_n(state, &old, (old & ~0xff) | (a_iState & 0xff), true, __ATOMIC_RELAXED,
                                      __ATOMIC_RELAXED)) {
  }
}

bool COsLog::GetIsTWAIN() {
  return m_poslogimpl && __atomic_load_n(m_poslogimpl->m_piDsState.load(), __ATOMIC_RELAXED) != 9;
}

void COsLog::EnableAssert(int a_iMode) {
  if (m_poslogimpl) m_poslogimpl->m_iAssertMode = a_iMode;
}

int COsLog::SetHopeless(int a_iHopeless) {
  // The previous value is returned in the same atomic step, so a caller can put it back later.
  return m_poslogimpl ? m_poslogimpl->m_iHopeless.exchange(a_iHopeless) : 1;
}

void COsLog::GetFilename(char* a_szBuffer, unsigned long a_u32Size) {
  if (!a_szBuffer || !m_poslogimpl) return;
  char path[512];
  m_poslogimpl->CopyPath(path, sizeof path);
  COsFile::PathSet(a_szBuffer, a_u32Size, path);
}

EOSSTS COsLog::GetLogFile(char* a_szBuffer, unsigned long a_u32Size) {
  if (!m_poslogimpl) return OS_STS_FAIL;
  char path[512];
  m_poslogimpl->CopyPath(path, sizeof path);
  // Zero is ruled out before the subtraction, which would wrap to a huge limit. A path of 10
  // characters needs a size of at least 11.
  if (!a_szBuffer || a_u32Size == 0 || strlen(path) > a_u32Size - 1) return OS_STS_BAD_ARGUMENT;
  COsString::SStrCpy(a_szBuffer, a_u32Size, path);
  return OS_STS_SUCCESS;
}

void COsLog::Flush() {
  if (m_poslogimpl) m_poslogimpl->Flush();
}

int COsLog::DisplayLength() { return (int)oslogplatform::ConfigNumber(OS_CFGTAG_DEBUGDISPLAYLENGTH); }

unsigned long long COsLog::GetStackUsage() { return 0; }

void COsLog::LogMemoryUsage() {
  if (g_poslog) (void)g_poslog->GetDebugLevel();
}

void COsLog::Assert() {
  // A hook to break on where execution should not arrive.
  int expected = -1;
  // The environment is consulted on each call, but the value is stored only while the mode is
  // still -1.
  s_iAssertMode.compare_exchange_strong(expected, COsCfg::GetEnvLong("VSQ_ASSERT", 3));
}
