// The body of the debug log, shared by its source files only.
#ifndef OS_COSLOGIMPL_H
#define OS_COSLOGIMPL_H

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "os/os_coslog.h"
#include "os/os_costime.h"

// Bits of the level word as the log reads them.
enum : int {
  OS_LOG_LEVEL_PRESERVE = 0x2,
  OS_LOG_LEVEL_FLUSHEVERY = 0x4,
  OS_LOG_LEVEL_WIREONLY = 0x10,
  OS_LOG_LEVEL_COMPARABLE = 0x20,
  OS_LOG_LEVEL_MEMONLY = 0x40,
  OS_LOG_LEVEL_DUMP = 0x100,
  OS_LOG_LEVEL_FIND = 0x400,
  OS_LOG_LEVEL_ERRORSONLY = 0x800,
  OS_LOG_LEVEL_MDNS = 0x2000,
  OS_LOG_LEVEL_NETXFER = 0x4000,
};

enum : unsigned long {
  OS_LOG_SLOTS = 64,
  OS_LOG_FILTER_SIZE = 128,
  OS_LOG_FILTER_WORDS = 32,
  OS_LOG_PREFIX_SIZE = 4096,
  OS_LOG_LINE_SIZE = 0x100000,
};

// One thread's working place: everything a line needs lives here, so that
// writing a line allocates nothing.
struct OsLogSlot {
  std::atomic<unsigned long long> u64Owner{0};  // kernel thread id; 0 = free
  // The owner is inside Message.  Cleared with release order when a line is
  // done, so a thread that later takes over the slot of an ended owner sees
  // every write that owner made to it.
  std::atomic<bool> blBusy{false};
  char cKind = '.';
  int iErrno = 0;
  int iLine = 0;
  int iFd = -1;  // the log file, open only while a line is written
  uint32_t u32Number = 0;  // the number this line shows
  OsTimeRecord time = {};
  long long i64ExtraTime = 0;  // always 0 from the local-time source
  char szSource[512] = "";
  char szPath[512] = "";   // this line's copy of the log path
  char szBuild[512] = "";  // scratch for re-creating directories
  char szPrefix[OS_LOG_PREFIX_SIZE] = "";
};

class COsLogCollector;

class COsLogImpl {
 public:
  // Guards the path, the filter and the shown filter, which Setup changes
  // while other threads write lines.
  std::mutex m_mutexConfig;
  // Held only while a thread without a slot chooses one.
  std::mutex m_mutexSlot;
  // Held from the copy into the shared line buffer until the line is on
  // disk, so that lines never interleave.
  std::mutex m_mutexLine;

  std::atomic<int> m_iLevel{0};
  std::atomic<int*> m_piDsState{nullptr};
  std::atomic<int> m_iAssertMode{3};
  std::atomic<bool> m_blFirstLine{true};

  char* m_apszFilter[OS_LOG_FILTER_WORDS + 1] = {};
  std::atomic<int> m_iFilterWords{0};
  char m_szFilterWork[OS_LOG_FILTER_SIZE] = "";
  char m_szFilterSplit[OS_LOG_FILTER_SIZE] = "";  // the working text cut into the words of the list
  char m_szPath[512] = "";
  std::atomic<int> m_iRequestedLevel{0};
  char m_szFilterShown[OS_LOG_FILTER_SIZE] = "";
  std::atomic<int> m_iDump{0};
  char m_szUniqueName[64] = "";
  std::atomic<bool> m_blMdns{false};
  std::atomic<bool> m_blNetXfer{false};
  std::atomic<int> m_iPreserve{0};
  std::atomic<int> m_iBannerPending{0};
  std::atomic<uint32_t> m_u32Counter{0xffffffffu};
  std::atomic<int> m_iFlushing{0};
  std::atomic<int> m_iHopeless{0};
  std::atomic<int> m_iFind{0};
  std::atomic<bool> m_blDirectoryVerified{false};
  std::atomic<bool> m_blErrorsOnly{false};
  // The path names our private fallback file: reopened without following
  // links and only while it is still ours.
  std::atomic<bool> m_blPrivateFallback{false};

  OsLogSlot m_aslot[OS_LOG_SLOTS];
  int m_iDefaultDsState = 9;
  // The log collector joined by the first Setup that names a log file.
  COsLogCollector* m_poslogcollector = nullptr;

  // Construction and Setup (os_coslog.cpp).
  void Construct(const char* a_szUniqueName, const char* a_szLogFile, int a_iLevel, const char* a_szFilter);
  void Setup(const char* a_szLogFile, int a_iLevel, const char* a_szFilter, int* a_piDsState);
  void SplitFilter();
  void SetPath(const char* a_szPath, bool a_blPrivateFallback);
  void CopyPath(char* a_szOut, unsigned long a_u32Size);
  void JoinCollector();

  // Writing lines (os_coslog_message.cpp).
  void MessageV(const char* a_szFile, int a_iLine, unsigned int a_eFlag, const char* a_szFormat, va_list a_args);
  bool PassesGates(unsigned int a_eFlag);
  OsLogSlot* FindSlot();
  bool PassesFilter(const char* a_szSource);
  bool VerifyDirectory(OsLogSlot* a_pslot);
  void ApplyDebugDirectory(OsLogSlot* a_pslot);
  bool OpenLogFile(OsLogSlot* a_pslot);
  int OpenForAppend(const char* a_szPath, bool a_blReadToo);
  int OpenPrivateFallback(OsLogSlot* a_pslot);
  void CreateDirectoryChain(OsLogSlot* a_pslot);
  void StampLine(OsLogSlot* a_pslot);
  int FormatPrefix(OsLogSlot* a_pslot, char* a_szOut, unsigned long a_u32Size, bool a_blExtraTime);
  void WriteLine(OsLogSlot* a_pslot, unsigned int a_eFlag, const char* a_szFormat, va_list a_args);
  void FinishMessage(const char* a_szFile, int a_iLine, unsigned int a_eFlag, const char* a_szFormat);
  void Flush();
  int DataSourceState();

  // The banner at the head of a new file (os_coslog_banner.cpp).
  void WriteBanner(OsLogSlot* a_pslot);
};

// The log's own small helpers (os_coslog_platform.cpp).
namespace oslogplatform {
// Modes for what the log creates: the configured creation mask, kept within
// 0755 for folders and 0644 for files.
unsigned int FolderMode();
unsigned int FileMode();
// A configuration value of the identity section (null without a store).
const char* ConfigValue(unsigned int a_u32Tag);
long ConfigNumber(unsigned int a_u32Tag);
}  // namespace oslogplatform

#endif
