// The objects alive in the process that libraries call back into.  A
// library calls back with the user argument it was given at registration,
// as text: a callback acts on the object it names only while that object
// is registered, and an object is not destroyed while a callback acts on
// it.  The device-manager links and the device-layer bodies each have
// their own table.
#ifndef DEV_CDEVDEVICE_LINKS_H
#define DEV_CDEVDEVICE_LINKS_H

#include <condition_variable>
#include <mutex>
#include <new>
#include <unordered_map>

class CDevDevice;
class CDevImpl;

// The table of live objects, one per kind, keyed by address.
class DevLiveTable {
 public:
  void Register(const void* a_pv);
  // Waits until no callback holds the object.
  void Unregister(const void* a_pv);
  // Whether the object at the address is live; when it is, it is held
  // until Release.
  bool Acquire(const void* a_pv);
  void Release(const void* a_pv);

 private:
  // Each object with the number of callbacks acting on it.
  std::mutex m_mutex;
  std::condition_variable m_released;
  std::unordered_map<const void*, int> m_users;
};

template <class T>
class DevLive {
 public:
  static void Register(T* a_p) { Table().Register(a_p); }
  static void Unregister(T* a_p) { Table().Unregister(a_p); }
  // The live object at the address, held until Release; null when none is.
  static T* Acquire(unsigned long long a_u64Address) {
    T* p = reinterpret_cast<T*>(static_cast<unsigned long>(a_u64Address));
    return Table().Acquire(p) ? p : nullptr;
  }
  static void Release(T* a_p) { Table().Release(a_p); }

 private:
  // Never destroyed: callbacks of libraries may still arrive while the
  // process ends.  It lives in the library's own storage, not on the heap,
  // so that a host unloading the library leaves nothing of it behind.
  static DevLiveTable& Table() {
    alignas(DevLiveTable) static unsigned char s_storage[sizeof(DevLiveTable)];
    static DevLiveTable* table = new (s_storage) DevLiveTable;
    return *table;
  }
};

// Holds a live object for a scope.
template <class T>
class DevLiveHold {
 public:
  explicit DevLiveHold(unsigned long long a_u64Address) : m_p(DevLive<T>::Acquire(a_u64Address)) {}
  ~DevLiveHold() {
    if (m_p) DevLive<T>::Release(m_p);
  }
  DevLiveHold(const DevLiveHold&) = delete;
  DevLiveHold& operator=(const DevLiveHold&) = delete;
  T* Get() const { return m_p; }

 private:
  T* m_p;
};

// Reading a callback text.  The room of an element's value.
const unsigned long DEV_CALLBACK_ELEMENT_SIZE = 64;
// The element's content, empty when it is missing or too long.
void DevCallbackElement(const char* a_szText, const char* a_szName, char* a_szValue);
// The user argument of a callback text of the expected name; 0 (logged)
// for a text that is missing, of another callback or without one.
unsigned long long DevCallbackArgument(const char* a_szText, const char* a_szExpected);

using DevLinks = DevLive<CDevDevice>;
using DevLinkHold = DevLiveHold<CDevDevice>;
using DevBodies = DevLive<CDevImpl>;
using DevBodyHold = DevLiveHold<CDevImpl>;

#endif
