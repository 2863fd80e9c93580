// Moving data through an open device: the request vocabulary, the records
// handed to device code loaded at run time (their layouts are fixed), the
// network frame header, and the body's transfer, lock and close state.
#ifndef OS_COSUSBXFER_H
#define OS_COSUSBXFER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "os/os_cosusbpipe.h"
#include "os/os_types.h"
#include "sim/openusb/openusb.h"

class COsSync;
class COsUsb;

// The device requests, as the trace names them.  35 to 38 have no name.
enum EOSUSBIOCTL : unsigned int {
  OS_USBIOCTL_UNDEFINED = 0,
  OS_USBIOCTL_BULKIN = 1,
  OS_USBIOCTL_BULKOUT = 2,
  OS_USBIOCTL_CONTROL = 3,
  OS_USBIOCTL_IMAGEFRONT = 4,
  OS_USBIOCTL_IMAGEREAR = 5,
  OS_USBIOCTL_INTERRUPT = 6,
  OS_USBIOCTL_CANCELIOBULKIN = 7,
  OS_USBIOCTL_CANCELIOBULKOUT = 8,
  OS_USBIOCTL_CANCELIOCONTROL = 9,
  OS_USBIOCTL_CANCELIOIMAGEFRONT = 10,
  OS_USBIOCTL_CANCELIOIMAGEREAR = 11,
  OS_USBIOCTL_CANCELIOINTERRUPT = 12,
  OS_USBIOCTL_TIMEOUTBULKIN = 13,
  OS_USBIOCTL_TIMEOUTBULKOUT = 14,
  OS_USBIOCTL_TIMEOUTCONTROL = 15,
  OS_USBIOCTL_TIMEOUTIMAGEFRONT = 16,
  OS_USBIOCTL_TIMEOUTIMAGEREAR = 17,
  OS_USBIOCTL_TIMEOUTINTERRUPT = 18,
  OS_USBIOCTL_RESETALL = 19,
  OS_USBIOCTL_SCSIIN = 20,
  OS_USBIOCTL_SCSIOUT = 21,
  OS_USBIOCTL_RETRYBULKIN = 22,
  OS_USBIOCTL_RETRYBULKOUT = 23,
  OS_USBIOCTL_RETRYCONTROL = 24,
  OS_USBIOCTL_RETRYIMAGEFRONT = 25,
  OS_USBIOCTL_RETRYIMAGEREAR = 26,
  OS_USBIOCTL_RETRYINTERRUPT = 27,
  OS_USBIOCTL_GETCHUNKSIZEBULKIN = 28,
  OS_USBIOCTL_GETCHUNKSIZEBULKOUT = 29,
  OS_USBIOCTL_GETCHUNKSIZECONTROL = 30,
  OS_USBIOCTL_GETCHUNKSIZEIMAGEFRONT = 31,
  OS_USBIOCTL_GETCHUNKSIZEIMAGEREAR = 32,
  OS_USBIOCTL_GETCHUNKSIZEINTERRUPT = 33,
  OS_USBIOCTL_SCANBEGIN = 34,
  OS_USBIOCTL_DEVICEINFO = 39,
  OS_USBIOCTL_SETMINIMUMDATAXFER = 40,
  OS_USBIOCTL_BULKINVARIABLE = 41,
  OS_USBIOCTL_IMAGEFRONTVARIABLE = 42,
  OS_USBIOCTL_IMAGEREARVARIABLE = 43,
  OS_USBIOCTL_LOCKIN = 44,
  OS_USBIOCTL_LOCKOUT = 45,
  OS_USBIOCTL_MGRIN = 46,
  OS_USBIOCTL_MGROUT = 47,
  OS_USBIOCTL_CANCELIOLOCKIN = 48,
  OS_USBIOCTL_CANCELIOLOCKOUT = 49,
  OS_USBIOCTL_CANCELIOMGRIN = 50,
  OS_USBIOCTL_CANCELIOMGROUT = 51,
  OS_USBIOCTL_BULKOUTINTERRUPT = 52,
  OS_USBIOCTL_CANCELIOBULKOUTINTERRUPT = 53,
  OS_USBIOCTL_LAST = 54,
};

// Which parts of a transfer one trace call shows.
enum EOSUSBSTYLE : unsigned int {
  OS_USBSTYLE_COMMAND = 1,
  OS_USBSTYLE_RESULT = 2,
  OS_USBSTYLE_COMMANDDATA = 3,
};

// The pipe each request works on, indexed by the request (54 is the end).
extern const EOSUSBPIPE g_aeosusbpipeForIoctl[OS_USBIOCTL_LAST + 1];
// The request a pipe's bulk transfer is, for the device simulation.
EOSUSBIOCTL OsUsbIoctlForPipe(EOSUSBPIPE a_eosusbpipe);

// The event request posted to the event thread.
struct OsUsbInterrupt {
  uint64_t u64Size;               // always 64
  COsUsb* posusb;
  uint32_t eosusbpipe;            // always the interrupt pipe
  uint32_t u32Reserved;
  uint64_t pbCommand;
  uint64_t u64CommandSize;
  uint64_t pbData;
  uint64_t u64DataSize;
  uint64_t u64Transferred;
};
static_assert(sizeof(OsUsbInterrupt) == 64, "OsUsbInterrupt is a fixed 64-byte record");

// The record every callback of device code receives.
struct OsUsbCallback {
  uint64_t u64Size;               // 400
  uint32_t eosusbpipe;
  uint32_t eosusbcallback;
  void* pvArgument;
  uint8_t au8Reserved1[264];
  uint32_t u32Timeout;            // 288
  uint32_t u32Reserved2;
  uint32_t u32Error;              // 296
  uint8_t au8Reserved3[44];
  void* pvData;                   // 344
  uint64_t u64Reserved4;
  uint64_t u64Transferred;        // 360
  uint32_t u32Event;              // 368
  uint8_t au8Reserved5[20];
  COsUsb* posusb;                 // 392
};
static_assert(offsetof(OsUsbCallback, u32Timeout) == 288, "OsUsbCallback layout");
static_assert(offsetof(OsUsbCallback, u32Error) == 296, "OsUsbCallback layout");
static_assert(offsetof(OsUsbCallback, pvData) == 344, "OsUsbCallback layout");
static_assert(offsetof(OsUsbCallback, u64Transferred) == 360, "OsUsbCallback layout");
static_assert(offsetof(OsUsbCallback, u32Event) == 368, "OsUsbCallback layout");
static_assert(offsetof(OsUsbCallback, posusb) == 392, "OsUsbCallback layout");
static_assert(sizeof(OsUsbCallback) == 400, "OsUsbCallback is a fixed 400-byte record");

// In front of every message on a network pipe; little-endian on the wire.
struct OsUsbSocketHeader {
  uint32_t u32TotalLength;
  uint16_t u16Version;
  uint16_t u16HeaderLength;
  uint32_t u32Reserved;
  uint32_t u32LockId;
};
static_assert(sizeof(OsUsbSocketHeader) == 16, "OsUsbSocketHeader is 16 bytes");

enum : uint32_t { OS_USBFRAME_HEADER = 16 };

// The header of a frame to send.
void OsUsbFrameHeader(uint8_t* a_pbHeader, uint32_t a_u32DataSize, uint32_t a_u32LockId);
// Reads a received header: 0 with the data length, or 1 when it cannot be a
// frame (a header length other than 16, a total below it).
EOSSTS OsUsbFrameParse(const uint8_t* a_pbHeader, size_t a_size, OsUsbSocketHeader* a_posheader,
                       uint32_t* a_pu32DataLength);

// One pipe's transfer state.
struct OsUsbPipeIo {
  openusb_request_handle handle;
  union {
    openusb_bulk_request bulk;
    openusb_ctrl_request ctrl;
    openusb_intr_request intr;
  } request;
  COsSync* possyncDone;
  std::atomic<uint64_t> u64Transferred;
  std::atomic<int> iStatus;
  std::atomic<bool> blCancel;
  std::atomic<int> iInFlight;     // callers and completions inside a transfer of the pipe
  std::atomic<uint32_t> u32IssuedFor;  // the description reading of a bulk request, 0 for others
  std::atomic<bool> blIssued;     // a request went out on the pipe since the open
  // Filling and issuing the request, and aborting it from another thread,
  // take turns: an abort never reads a request being filled.  Recursive: a
  // completion that an abort runs at once may find the device gone, whose
  // disconnection aborts the pipes again.
  std::recursive_mutex mutexIssue;
  int32_t ai32Retry[2];           // attempts, time-out
  bool blPending;                 // a frame is only partly handed out
  uint32_t u32PendingBytes;
};

// The transfer, lock and close state of the body.  It lives in the state
// record, value-initialised, so every field starts at 0, false or null.
struct OsUsbXferState {
  OsUsbPipeIo apipe[OS_USBPIPE_PIPELAST + 1];
  OsUsbInterrupt osusbinterrupt;
  std::atomic<bool> blThreadStarted;
  std::atomic<bool> blThreadAwake;
  std::atomic<bool> blRequestTaken;
  std::atomic<bool> blClosing;
  // Threads inside the exported transfer: the close waits for them to leave
  // before it frees what they use.
  std::atomic<int> iCallers;
  // The pipe sockets are freed under it, and a close's cancel of their
  // waits reads them under it.
  std::mutex mutexSockets;
  // A reconnect on the hot-plug thread reads the device's description again
  // (handle, transfer sizes, endpoints) while transfers of other threads
  // use it: the reconnect writes it holding this, each transfer request is
  // set up sharing it.
  std::shared_mutex mutexDescription;
  // How often the description was read: a bulk or control request
  // remembers the reading it was issued under, so that its failure after a
  // reconnect does not take the device that came back for gone.  A
  // reconnect renews it under the connection spin word, and a failure
  // compares it under the same word (OsUsbRequestFoundNoDevice).
  std::atomic<uint32_t> u32Description;
  std::atomic<bool> blResourceLockSent;
  std::atomic<bool> blResourceUnlockSent;
  std::atomic<uint32_t> u32Connection;   // EOSUSBCONNECTION of the open device
  uint32_t u32MinimumXfer;
  std::atomic<uint32_t> u32LockId;
  uint32_t u32LockPortIn;
  uint32_t u32LockPortOut;
  uint32_t u32EventPortIn;
  // The device lock.
  void* volatile pvSpinDevice;
  void* volatile pvSpinConnection;
  void* volatile pvSpinClose;
  std::atomic<unsigned long long> u64LockOwner;  // thread holding the device spin word
  bool blCloseInProgress;
  bool blLockPipesHeld;
  bool blLockedThroughPipes;      // a USB device locked through its lock pipes
  bool blLockFileOpen;
  char szLockPath[512];
  uint32_t au32Port[OS_USBPIPE_PIPELAST + 1];
  uint32_t u32ReadTimeoutMs;
  uint32_t u32TaskCounter;
  int32_t iLockTimeout;
  uint32_t u32LastState;
  // Set by an open on one thread, read by connection changes of others.
  std::atomic<bool> blDisableSetConnection;
};

#endif
