// Tracked memory and named globals, shared memory segments, and the
// stateless byte-buffer codecs that the memory manager offers.
#ifndef OS_COSMEM_H
#define OS_COSMEM_H

#include <cstdio>
#include <new>
#include <utility>

#include "os/os_coslog.h"
#include "os/os_types.h"

enum EOSMEMMETHOD : int {
  OS_MEM_METHOD_MALLOC = 1,
  OS_MEM_METHOD_GLOBALALLOC = 2,
};

// The type of a memory-table entry.
enum EOSMEMTYPE : int {
  OS_MEMTYPE_UNDEFINED = 0,    // free entry
  OS_MEMTYPE_MALLOC = 1,       // heap block, method 1
  OS_MEMTYPE_GLOBALALLOC = 2,  // heap block, method 2
  OS_MEMTYPE_VIRTUAL = 3,      // anonymous shared mapping (kind 0x1100)
  OS_MEMTYPE_MEMORYMAP = 4,    // file-backed shared mapping
  OS_MEMTYPE_EXTERNAL = 5,     // memory registered with AddExternal
  OS_MEMTYPE_DSM = 6,          // memory of the data-source manager
  OS_MEMTYPE_LAST = 7,
};

// Operations on the memory table (COsMemImpl::Manage).
enum EOSMEMTRACKER : int {
  OS_MEMTRACKER_ADD = 1,
  OS_MEMTRACKER_REMOVE = 2,
  OS_MEMTRACKER_FIND = 3,
  OS_MEMTRACKER_FINDNAME = 4,
  OS_MEMTRACKER_FINDNEXTNAME = 5,
  OS_MEMTRACKER_MOVE = 6,
};

// One memory-table entry.
struct OsMemInfo {
  EOSMEMTYPE eosmemtype;
  void* pvMem;
  unsigned long long u64Size;    // heap: allocated size (+64); mappings: the file size
  unsigned long long u64Offset;  // mappings: the view offset
  unsigned long long u64Mapped;  // heap: allocated size; mappings: the view length
  char szName[512];              // thread-safe key, or the backing file of a mapping
  unsigned int u32Flags;         // mappings only (OS_SHAREDFLAG_*)
  FILE* pfile;                   // mappings only: the open backing file
};

// How SharedAlloc obtains its backing file.
enum EOSSHAREDALLOC : int {
  OS_SHAREDALLOC_CREATE = 1,
  OS_SHAREDALLOC_CREATETEMPORARY = 2,
  OS_SHAREDALLOC_OPEN = 3,
  OS_SHAREDALLOC_OPENORCREATE = 4,
};

// The lock taken on the first byte of the backing file by SharedAlloc.
enum EOSSHAREDLOCK : int {
  OS_SHAREDLOCK_NONE = 1,
  OS_SHAREDLOCK_LOCK = 2,
  OS_SHAREDLOCK_LOCKIFNEW = 3,
};

enum EOSSHAREDMODE : int {
  OS_SHAREDMODE_UNDEFINED = 0,
  OS_SHAREDMODE_MAPFILEASNEEDED = 1,
  OS_SHAREDMODE_MAPFILEALL = 2,
  OS_SHAREDMODE_MAPPAGEFILEASNEEDED = 3,
  OS_SHAREDMODE_MAPPAGEFILEALL = 4,
  OS_SHAREDMODE_LAST = 5,
};

enum EOSMEMACCESS : int {
  OS_MEMACCESS_READONLY = 1,
  OS_MEMACCESS_READWRITE = 2,
};

// Access bits of SharedAlloc.
enum : int {
  OS_SHAREDACCESS_WHOLEFILE = 0x01,
  OS_SHAREDACCESS_PAGEFILE = 0x02,
  OS_SHAREDACCESS_NOPAGEFILE = 0x04,
  OS_SHAREDACCESS_READONLY = 0x10,
  OS_SHAREDACCESS_RESIZE = 0x20,
  OS_SHAREDACCESS_PRIVATE = 0x40,
  OS_SHAREDACCESS_RESTORESIZE = 0x80,
  // Kinds 1 and 2, for a caller that writes every byte up to the file size:
  // an existing file is cut or grown to the size instead of emptied first,
  // so that rewriting a file of the same name reuses its pages and blocks.
  OS_SHAREDACCESS_OVERWRITE = 0x100,
};

// Flags of a mapping's table entry.
enum : unsigned int {
  OS_SHAREDFLAG_LOCKED = 0x01,
  OS_SHAREDFLAG_WHOLEFILE = 0x02,
  OS_SHAREDFLAG_READONLY = 0x04,
  OS_SHAREDFLAG_PRIVATE = 0x08,
  OS_SHAREDFLAG_DELETE = 0x10,
  OS_SHAREDFLAG_RESTORESIZE = 0x80,
};

struct OsMemSettings {
  unsigned int u32Index;
  void* pvMem;
  EOSMEMTYPE eosmemtype;
  unsigned long long u64Size;
  unsigned long long u64Offset;
  unsigned long long u64Mapped;
  char szName[512];
};

struct OsMemList {
  unsigned int u32Count;
  unsigned long long au64Size[16];
};

// The functions of another module whose memory we hand out or receive.
typedef void* (*OsMemNotOwnerAlloc)(unsigned int a_u32Size);
typedef void (*OsMemNotOwnerFree)(void* a_pv);
typedef void* (*OsMemNotOwnerLock)(void* a_pv);
typedef void (*OsMemNotOwnerUnlock)(void* a_pv);

class COsMemImpl;

class COsMem {
 public:
  COsMem(EOSMEMMETHOD a_eMethod, int a_iDestroy);
  ~COsMem();

  // Tracked memory.
  void* Alloc(unsigned long a_u64Size, const char* a_szFile, int a_iLine, unsigned int a_eKind,
              bool a_blLock = true, const char* a_szName = nullptr);
  void* AllocNotOwner(unsigned long a_u64Size, const char* a_szFile, int a_iLine, unsigned int a_eKind,
                      bool a_blLock = true, const char* a_szName = nullptr);
  void Free(const void* a_pvBlock, const char* a_szFile, long a_lLine, unsigned int a_eKind,
            bool a_blLock = true);
  void FreeNotOwner(const void* a_pvBlock, const char* a_szFile, long a_lLine, unsigned int a_eKind,
                    bool a_blLock = true);
  int RegisterNotOwnerFunctions(OsMemNotOwnerAlloc a_pfnAlloc, OsMemNotOwnerFree a_pfnFree,
                                OsMemNotOwnerLock a_pfnLock, OsMemNotOwnerUnlock a_pfnUnlock);
  void* Lock(void* a_handle);
  void Unlock(void* a_handle);
  void* ThreadSafeAlloc(const char* a_szName, unsigned long a_u64Size, const char* a_szFile, int a_iLine,
                        unsigned int a_eKind);
  void ThreadSafeFree(const char* a_szName, const char* a_szFile, int a_iLine, unsigned int a_eKind);
  int Validate(const char* a_szFile, int a_iLine);
  void Dump(void* a_pvAddress);
  void DumpSystem(const char* a_szName);
  void CleanRam();

  // Named process-wide values.
  void GlobalStart();
  void GlobalStop();
  bool GlobalSet(const char* a_szName, const void* a_pvValue, void (*a_pfnDestroy)(void*));
  void* GlobalGet(const char* a_szName);

  // Shared memory segments: files mapped into memory.
  void* SharedAlloc(EOSSHAREDALLOC a_eKind, const char* a_szPath, unsigned long a_u64FileSize,
                    unsigned long a_u64ViewOffset, unsigned long a_u64ViewSize, EOSSHAREDLOCK a_eLock,
                    int a_iAccess, const char* a_szFile, int a_iLine);
  // The quiet flag keeps this one call out of the debug log (a caller that
  // remaps once per image row), without touching the process-wide level.
  void* SharedRemap(const void* a_pvMem, unsigned long a_u64Offset, unsigned long a_u64ViewSize,
                    const char* a_szFile, int a_iLine, bool a_blLock, long a_lNewFileSize = 0,
                    bool a_blQuiet = false);
  EOSSTS SharedLock(const void* a_pvMem, const char* a_szFile, int a_iLine);
  EOSSTS SharedTestLock(const void* a_pvMem, const char* a_szFile, int a_iLine);
  EOSSTS SharedUnlock(const void* a_pvMem, const char* a_szFile, int a_iLine);
  EOSSTS SharedFlush(const void* a_pvMem);
  EOSSTS SharedSync(const void* a_pvMem);
  EOSSTS SharedSetMode(EOSSHAREDMODE a_eMode, const char* a_szFile, int a_iLine);
  EOSSHAREDMODE SetSharedMode(EOSSHAREDMODE a_eMode);
  EOSSTS GetSettings(const char* a_szPath, OsMemSettings* a_psettings, int a_iQuiet);
  EOSSTS GetSettings(void* a_pvMem, OsMemSettings* a_psettings, int a_iQuiet);
  EOSSTS AddExternal(void* a_pvMem, unsigned long a_u64Size);
  EOSSTS SetAccess(void* a_pvMem, EOSMEMACCESS a_eAccess);
  unsigned long GetPageSize();
  void* ReserveVirtualMemory(unsigned long a_u64Size);
  void ReleaseVirtualMemory(void* a_pvToken);
  EOSSTS GetFreeContiguousList(OsMemList* a_plist);

  // Codecs, checksums and bit operations: they use no state of the manager
  // and work the same with or without a body.
  static EOSSTS ConvertToBase64(unsigned char* a_pu8Dst, int a_iDstSize, int* a_piDstLength,
                                const unsigned char* a_pu8Src, int a_iSrc, bool a_blUrlSafe);
  static EOSSTS ConvertFromBase64(unsigned char* a_pu8Dst, int a_iDstSize, int* a_piDstLength,
                                  const unsigned char* a_pu8Src, int a_iSrc);
  static EOSSTS ConvertToUri(unsigned char* a_pu8Dst, int a_iDstSize, int* a_piDstLength,
                             const unsigned char* a_pu8Src, int a_iSrc);
  static EOSSTS ConvertFromUri(unsigned char* a_pu8Dst, int a_iDstSize, int* a_piDstLength,
                               const unsigned char* a_pu8Src, int a_iSrc);
  static unsigned short Checksum32(unsigned char* a_pu8Buffer, unsigned long a_u32Length, int* a_piSum);
  static unsigned short ChecksumInternet(const void* a_pvBuffer, int a_iLength);
  static long Find(const unsigned char* a_pu8Buffer, long a_lStart, long a_lSize, const unsigned char* a_pu8Pattern,
                   long a_lPattern);
  static void Swab(void* a_pvDst, void* a_pvSrc, int a_iCount);
  static EOSSTS CpyBits(const void* a_pvDst, unsigned long a_u32DstSize, unsigned long a_u32DstOffset,
                        const void* a_pvSrc, unsigned long a_u32SrcSize, unsigned long a_u32SrcOffset,
                        unsigned long a_u32Count);
  static EOSSTS SetBits(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long a_u32Offset,
                        unsigned long a_u32Count, bool a_blValue);
  static EOSSTS DisplayBits(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long a_u32Offset,
                            unsigned long a_u32Count, bool a_blHeader);
  static void HashString(unsigned char* a_pu8Text);
  static void UnhashString(unsigned char* a_pu8Text);

 private:
  COsMemImpl* m_posmemimpl;
};

// Tracked allocation through the process-wide allocator, with the caller's
// position; a missing allocator fails as a failed allocation does.
#define OsMemAlloc(size) (g_posmem ? g_posmem->Alloc((size), __FILE__, __LINE__, OS_LOG_MEM) : nullptr)
// The pointer is evaluated once, so an argument such as a queue pop or a
// post-increment frees exactly the block it names.
#define OsMemFree(ptr)                                                           \
  do {                                                                           \
    void* pvOsMemFreeBlock_ = (void*)(ptr);                                      \
    if (g_posmem && pvOsMemFreeBlock_)                                           \
      g_posmem->Free(pvOsMemFreeBlock_, __FILE__, __LINE__, OS_LOG_MEM);         \
  } while (0)

// Creates an object with its creation traced; a failed creation logs
// "OsMemNew failed..." and gives null.
template <class T, class... A>
T* OsNewObject(const char* a_szFile, int a_iLine, const char* a_szName, A&&... a_args) {
  T* p = new (std::nothrow) T(std::forward<A>(a_args)...);
  if (!p) {
    if (g_poslog) g_poslog->Message(a_szFile, a_iLine, OS_LOG_PROGRAM, "OsMemNew failed...");
    return nullptr;
  }
  if (g_poslog && g_poslog->GetDebugLevel())
    g_poslog->Message(a_szFile, a_iLine, OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)p,
                      (int)sizeof(T), a_szName);
  return p;
}
#define OsMemNew(T, ...) OsNewObject<T>(__FILE__, __LINE__, #T, ##__VA_ARGS__)

template <class T>
void OsDeleteObject(const char* a_szFile, int a_iLine, T*& a_p) {
  if (!a_p) return;
  if (g_poslog && g_poslog->GetDebugLevel())
    g_poslog->Message(a_szFile, a_iLine, OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)a_p);
  T* p = a_p;
  a_p = nullptr;
  delete p;
}
#define OsMemDelete(p) OsDeleteObject(__FILE__, __LINE__, p)

#endif
