// Helpers shared by the device-access sources.
#ifndef OS_COSUSB_IMPL_H
#define OS_COSUSB_IMPL_H

#include "os/os_types.h"

// A configuration text, empty when there is no configuration store.
const char* OsUsbCfgText(unsigned int a_u32Section, unsigned int a_u32Tag);
// A configuration number read with base 0; 0 without a configuration store.
long OsUsbCfgLong(unsigned int a_u32Section, unsigned int a_u32Tag);
// True when the text is one safe path component: not empty, no '/', not
// "." or "..".
bool OsUsbIsSafeComponent(const char* a_szName);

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
// The connection state of a device record, read and written by transfer,
// completion and event threads alike.
unsigned int OsUsbConnection(const void* a_posusbinfo);
void OsUsbSetConnectionState(void* a_posusbinfo, unsigned int a_u32State);

#endif
