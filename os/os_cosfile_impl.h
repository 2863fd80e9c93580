// The file object's body and the helpers its sources share.  Internal to
// the os_cosfile sources.
#ifndef OS_COSFILE_IMPL_H
#define OS_COSFILE_IMPL_H

#include <cstdio>
#include <ctime>
#include <mutex>

#include "os/os_cosfile.h"
#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costhread.h"

// Every line of the file layer carries the same source name, whichever of
// its sources writes it.
#define FILELOG(flag, ...) OSLOG_AS("os_cosfile.cpp", flag, __VA_ARGS__)
#define FILELOGDBG(flag, ...) OSLOGDBG_AS("os_cosfile.cpp", flag, __VA_ARGS__)

// The test a file object's operation starts with: without a body it logs
// and returns what follows (nothing for a void operation).
#define FILE_BODY_OR(...)                                 \
  do {                                                    \
    if (!m_posfileimpl) {                                 \
      FILELOG(OS_LOG_ERROR, "m_posfileimpl is null..."); \
      return __VA_ARGS__;                                 \
    }                                                     \
  } while (0)

enum : unsigned int {
  OS_FILE_LOCK_SLOTS = 64,
  OS_FILE_PRINTF_SIZE = 65536,
};

struct OsFileLockSlot {
  unsigned long long u64Offset;
  unsigned long long u64Length;  // 0: free
};

// The state of one file object, zero-filled when the body is built.
struct OsFileMonitor;
struct OsFileEditLine;

struct OsFileState {
  char szName[OS_PATH_SIZE];
  OsFileLockSlot aslot[OS_FILE_LOCK_SLOTS];
  unsigned int u32PrintfSize;
  char* pszPrintf;
  COsFile* posfileOwner;
  FILE* pfile;
  EOSFILEOPEN eosfileopen;
  std::mutex slotLock;
  void* pvLibrary;
  OsFileMonitor* pmonitor;      // made by the first MonitorStart
  OsFileEditLine* peditline;    // made by EditLineInit
  COsThread* posthreadSound;    // the sound player's child, made on first use
};

class COsFileImpl {
 public:
  explicit COsFileImpl(COsFile* a_posfileOwner);
  ~COsFileImpl();
  bool IsValid() const { return m_pstate != nullptr; }

  // The block compressor: a piece of a file (at most 32 MiB) to and from a
  // VSQCMP01 stream of blocks of at most 65,536 bytes.  The output lengths
  // hold the capacity of the output buffer on entry and the bytes produced
  // on return; the work buffer holds at least one block.  The work arrays
  // start null and are made by the first transform of a file; the caller
  // frees them with FreeWorkArrays.
  static EOSSTS CompressChunk(unsigned char* a_pu8Output, unsigned int* a_pu32OutputLength,
                              const unsigned char* a_pu8Input, unsigned int a_u32InputLength,
                              EOSFILECOMPRESSION a_eMethod, unsigned char* a_pu8Work, unsigned int* a_pu32WorkCount,
                              unsigned int** a_ppu32Template, unsigned int** a_ppu32Sort,
                              OsFilePackageCallback a_pfnCallback, OsFilePackageProgress* a_pprogress,
                              unsigned long* a_pu64ToReport);
  static EOSSTS Decompress(unsigned char* a_pu8Output, unsigned int* a_pu32OutputLength,
                           const unsigned char* a_pu8Input, unsigned int a_u32InputLength, unsigned char* a_pu8Work);
  static void FreeWorkArrays(unsigned int** a_ppu32Template, unsigned int** a_ppu32Sort);
  static EOSSTS BWTTransform(unsigned char* a_pu8Output, unsigned int a_u32OutputSize, const unsigned char* a_pu8Input,
                             unsigned int a_u32Length, unsigned int* a_pu32Index, unsigned int* a_pu32WorkCount,
                             unsigned int** a_ppu32Template, unsigned int** a_ppu32Sort);
  static EOSSTS BWTUntransform(unsigned char* a_pu8Output, unsigned int a_u32OutputSize,
                               const unsigned char* a_pu8Input, unsigned int a_u32Length, unsigned int a_u32Index);
  static EOSSTS MoveToFront(unsigned char* a_pu8Output, unsigned int a_u32OutputSize, const unsigned char* a_pu8Input,
                            unsigned int a_u32Length);
  static EOSSTS UnmoveToFront(unsigned char* a_pu8Output, unsigned int a_u32OutputSize,
                              const unsigned char* a_pu8Input, unsigned int a_u32Length);
  static EOSSTS PackBits(unsigned char* a_pu8Output, unsigned int a_u32OutputSize, const unsigned char* a_pu8Input,
                         unsigned int a_u32Length, unsigned int* a_pu32OutputLength);
  static EOSSTS UnpackBits(unsigned char* a_pu8Output, unsigned int a_u32OutputSize, const unsigned char* a_pu8Input,
                           unsigned int a_u32Length, unsigned int* a_pu32OutputLength);

  // The split stream: one file as a VSQSPL01 stream, appended at the
  // output's position; and read back from the input's position into a file.
  // The reader takes no byte past a_u64Limit bytes of the input (0: no
  // limit), so a damaged stream cannot eat what follows it.
  static EOSSTS Compress(COsFile* a_posfileOutput, unsigned long* a_pu64Written, const char* a_szSource,
                         EOSFILECOMPRESSION a_eMethod, OsFilePackageCallback a_pfnCallback,
                         OsFilePackageProgress* a_pprogress, const unsigned long* a_pu64ToReport);
  static EOSSTS Decompress(const char* a_szOutput, unsigned long* a_pu64Written, COsFile* a_posfileInput,
                           unsigned long a_u64Limit, OsFilePackageCallback a_pfnCallback,
                           OsFilePackageProgress* a_pprogress);

  // The monitor's events thread and its list of 512-byte items: each time
  // the thread's event is set it takes every item off the list and drops
  // it, until a command reaches the thread.  Nothing in the system starts
  // it or fills the list yet; MonitorStop ends it with the monitor.
  // Starts it with a new list; both are handed back.
  EOSSTS MonitorEventsStart(COsLnk** a_pposlnkEvents, COsThread** a_pposthreadEvents);
  static void* MonitorEventsLaunchpad(void* a_pvThread);
  void MonitorEvents(COsThread* a_posthread);

  OsFileState* m_pstate;
};

namespace osfile {

// A file object for one call, created and deleted with the usual trace
// lines; p is null when it could not be made.
struct TemporaryFile {
  COsFile* p = OsMemNew(COsFile);
  ~TemporaryFile() { OsMemDelete(p); }
};

bool HasWildcards(const char* a_szName);
// The status for an errno of a failed open or creation.
EOSSTS StatusFromErrno(int a_iErrno);
// A configuration value of the identity section, or null without a store.
const char* CfgIdentity(unsigned int a_u32Tag);
// Releases what the monitor, the sound player and the line editor keep in
// the body; the object's destructor runs it after stopping them.
void MonitorFree(OsFileState* a_pstate);
void SoundFree(OsFileState* a_pstate);
// Tries the names on one line of lsof's output; true when it filled the
// entry at a_iCount of the list.
bool FilesInUseMatchLine(const char* a_szLine, const char** a_aszNames, OsFileAndProcess* a_plist, int a_iCount,
                         bool a_blOnePerProcess);

// Little-endian fields of the package formats, written and read byte by
// byte so that no padding or host order leaks into a file.
void PutU32(unsigned char* a_pu8, unsigned int a_u32);
void PutU64(unsigned char* a_pu8, unsigned long long a_u64);
unsigned int GetU32(const unsigned char* a_pu8);
unsigned long long GetU64(const unsigned char* a_pu8);

enum : unsigned int {
  kPackageHeaderSize = 24,
  kPackageEntrySize = 304,
  kPackageNameSize = 256,
};

// One entry header of a VSQPKG01 package.
struct PackageEntry {
  unsigned long long u64Size;
  char szFilename[kPackageNameSize];
  unsigned int u32Type;
  unsigned int u32Access;
  OsTimeRecord ostrAccessed;
  OsTimeRecord ostrModified;
};
void EncodeEntry(const PackageEntry& a_entry, unsigned char a_au8[kPackageEntrySize]);
// a_u32Have bytes of the header are read; the fields past them are 0.
void DecodeEntry(const unsigned char* a_pu8, unsigned int a_u32Have, PackageEntry* a_pentry);
// Writes a package header: tag, 24, 304 and the total.
EOSSTS WritePackageHeader(COsFile* a_posfile, unsigned long long a_u64Total, const char* a_szPackage);
// Writes an entry header at the file's position; false on a short write.
bool WriteEntry(COsFile* a_posfile, const PackageEntry& a_entry);
// Reads exactly the count; false on a short read.
bool ReadExact(COsFile* a_posfile, void* a_pvBuffer, unsigned long a_u64Count);
bool WriteExact(COsFile* a_posfile, const void* a_pvBuffer, unsigned long a_u64Count);

// Files that never go into a package, and the images that go only when asked
// for or when they belong to profiles.
bool SkippedByName(const char* a_szNameLower);
bool SkippedByPath(const char* a_szAbsolutePath);
bool SkippedImage(const char* a_szNameLower, const char* a_szAbsolutePath, bool a_blIncludeImages);

// The log folder, where packaging keeps its temporary copies and proxies
// and the reader its dump; null when none is configured, and then nothing
// of the kind is written anywhere else.
const char* PackageLogFolder();
// A copy or proxy that packaging made: its path (empty when none) and a
// descriptor that holds it (OsFileHold) from its making until Remove, so
// that a sweep of the log folder never takes it while it is packaged, and
// takes it once its writer has died.  Removed when it goes.
struct PackagingTemporary {
  char szPath[OS_PATH_SIZE] = "";
  int iHold = -1;
  PackagingTemporary() = default;
  PackagingTemporary(const PackagingTemporary&) = delete;
  PackagingTemporary& operator=(const PackagingTemporary&) = delete;
  ~PackagingTemporary() { Remove(); }
  // The file removed while it is still held, then let go.
  void Remove();
};
// Opens a file that is to be packaged on a_posfile: the file itself (a file
// in use is tried twice, 100 ms apart, unless its name says it stays in
// use), else a copy of it, else a proxy holding the text "Unable to package
// file: eossts=0x%x".  A copy or proxy is a private temporary file in the
// log folder, named and held by a_ptemporary (empty when the file itself is
// open), which goes once the caller has packaged it.
EOSSTS OpenForPackaging(COsFile* a_posfile, const char* a_szSource, PackagingTemporary* a_ptemporary);
// Opens the file itself, with the retry of a file in use.
EOSSTS OpenWithRetry(COsFile* a_posfile, const char* a_szSource);
// The size that packaging a file counts for it: its size, or the length of
// the proxy text when it cannot be opened.
EOSSTS PackagedSize(COsFile* a_posfile, const char* a_szSource, unsigned long* a_pu64Size);

}  // namespace osfile

#endif
