// The device I/O trace: each request's name, buffers and time-outs, and a
// hexadecimal dump of its command and data bounded by the log's display
// length, so that large image transfers cost one short line.
#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosusbimpl.h"

// Ties request codes to pipes, writes the request trace and packs and unpacks the network frame
// header. This table is indexed by the EOSUSBIOCTL value, so its order must follow that
// enumeration; the usbio code uses it to find the pipe a request or a cancel works on. Log takes
// names and prefixes from a second table indexed the same way, and Dump turns the bytes into one
// bounded line. The two frame functions stand apart from the trace and must agree with each other
// on the byte layout.
const EOSUSBPIPE g_aeosusbpipeForIoctl[OS_USBIOCTL_LAST + 1] = {
    OS_USBPIPE_UNDEFINED,  OS_USBPIPE_BULKIN,     OS_USBPIPE_BULKOUT,    OS_USBPIPE_CONTROL,
    OS_USBPIPE_IMAGEFRONT, OS_USBPIPE_IMAGEREAR,  OS_USBPIPE_INTERRUPT,  OS_USBPIPE_BULKIN,
    OS_USBPIPE_BULKOUT,    OS_USBPIPE_CONTROL,    OS_USBPIPE_IMAGEFRONT, OS_USBPIPE_IMAGEREAR,
    OS_USBPIPE_INTERRUPT,  OS_USBPIPE_BULKIN,     OS_USBPIPE_BULKOUT,    OS_USBPIPE_CONTROL,
    OS_USBPIPE_IMAGEFRONT, OS_USBPIPE_IMAGEREAR,  OS_USBPIPE_INTERRUPT,  OS_USBPIPE_CONTROL,
    OS_USBPIPE_CONTROL,    OS_USBPIPE_CONTROL,    OS_USBPIPE_BULKIN,     OS_USBPIPE_BULKOUT,
    OS_USBPIPE_CONTROL,    OS_USBPIPE_IMAGEFRONT, OS_USBPIPE_IMAGEREAR,  OS_USBPIPE_INTERRUPT,
    OS_USBPIPE_BULKIN,     OS_USBPIPE_BULKOUT,    OS_USBPIPE_CONTROL,    OS_USBPIPE_IMAGEFRONT,
    OS_USBPIPE_IMAGEREAR,  OS_USBPIPE_INTERRUPT,  OS_USBPIPE_CONTROL,    OS_USBPIPE_CONTROL,
    OS_USBPIPE_CONTROL,    OS_USBPIPE_CONTROL,    OS_USBPIPE_CONTROL,    OS_USBPIPE_CONTROL,
    OS_USBPIPE_BULKIN,     OS_USBPIPE_BULKIN,     OS_USBPIPE_IMAGEFRONT, OS_USBPIPE_IMAGEREAR,
    OS_USBPIPE_LOCKIN,     OS_USBPIPE_LOCKOUT,    OS_USBPIPE_MGRIN,      OS_USBPIPE_MGROUT,
    OS_USBPIPE_LOCKIN,     OS_USBPIPE_LOCKOUT,    OS_USBPIPE_MGRIN,      OS_USBPIPE_MGROUT,
    OS_USBPIPE_BULKOUTINTERRUPT, OS_USBPIPE_BULKOUTINTERRUPT, OS_USBPIPE_PIPELAST,
};

// Goes from a pipe back to the plain request that uses it, for callers that know only the pipe.
// Two slots give the interrupt request, and a value past the table gives the same code as slot 0
// instead of reading beyond the end.
EOSUSBIOCTL OsUsbIoctlForPipe(EOSUSBPIPE a_eosusbpipe) {
  static const EOSUSBIOCTL s_map[OS_USBPIPE_PIPELAST] = {
      OS_USBIOCTL_CANCELIOCONTROL, OS_USBIOCTL_BULKIN,    OS_USBIOCTL_BULKOUT,    OS_USBIOCTL_CONTROL,
      OS_USBIOCTL_IMAGEFRONT,      OS_USBIOCTL_IMAGEREAR, OS_USBIOCTL_INTERRUPT,  OS_USBIOCTL_INTERRUPT,
      OS_USBIOCTL_LOCKIN,          OS_USBIOCTL_LOCKOUT,   OS_USBIOCTL_MGRIN,      OS_USBIOCTL_MGROUT,
      OS_USBIOCTL_BULKOUTINTERRUPT};
  return a_eosusbpipe < OS_USBPIPE_PIPELAST ? s_map[a_eosusbpipe] : OS_USBIOCTL_CANCELIOCONTROL;
}

namespace {

// The prefixes label the dumps of the command and of the data. szData is null for control, whose
// data prefix depends on the direction and is chosen in Log.
struct TraceRow {
  const char* szName;
  const char* szCommand;
  const char* szData;
  int iPipe;  // whose time-out the argument line shows, -1 for none
};

const TraceRow kUnnamed = {"???", "USB???:", "USB???:", -1};

// Indexed by the EOSUSBIOCTL value, so a new request code needs its row at the matching position.
// The four unnamed rows hold places; dropping one would shift every later name onto the wrong
// request.
const TraceRow kRows[OS_USBIOCTL_LAST] = {
    {"undefined", "USB???:", "USB???:", -1},
    {"bulkin", "USBBIN:", "USBGET:", OS_USBPIPE_BULKIN},
    {"bulkout", "USBBOU:", "USBPUT:", OS_USBPIPE_BULKOUT},
    {"control", "USBCTL:", nullptr, -1},
    {"imagefront", "USBIMF:", "USBGET:", OS_USBPIPE_IMAGEFRONT},
    {"imagerear", "USBIMR:", "USBGET:", OS_USBPIPE_IMAGEREAR},
    {"interrupt", "USBINT:", "USBGET:", -1},
    {"canceliobulkin", "USBCIN:", "USBPUT:", -1},
    {"canceliobulkout", "USBCOU:", "USBPUT:", -1},
    {"canceliocontrol", "USBCCT:", "USBPUT:", -1},
    {"cancelioimagefront", "USBCIF:", "USBPUT:", -1},
    {"cancelioimagerear", "USBCIR:", "USBPUT:", -1},
    {"canceliointerrupt", "USBCIT:", "USBPUT:", -1},
    {"timeoutbulkin", "USBTCI:", "USB???:", -1},
    {"timeoutbulkout", "USBTCO:", "USB???:", -1},
    {"timeoutcontrol", "USBTCC:", "USB???:", -1},
    {"timeoutimagefront", "USBTCF:", "USB???:", -1},
    {"timeoutimagerear", "USBTCR:", "USB???:", -1},
    {"timeoutinterrupt", "USBTCT:", "USB???:", -1},
    {"resetall", "USBRST:", "USBRST:", -1},
    {"scsiin", "SCSIIN:", "SCSIIN:", -1},
    {"scsiout", "SCSIOU:", "SCSIOU:", -1},
    {"retrybulkin", "USBRTI:", "USB???:", -1},
    {"retrybulkout", "USBRTO:", "USB???:", -1},
    {"retrycontrol", "USBRTC:", "USB???:", -1},
    {"retryimagefront", "USBRTF:", "USB???:", -1},
    {"retryimagerear", "USBRTR:", "USB???:", -1},
    {"retryinterrupt", "USBRTT:", "USB???:", -1},
    {"getchunksizebulkin", "USBCZI:", "USB???:", -1},
    {"getchunksizebulkout", "USBCZO:", "USB???:", -1},
    {"getchunksizecontrol", "USBCZC:", "USB???:", -1},
    {"getchunksizeimagefront", "USBCZF:", "USB???:", -1},
    {"getchunksizeimagerear", "USBCZR:", "USB???:", -1},
    {"getchunksizeinterrupt", "USBCZT:", "USB???:", -1},
    {"scanbegin", "USBSBN:", "USB???:", -1},
    kUnnamed, kUnnamed, kUnnamed, kUnnamed,
    {"deviceinfo", "USBNFO:", "USB???:", -1},
    {"setminimumdataxfer", "USBMDX:", "USBMDX:", -1},
    {"bulkinvariable", "USBXIN:", "USBXET:", -1},
    {"imagefrontvariable", "USBXMF:", "USBXET:", -1},
    {"imagerearvariable", "USBXMR:", "USBXET:", -1},
    {"lockin", "USBLKI:", "USBGET:", OS_USBPIPE_LOCKIN},
    {"lockout", "USBLKO:", "USBPUT:", OS_USBPIPE_LOCKOUT},
    {"mgrin", "USBMGI:", "USBGET:", OS_USBPIPE_MGRIN},
    {"mgrout", "USBMGO:", "USBPUT:", OS_USBPIPE_MGROUT},
    {"canceliolockin", "USBCLI:", "USBPUT:", -1},
    {"canceliolockout", "USBCLO:", "USBPUT:", -1},
    {"canceliomgrin", "USBCMI:", "USBPUT:", -1},
    {"canceliomgrout", "USBCMO:", "USBPUT:", -1},
    {"bulkoutinterrupt", "USBBKI:", "USBPUT:", -1},
    {"canceliobulkoutinterrupt", "USBCKI:", "USBPUT:", -1},
};

// The prefix and " %02x" per byte, at most the display length of them; the
// bounded append cuts the line at 2,047 characters.
void Dump(const char* a_szPrefix, const unsigned char* a_pb, size_t a_size, int a_iDisplay) {
  // With a 7-character prefix the loop stops after 680 bytes: 7 + 680 * 3 is 2,047 characters,
  // which leaves exactly one place for the null.
  char line[2048];
  LogSStrPrintf(line, sizeof(line), "%s", a_szPrefix);
  // A display length of 0 or less prints the prefix alone. Otherwise the smaller of the data size
  // and the display length wins, so 10 bytes with a display length of 64 print 10.
  size_t count = a_iDisplay > 0 ? (a_size < (size_t)a_iDisplay ? a_size : (size_t)a_iDisplay) : 0;
  size_t used = strlen(line);
  for (size_t i = 0; i < count && used + 3 < sizeof(line); ++i, used += 3) snprintf(line + used, 4, " %02x", a_pb[i]);
  OSLOG(OS_LOG_TASK, "%s", line);
}

}  // namespace

// The style decides what is written. COMMAND gives the argument line and the command bytes,
// COMMANDDATA adds the data, and RESULT gives the data alone. A bulk read is therefore logged
// twice, as COMMAND before it runs and as RESULT once the buffer is filled, while a write is
// logged once with its data.
void COsUsbImpl::Log(EOSUSBSTYLE a_eosusbstyle, EOSUSBIOCTL a_eosusbioctl, unsigned char* a_pbCommand,
                     size_t a_sizeCommand, unsigned char* a_pbData, size_t a_sizeData, size_t* /*a_psizeReturned*/,
                     unsigned int a_uTimeout) {
  if (!g_poslog || !g_poslog->GetDebugLevel()) return;
  // A code past the table falls back to the unnamed row, so it is still traced.
  const TraceRow& row = a_eosusbioctl < OS_USBIOCTL_LAST ? kRows[a_eosusbioctl] : kUnnamed;
  int display = g_poslog->DisplayLength();
  if (a_eosusbstyle == OS_USBSTYLE_COMMAND || a_eosusbstyle == OS_USBSTYLE_COMMANDDATA) {
    // The argument line shows the pipe's own time-out beside the one passed in; -1 means that the
    // row names no pipe.
    int pipeTimeout = row.iPipe >= 0 ? (int)m_pstate->au32Timeout[row.iPipe] : -1;
    OSLOG(OS_LOG_INFO, "%s", "");
    OSLOG(OS_LOG_TASK, "USBARG: ioctl:%s cmd:%p/%d data:%p/%d timeout:%d/%d", row.szName, (void*)a_pbCommand,
          (int)a_sizeCommand, (void*)a_pbData, (int)a_sizeData, pipeTimeout, (int)a_uTimeout);
    if (a_pbCommand && a_sizeCommand) Dump(row.szCommand, a_pbCommand, a_sizeCommand, display);
  }
  if (a_eosusbstyle == OS_USBSTYLE_COMMAND || !a_pbData || !a_sizeData) return;
  const char* prefix = row.szData;
  // The direction is read from the prefix text, so renaming "USBPUT:" in the table would also
  // change which results are dumped.
  bool toDevice = prefix && !strcmp(prefix, "USBPUT:");
  // Bit 0x80 of the first setup byte marks a transfer from the device: 0x80 gives "USBCIN:" and
  // 0x21 gives "USBCOU:". Without command bytes it counts as outgoing.
  if (a_eosusbioctl == OS_USBIOCTL_CONTROL) {
    bool in = a_pbCommand && a_sizeCommand && (a_pbCommand[0] & 0x80);
    prefix = in ? "USBCIN:" : "USBCOU:";
    toDevice = !in;
  }
  // After an outgoing request the buffer still holds what was sent, so a result dump would only
  // show the same bytes again.
  if (a_eosusbstyle == OS_USBSTYLE_RESULT && toDevice) return;
  Dump(prefix, a_pbData, a_sizeData, display);
}

// ---------------------------------------------------------------------------
// The network frame header.

void OsUsbFrameHeader(uint8_t* a_pbHeader, uint32_t a_u32DataSize, uint32_t a_u32LockId) {
  // The total counts the header as well, and numbers go out low byte first. With a 16-byte header,
  // 1000 bytes of data give 1016, written as f8 03 00 00. The fixed bytes 1, 0 are what
  // OsUsbFrameParse reads as version 1.
  uint32_t total = a_u32DataSize + OS_USBFRAME_HEADER;
  const uint8_t bytes[OS_USBFRAME_HEADER] = {
      (uint8_t)total,       (uint8_t)(total >> 8),       (uint8_t)(total >> 16),       (uint8_t)(total >> 24),
      1,                    0,                           OS_USBFRAME_HEADER,           0,
      0,                    0,                           0,                            0,
      (uint8_t)a_u32LockId, (uint8_t)(a_u32LockId >> 8), (uint8_t)(a_u32LockId >> 16), (uint8_t)(a_u32LockId >> 24)};
  memcpy(a_pbHeader, bytes, sizeof(bytes));
}

// Reads the fields byte by byte, so neither the host's byte order nor the alignment of the buffer
// matters. On a malformed header a_posheader has already been filled in, but *a_pu32DataLength is
// left as it was. A total equal to the header length is valid and means 0 bytes of data.
EOSSTS OsUsbFrameParse(const uint8_t* a_pbHeader, size_t a_size, OsUsbSocketHeader* a_posheader,
                       uint32_t* a_pu32DataLength) {
  if (!a_pbHeader || a_size < OS_USBFRAME_HEADER || !a_posheader || !a_pu32DataLength) return OS_STS_FAIL;
  // Each byte is widened to uint32_t before the shift; as a plain int, a high byte of 0x80 or more
  // shifted by 24 would run into the sign bit.
  auto u32 = [&](int at) {
    return (uint32_t)a_pbHeader[at] | (uint32_t)a_pbHeader[at + 1] << 8 | (uint32_t)a_pbHeader[at + 2] << 16 |
           (uint32_t)a_pbHeader[at + 3] << 24;
  };
  a_posheader->u32TotalLength = u32(0);
  a_posheader->u16Version = (uint16_t)(a_pbHeader[4] | a_pbHeader[5] << 8);
  a_posheader->u16HeaderLength = (uint16_t)(a_pbHeader[6] | a_pbHeader[7] << 8);
  a_posheader->u32Reserved = u32(8);
  a_posheader->u32LockId = u32(12);
  // A header of another length, or a total that does not even cover the
  // header, is not a frame: the length would underflow.
  if (a_posheader->u16HeaderLength != OS_USBFRAME_HEADER || a_posheader->u32TotalLength < OS_USBFRAME_HEADER) {
    OSLOG(OS_LOG_ERROR, "usb>>> malformed frame header...%u %u", (unsigned)a_posheader->u32TotalLength,
          (unsigned)a_posheader->u16HeaderLength);
    return OS_STS_FAIL;
  }
  *a_pu32DataLength = a_posheader->u32TotalLength - OS_USBFRAME_HEADER;
  return OS_STS_SUCCESS;
}
