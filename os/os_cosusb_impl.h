// Helpers shared by the device-access sources.
#ifndef OS_COSUSB_IMPL_H
#define OS_COSUSB_IMPL_H

#include <cstddef>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_types.h"

// The module's shorthand for the configuration values.
inline const char* OsUsbCfgText(unsigned int a_u32Section, unsigned int a_u32Tag) {
  return OsCfgText(a_u32Section, a_u32Tag);
}
inline long OsUsbCfgLong(unsigned int a_u32Section, unsigned int a_u32Tag) { return OsCfgLong(a_u32Section, a_u32Tag); }

// Whether this process is the scanner service: its program name holds
// "vsscannerservice", or the maker's test program stands in for it.
bool OsUsbIsServiceProcess();

// The scanner service's folder "vsscannerservice" under the root that a
// configuration tag names (RootCommonDirectory or RootCommonDirectoryShared,
// as each file's reader and writer take it), with a leaf folder ("lists",
// "filters", ...) or none: every path into that tree is built here.
void OsUsbServiceFolder(char* a_szPath, unsigned long a_u32Size, unsigned int a_u32RootTag, const char* a_szLeaf);
// The lists folder under RootCommonDirectoryShared.
void OsUsbListsFolder(char* a_szPath, unsigned long a_u32Size);
// The PC id file is made complete under this name (then six random
// characters) in its folder, then linked into place.
#define OS_USBHTTP_PCID_TEMPORARY ".pcid."

// A model folder's device library: SystemDirectory/<folder>/lib/device
// with the platform's library suffix.
void OsUsbModelLibrary(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder);

// The text of the first <name> element of a text, a CDATA wrapper removed
// unless asked to keep it, into a buffer of a_size bytes that is cleared
// first; false when the element is missing or does not fit (then empty).
bool OsUsbElement(const char* a_szText, const char* a_szName, char* a_szValue, size_t a_size,
                  bool a_blStripCdata = true);
template <size_t N>
bool OsUsbElement(const char* a_szText, const char* a_szName, char (&a_szValue)[N]) {
  return OsUsbElement(a_szText, a_szName, a_szValue, N);
}
// An element read as a number of the given base; 0 when missing or longer
// than a_size - 1 characters.
unsigned long OsUsbElementNumber(const char* a_szText, const char* a_szName, int a_iBase, size_t a_size = 64);
// An element read as hexadecimal digits (an "0x" before them allowed); 0
// when missing or longer than 63 characters.
unsigned int OsUsbElementHex(const char* a_szText, const char* a_szName);
// The content of the next <device> element at or after a_szFrom, copied
// into a_szContent (a_size bytes; empty when it does not fit); where the
// search goes on, or null when there is no further complete element.
const char* OsUsbNextDevice(const char* a_szFrom, char* a_szContent, size_t a_size);

// The body's spin words (device, connection, close), taken and released
// through the platform's spin lock.  The guard takes the word unless the
// caller already holds it.
void OsUsbSpinLock(void* volatile* a_pword);
void OsUsbSpinUnlock(void* volatile* a_pword);
class OsUsbSpinGuard {
 public:
  OsUsbSpinGuard(void* volatile* a_pword, bool a_blHeld) : m_pword(a_pword), m_blHeld(a_blHeld) {
    if (!m_blHeld) OsUsbSpinLock(m_pword);
  }
  ~OsUsbSpinGuard() {
    if (!m_blHeld) OsUsbSpinUnlock(m_pword);
  }
  OsUsbSpinGuard(const OsUsbSpinGuard&) = delete;
  OsUsbSpinGuard& operator=(const OsUsbSpinGuard&) = delete;

 private:
  void* volatile* m_pword;
  bool m_blHeld;
};

// Forget what is decided once per process, so that services started again
// decide afresh.
void OsUsbForgetServiceDecision();
void OsUsbForgetEchoSwitch();

enum EOSUSBWIRE : unsigned int;
// True for the wires reached over the network: Ethernet, Wi-Fi and a
// static address.
bool OsUsbIsNetworkWire(EOSUSBWIRE a_eosusbwire);
// True for the pipes that carry data to the device.
bool OsUsbIsOutPipe(unsigned int a_u32Pipe);

// The buffers of one device request, as the transfers pass them on.
struct OsUsbIoRequest {
  unsigned char* pbCommand;
  size_t sizeCommand;
  unsigned char* pbData;
  size_t sizeData;
  size_t* psizeTransferred;
};

class COsThread;
class COsUsbImpl;
enum EOSUSBIOCTL : unsigned int;

// The parameter requests shared by USB and network devices; false when the
// request is not one of them.
bool OsUsbParamIoctl(COsUsbImpl* a_pimpl, EOSUSBIOCTL a_ioctl, const OsUsbIoRequest& a_r, bool a_blNetwork,
                     EOSSTS* a_psts);
// Hands an event request to the event thread and waits until it is taken.
EOSSTS OsUsbPostInterrupt(COsUsbImpl* a_pimpl, const OsUsbIoRequest& a_r);
bool OsUsbThreadEnded(COsThread* a_posthread);
void OsUsbWakeThread(COsThread* a_posthread);
void OsUsbYield();
// Cancels the socket waits of every data pipe of a network device, so that
// transfers still running when the device closes end.
void OsUsbCancelSocketWaits(COsUsbImpl* a_pimpl);
// Aborts a USB pipe's request, in turn with the thread that fills and
// issues it; the pipe's next transfer clears the cancel flag again.
void OsUsbAbortPipe(COsUsbImpl* a_pimpl, unsigned int a_u32Pipe);
// A request of a USB pipe, issued under the description reading
// a_u32IssuedFor (0: whichever), found no device: the device is marked
// disconnected as OsUsbSetConnection does, but only while its connection is
// still the one the request went out on, decided in one step with the
// change.
EOSSTS OsUsbRequestFoundNoDevice(COsUsbImpl* a_pimpl, unsigned int a_u32Pipe, uint32_t a_u32IssuedFor);
// The connection state of a device record, read and written by transfer,
// completion and event threads alike.
unsigned int OsUsbConnection(const void* a_posusbinfo);
void OsUsbSetConnectionState(void* a_posusbinfo, unsigned int a_u32State);

// The open's share of both wires: the description taken into the body's
// pipe table (kept pipes only; a_blUsb applies the USB filter), and the
// event thread started when the description has an interrupt line.
struct OsUsbState;
struct OsUsbOpen;
EOSSTS OsUsbTakeDescription(OsUsbState* a_st, OsUsbOpen* a_popen, bool a_blUsb);
EOSSTS OsUsbStartEventThread(COsUsbImpl* a_pimpl);
// Starts the network open's watch of the pnp list, through which a device
// the scanner service follows is seen to go and come back.
EOSSTS OsUsbWatchPnpList(COsUsbImpl* a_pimpl);
// Tells device code of a connection change: event 1 back and reopened, 2
// removed, 3 reported connected while connected; OS_STS_CONNECTION when no
// callback ran (none registered, closing, or the session ended).
EOSSTS OsUsbConnectionCallback(OsUsbState* a_st, unsigned a_u32Event);

#endif
