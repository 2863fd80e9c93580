// Tracked memory and named globals.
#ifndef OS_COSMEM_H
#define OS_COSMEM_H

#include <new>
#include <utility>

#include "os/os_coslog.h"
#include "os/os_types.h"

enum EOSMEMMETHOD : int {
  OS_MEM_METHOD_MALLOC = 1,
  OS_MEM_METHOD_GLOBALALLOC = 2,
};

class COsMemImpl;

class COsMem {
 public:
  COsMem(EOSMEMMETHOD a_eMethod, int a_iDestroy);
  ~COsMem();

  void* Alloc(unsigned long a_u64Size, const char* a_szFile, int a_iLine, unsigned int a_eKind,
              bool a_blLock = true, const char* a_szName = nullptr);
  void Free(const void* a_pvBlock, const char* a_szFile, long a_lLine, unsigned int a_eKind,
            bool a_blLock = true);

  void GlobalStart();
  void GlobalStop();
  bool GlobalSet(const char* a_szName, const void* a_pvValue, void (*a_pfnDestroy)(void*));
  void* GlobalGet(const char* a_szName);

 private:
  COsMemImpl* m_posmemimpl;
};

// Tracked allocation through the process-wide allocator, with the caller's
// position; a missing allocator fails as a failed allocation does.
#define OsMemAlloc(size) (g_posmem ? g_posmem->Alloc((size), __FILE__, __LINE__, OS_LOG_MEM) : nullptr)
#define OsMemFree(ptr) \
  do { if (g_posmem && (ptr)) g_posmem->Free((ptr), __FILE__, __LINE__, OS_LOG_MEM); } while (0)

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
