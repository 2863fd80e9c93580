// Writing a package from its pieces, writing the pieces back out, and
// streaming the data of one destination.
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "pg/pg_cpackage.h"
#include "pg/pg_cpackage_record.h"

using namespace pgrecord;

namespace {

// The one data stream of the process (GetPacket).
struct PacketStream {
  // False between streams, which makes the next GetPacket call start a new one at the first piece.
  bool blActive;
  COsFile* posfile;
  uint32_t u32Next;            // the next file to look at
  unsigned long long u64Left;  // bytes of the current file still to come
  // The total counts just the pieces of the chosen destination, and u64Done the bytes handed out
  // so far. Their ratio is the percentage GetPacket reports.
  unsigned long long u64Total;
  unsigned long long u64Done;
};
PacketStream g_stream = {};

// Models whose records keep bytes 70 to 85 of each piece.  The maker's
// list of ranges is its own; model 0 is the one known member.
bool KeepsExtraBytes(uint32_t a_u32Model) { return a_u32Model == 0; }

const uint8_t kFormat = 1;

}  // namespace

// A piece lives beside the package: its name, taken from a script or a
// package file, must be one plain file name so that nothing is read or
// written outside that folder.
bool CPackage::PiecePath(const char* a_szName, char* a_szPath, unsigned long a_u32Size) {
  if (!OsFileIsSafeComponent(a_szName)) return false;
  char folder[512];
  COsString::SStrCpy(folder, sizeof folder, m_szPackageFile);
  // The folder is the package path up to its last slash: "/a/b.pkg" gives "/a". "/b.pkg" leaves an
  // empty text, which stands for the root, and a path without a slash leaves the piece name
  // relative to the current directory.
  char* slash = strrchr(folder, '/');
  if (!slash) return COsString::SStrPrintf(a_szPath, a_u32Size, "%s", a_szName) >= 0;
  *slash = 0;
  return OsFilePathJoin(a_szPath, a_u32Size, folder[0] ? folder : "/", a_szName);
}

// Appends each piece's data at the present position of m_posfileOpen, so Pack must have written
// the format byte and table just before. The offsets are counted here, not asked of the file:
// pieces of 100 and 50 bytes get offsets 32769 and 32869. They are only put in the table in
// memory, which Pack then writes again.
int CPackage::PackPieces() {
  unsigned long long offset = PG_DATA_OFFSET;
  uint32_t model = Get32(Record(m_pu8Header, 0), kModel);
  for (uint32_t index = 1; index <= m_u32FileCount; ++index) {
    uint8_t* record = Record(m_pu8Header, index);
    char name[kNameWidth + 1] = "";
    // A name may fill all 64 bytes without a terminator. The buffer is one byte longer and zeroed,
    // so the copy is terminated either way.
    memcpy(name, record + kName, TextLength(record, kName, kNameWidth));
    char path[512];
    if (!PiecePath(name, path, sizeof path)) return Fail("Pack", "Invalid file name: %s", name);
    unsigned long size = 0, got = 0, written = 0;
    if (m_posfileGet->Open(path, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ) != OS_STS_SUCCESS)
      return Fail("Pack", "Unable to open file: %s", path);
    int sts = PG_STS_SUCCESS;
    uint8_t* data = nullptr;
    // Offset and size are kept as 32-bit numbers in the record, so a piece that would end beyond
    // that range is refused before anything of it is read.
    if (m_posfileGet->Size(&size) != OS_STS_SUCCESS || offset + size > 0xFFFFFFFFULL)
      sts = Fail("Pack", "Unable to get file size: %s", path);
    else if (!(data = (uint8_t*)OsMemAlloc(size + 1)))
      sts = Fail("Pack", "Unable to allocate enough memory");
    else if (size && (m_posfileGet->Read(data, size, &got) != OS_STS_SUCCESS || got != size))
      sts = Fail("Pack", "Unable to read file: %s", path);
    else if (size && (m_posfileOpen->Write(data, size, &written) != OS_STS_SUCCESS || written != size))
      sts = Fail("Pack", "Unable to write to file: %s", m_szPackageFile);
    m_posfileGet->Close();
    if (sts == PG_STS_SUCCESS) {
      Put32(record, kOffset, (uint32_t)offset);
      Put32(record, kSize, (uint32_t)size);
      // Cleared first, so that a short piece, or a model that keeps no bytes, leaves zeros and not
      // what the record held before.
      memset(record + kExtra, 0, kExtraWidth);
      if (KeepsExtraBytes(model) && size > kExtraFrom) {
        // A piece of 75 bytes gives 5 bytes, one of 86 or more the full 16. The test above keeps
        // the subtraction from wrapping for pieces of 70 bytes or less.
        unsigned long count = size - kExtraFrom < kExtraWidth ? size - kExtraFrom : kExtraWidth;
        memcpy(record + kExtra, data + kExtraFrom, count);
      }
      offset += size;
    }
    OsMemFree(data);
    if (sts != PG_STS_SUCCESS) return sts;
  }
  return PG_STS_SUCCESS;
}

// Writes the header twice: first to take up the space ahead of the data, then again once
// PackPieces has filled in offsets and sizes. The file of that name is deleted before the pieces
// are looked at, and a failure after the opening deletes the new one too.
int CPackage::Pack() {
  if (!m_pu8Header || !m_szPackageFile[0]) return Fail("Pack", "Nothing to pack");
  COsFile::Delete(m_szPackageFile, OS_FILETYPE_FILE, 0, false);
  if (m_posfileOpen->Open(m_szPackageFile, OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE) !=
      OS_STS_SUCCESS)
    return Fail("Pack", "Unable to open file: %s", m_szPackageFile);
  // Writes at the current file position, so the second use needs the pointer set back to the
  // beginning first.
  auto writeHeader = [this]() {
    unsigned long written = 0, tableWritten = 0;
    return m_posfileOpen->Write(&kFormat, 1, &written) == OS_STS_SUCCESS && written == 1 &&
           m_posfileOpen->Write(m_pu8Header, PG_TABLE_SIZE, &tableWritten) == OS_STS_SUCCESS &&
           tableWritten == PG_TABLE_SIZE;
  };
  int sts = PG_STS_SUCCESS;
  if (!writeHeader()) sts = Fail("Pack", "Unable to write to file: %s", m_szPackageFile);
  if (sts == PG_STS_SUCCESS) sts = PackPieces();
  // The table again, now with every piece's offset and size.
  if (sts == PG_STS_SUCCESS &&
      (m_posfileOpen->SetFilePointer(OS_FILEPOINTER_BEGIN, 0) != OS_STS_SUCCESS || !writeHeader()))
    sts = Fail("Pack", "Unable to write to file: %s", m_szPackageFile);
  m_posfileOpen->Close();
  if (sts != PG_STS_SUCCESS) COsFile::Delete(m_szPackageFile, OS_FILETYPE_FILE, 0, false);
  return sts;
}

// Reads the data straight through in record order and goes by the sizes alone, not the stored
// offsets. This relies on the pieces lying one after another from PG_DATA_OFFSET, as PackPieces
// lays them out. Pieces written before a failure stay on disk.
int CPackage::Unpack() {
  if (!m_pu8Header || !m_szPackageFile[0]) return Fail("Unpack", "Unable to open file: %s", m_szPackageFile);
  if (m_posfileOpen->Open(m_szPackageFile, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ) !=
      OS_STS_SUCCESS)
    return Fail("Unpack", "Unable to open file: %s", m_szPackageFile);
  int sts = PG_STS_SUCCESS;
  if (m_posfileOpen->SetFilePointer(OS_FILEPOINTER_BEGIN, PG_DATA_OFFSET) != OS_STS_SUCCESS)
    sts = Fail("Unpack", "Unable to set file pointer: %s@%ld", m_szPackageFile, (long)PG_DATA_OFFSET);
  for (uint32_t index = 1; sts == PG_STS_SUCCESS && index <= m_u32FileCount; ++index) {
    const uint8_t* record = Record(m_pu8Header, index);
    char name[kNameWidth + 1] = "";
    memcpy(name, record + kName, TextLength(record, kName, kNameWidth));
    char path[512];
    unsigned long size = Get32(record, kSize), got = 0, written = 0;
    if (!PiecePath(name, path, sizeof path)) {
      sts = Fail("Unpack", "Invalid file name: %s", name);
      // Nothing is open or allocated for this piece yet, so leaving the loop here skips only the
      // package's own close, which follows the loop.
      break;
    }
    if (m_posfileGet->Open(path, OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE) != OS_STS_SUCCESS) {
      sts = Fail("Unpack", "Unable to open file: %s", path);
      break;
    }
    uint8_t* data = (uint8_t*)OsMemAlloc(size + 1);
    if (!data)
      sts = Fail("Unpack", "Unable to allocate enough memory");
    else if (size && (m_posfileOpen->Read(data, size, &got) != OS_STS_SUCCESS || got != size))
      sts = Fail("Unpack", "Unable to read file: %s", m_szPackageFile);
    else if (size && (m_posfileGet->Write(data, size, &written) != OS_STS_SUCCESS || written != size))
      sts = Fail("Unpack", "Unable to write to file: %s", path);
    // Reached after a failed read or write as well; the loop condition then ends the work once
    // both are released.
    OsMemFree(data);
    m_posfileGet->Close();
  }
  m_posfileOpen->Close();
  return sts;
}

int CPackage::StartPacketStream(EPGDESTINATION a_eDestination) {
  // Opened before g_stream is touched, so a failed open leaves the stream inactive.
  if (!m_pu8Header || m_posfilePacket->Open(m_szPackageFile, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ,
                                            OS_FILESHARE_READ) != OS_STS_SUCCESS)
    return Fail("GetPacket", "Unable to open file: %s", m_szPackageFile);
  g_stream = PacketStream();
  g_stream.blActive = true;
  g_stream.posfile = m_posfilePacket;
  g_stream.u32Next = 1;
  for (uint32_t index = 1; index <= m_u32FileCount; ++index) {
    const uint8_t* record = Record(m_pu8Header, index);
    if (Get32(record, kDestination) == (uint32_t)a_eDestination) g_stream.u64Total += Get32(record, kSize);
  }
  return PG_STS_SUCCESS;
}

// Does no harm without a stream, as posfile is then null. Clearing the whole state also drops the
// place reached, so a stream cannot be resumed.
void CPackage::EndPacketStream() {
  if (g_stream.posfile) g_stream.posfile->Close();
  g_stream = PacketStream();
}

// The stream reads through the file object of the package that started
// it: that package ends the stream before its file object goes.
void CPackage::EndOwnPacketStream() {
  // A stream begun by another package object is left running.
  if (g_stream.posfile && g_stream.posfile == m_posfilePacket) EndPacketStream();
}

// Hands out at most one piece's bytes per call. Pieces of 300 and 100 bytes read with a 200-byte
// buffer give 200 bytes at 50 percent, 100 at 75 with the file done, then 100 at 100 with the file
// done. The stream has ended at 100 percent, and a further call would start it over.
int CPackage::GetPacket(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Read, int* a_piPercent,
                        bool* a_pblFileDone, EPGDESTINATION a_eDestination) {
  // Tested before the pointers, so a cancel may pass null for them. It ends the process's stream
  // whichever package started it.
  if (a_u32Size == 0) {
    EndPacketStream();
    OSLOGDBG(OS_LOG_INFO, "CPackage::GetPacket(): cancel request...");
    return PG_STS_SUCCESS;
  }
  if (!a_pvBuffer || !a_pu32Read || !a_piPercent || !a_pblFileDone) return Fail("GetPacket", "Invalid parameters");
  *a_pu32Read = 0;
  if (!g_stream.blActive) {
    if (StartPacketStream(a_eDestination) != PG_STS_SUCCESS) return PG_STS_FAIL;
    *a_piPercent = 0;
  }
  if (g_stream.u64Left == 0) {
    uint32_t index = g_stream.u32Next;
    while (index <= m_u32FileCount && Get32(Record(m_pu8Header, index), kDestination) != (uint32_t)a_eDestination)
      ++index;
    // Also reached on the first call when no piece has the destination: success with no bytes and
    // 100 percent.
    if (index > m_u32FileCount) {
      *a_piPercent = 100;
      EndPacketStream();
      return PG_STS_SUCCESS;
    }
    const uint8_t* record = Record(m_pu8Header, index);
    // Set once per piece; later calls within the piece read on from where the last one stopped.
    if (g_stream.posfile->SetFilePointer(OS_FILEPOINTER_BEGIN, Get32(record, kOffset)) != OS_STS_SUCCESS) {
      EndPacketStream();
      return Fail("GetPacket", "Unable to set file pointer: %s", m_szPackageFile);
    }
    g_stream.u32Next = index + 1;
    g_stream.u64Left = Get32(record, kSize);
    *a_pblFileDone = false;
  }
  // Never reaches into the next piece. For an empty piece it is 0, so a call can return no bytes
  // before the end, and the percentage is what tells the end.
  unsigned long wanted = g_stream.u64Left < a_u32Size ? (unsigned long)g_stream.u64Left : a_u32Size;
  unsigned long got = 0;
  if (wanted && g_stream.posfile->Read(a_pvBuffer, wanted, &got) != OS_STS_SUCCESS) {
    EndPacketStream();
    return Fail("GetPacket", "Unable to read file: %s", m_szPackageFile);
  }
  *a_pu32Read = got;
  g_stream.u64Done += got;
  g_stream.u64Left -= got < g_stream.u64Left ? got : g_stream.u64Left;
  *a_piPercent = g_stream.u64Total ? (int)(g_stream.u64Done * 100 / g_stream.u64Total) : 100;
  if (g_stream.u64Left == 0) *a_pblFileDone = true;
  // The division rounds down, so 100 means that all was delivered: 399 of 400 bytes gives 99. A
  // short read ends the stream as well, since the bytes still counted in u64Left did not come.
  if (*a_piPercent >= 100 || got < wanted) {
    *a_piPercent = 100;
    EndPacketStream();
  }
  return PG_STS_SUCCESS;
}
