// The device-manager links alive in the process.  A library calls back
// with the user argument it was given at registration, as text: a callback
// acts on the link it names only while that link is registered, and a link
// is not destroyed while a callback acts on it.
#ifndef DEV_CDEVDEVICE_LINKS_H
#define DEV_CDEVDEVICE_LINKS_H

class CDevDevice;

class DevLinks {
 public:
  static void Register(CDevDevice* a_pdevdevice);
  // Waits until no callback holds the link.
  static void Unregister(CDevDevice* a_pdevdevice);
  // The live link at the address, held until Release; null when none is.
  static CDevDevice* Acquire(unsigned long long a_u64Address);
  static void Release(CDevDevice* a_pdevdevice);
};

// Holds a live link for a scope.
class DevLinkHold {
 public:
  explicit DevLinkHold(unsigned long long a_u64Address) : m_pdevdevice(DevLinks::Acquire(a_u64Address)) {}
  ~DevLinkHold() {
    if (m_pdevdevice) DevLinks::Release(m_pdevdevice);
  }
  DevLinkHold(const DevLinkHold&) = delete;
  DevLinkHold& operator=(const DevLinkHold&) = delete;
  CDevDevice* Get() const { return m_pdevdevice; }

 private:
  CDevDevice* m_pdevdevice;
};

#endif
