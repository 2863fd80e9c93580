// The pipes a device open asks for and the open record that device code
// fills and hands to the device open.  Device libraries built separately
// depend on these layouts, so they are fixed.
#ifndef OS_COSUSBPIPE_H
#define OS_COSUSBPIPE_H

#include <cstddef>
#include <cstdint>

#include "os/os_cosusb.h"

// The role of a pipe; the names are also the words of an open description.
enum EOSUSBPIPE : unsigned int {
  OS_USBPIPE_UNDEFINED = 0,
  OS_USBPIPE_BULKIN = 1,
  OS_USBPIPE_BULKOUT = 2,
  OS_USBPIPE_CONTROL = 3,
  OS_USBPIPE_IMAGEFRONT = 4,
  OS_USBPIPE_IMAGEREAR = 5,
  OS_USBPIPE_INTERRUPT = 6,
  OS_USBPIPE_BULKINTERRUPT = 7,
  OS_USBPIPE_LOCKIN = 8,
  OS_USBPIPE_LOCKOUT = 9,
  OS_USBPIPE_MGRIN = 10,
  OS_USBPIPE_MGROUT = 11,
  OS_USBPIPE_BULKOUTINTERRUPT = 12,
  OS_USBPIPE_PIPELAST = 13,
};

// Bits of a pipe's flag word.  "Last" is one more than the highest bit and
// only sizes the name table.
enum EOSUSBPIPEFLAGS : unsigned int {
  OS_USBPIPEFLAGS_UNDEFINED = 0x00,
  OS_USBPIPEFLAGS_PAUSE = 0x01,
  OS_USBPIPEFLAGS_ALTERNATE = 0x02,
  OS_USBPIPEFLAGS_MONITORBUTTONEVENTS = 0x04,
  OS_USBPIPEFLAGS_NOTMONITORBUTTONEVENTS = 0x08,
  OS_USBPIPEFLAGS_BULKINTERRUPT = 0x10,
  OS_USBPIPEFLAGS_REMOVEFROMWINDOWS = 0x20,
  OS_USBPIPEFLAGS_REMOVEFROMNET = 0x40,
  OS_USBPIPEFLAGS_LAST = 0x41,
};

// Fourteen pipe names in value order, then an empty row.
extern const OsUsbLookup s_aosusblookuppipe[15];
// Nine flag names, then empty rows up to one more than "last".
extern const OsUsbLookup s_aosusblookuppipeflags[OS_USBPIPEFLAGS_LAST + 1];

#pragma pack(push, 1)
struct OsUsbOpenPipe {
  uint32_t eosusbpipe;
  uint8_t endpoint;
  uint8_t au8Reserved[3];
  uint32_t flags;
  char socketport[16];
};

// A reconnect on the hot-plug thread reads the endpoints from the device
// again while transfers on other threads read them: both sides go through
// these.
inline uint8_t OsUsbPipeEndpoint(const OsUsbOpenPipe& a_pipe) {
  return __atomic_load_n(&a_pipe.endpoint, __ATOMIC_RELAXED);
}
inline void OsUsbSetPipeEndpoint(OsUsbOpenPipe& a_pipe, uint8_t a_u8Endpoint) {
  __atomic_store_n(&a_pipe.endpoint, a_u8Endpoint, __ATOMIC_RELAXED);
}

struct OsUsbOpen {
  void* pvHandle;                 // the OsUsbFind of the device to open
  uint8_t au8Reserved1[64];
  uint8_t blModels;
  uint8_t blButtonEvents;
  uint8_t blNoDeviceLock;
  uint8_t u8Reserved2;
  int32_t iLockTimeout;
  uint8_t configuration;
  uint8_t interface;
  uint8_t alternate;
  uint8_t u8Reserved3;
  OsUsbOpenPipe apipe[14];
  uint8_t blCloseFlag;
  uint8_t au8Reserved4[1539];
  OsUsbFind osusbfind;
};
#pragma pack(pop)

static_assert(sizeof(OsUsbOpenPipe) == 28, "OsUsbOpenPipe is a fixed 28-byte record");
static_assert(offsetof(OsUsbOpenPipe, endpoint) == 4, "OsUsbOpenPipe layout");
static_assert(offsetof(OsUsbOpenPipe, flags) == 8, "OsUsbOpenPipe layout");
static_assert(offsetof(OsUsbOpenPipe, socketport) == 12, "OsUsbOpenPipe layout");
static_assert(offsetof(OsUsbOpen, blModels) == 72, "OsUsbOpen layout");
static_assert(offsetof(OsUsbOpen, blButtonEvents) == 73, "OsUsbOpen layout");
static_assert(offsetof(OsUsbOpen, blNoDeviceLock) == 74, "OsUsbOpen layout");
static_assert(offsetof(OsUsbOpen, iLockTimeout) == 76, "OsUsbOpen layout");
static_assert(offsetof(OsUsbOpen, configuration) == 80, "OsUsbOpen layout");
static_assert(offsetof(OsUsbOpen, interface) == 81, "OsUsbOpen layout");
static_assert(offsetof(OsUsbOpen, alternate) == 82, "OsUsbOpen layout");
static_assert(offsetof(OsUsbOpen, apipe) == 84, "OsUsbOpen layout");
static_assert(offsetof(OsUsbOpen, blCloseFlag) == 476, "OsUsbOpen layout");
static_assert(offsetof(OsUsbOpen, osusbfind) == 2016, "OsUsbOpen layout");
static_assert(sizeof(OsUsbOpen) == 8216, "OsUsbOpen is a fixed 8,216-byte record");

// A device as the USB side and the probes know it: the device record, the
// entry state the probes keep, then the opened device's fields.
struct OsUsbInfo {
  OsUsbFind osusbfind;
  uint32_t u32EntryState;         // 0 unmarked, 1 from a device list, 2 or 3 present
  uint32_t u32MaxCtrlXfer;
  uint32_t u32MaxBulkXfer;
  uint32_t u32MaxIntrXfer;
  uint32_t u32MaxIsocXfer;
  uint32_t u32Reserved;
  uint64_t u64Devid;              // OpenUSB device id
  uint64_t u64DeviceHandle;       // OpenUSB handle of the opened device
  void* aposocket[OS_USBPIPE_PIPELAST];  // one socket per pipe of a network device
  uint8_t au8Open[640];           // the device open's own state
};

static_assert(offsetof(OsUsbInfo, u32EntryState) == 6200, "OsUsbInfo layout");
static_assert(offsetof(OsUsbInfo, u32MaxCtrlXfer) == 6204, "OsUsbInfo layout");
static_assert(offsetof(OsUsbInfo, u32MaxIsocXfer) == 6216, "OsUsbInfo layout");
static_assert(offsetof(OsUsbInfo, u64Devid) == 6224, "OsUsbInfo layout");
static_assert(offsetof(OsUsbInfo, u64DeviceHandle) == 6232, "OsUsbInfo layout");
static_assert(offsetof(OsUsbInfo, aposocket) == 6240, "OsUsbInfo layout");
static_assert(sizeof(OsUsbInfo) == 6984, "OsUsbInfo is a fixed 6,984-byte record");

#endif
