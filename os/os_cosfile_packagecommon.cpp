// What the package writers and the reader share: the little-endian fields
// and entry headers of the VSQPKG01 format, the files that never go into a
// package, and opening a file to be packaged even when it is in use.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosfile_steps.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

// Only the 8 characters go into the header, without the terminating zero. ReadExisting compares
// against its own literal, so the two must be changed together.
const char kPackageTag[] = "VSQPKG01";
// Shared by PackagedSize and OpenProxy, so that the counted length matches the text written.
// Status 5 gives 36 bytes, and eight hex digits give 43, which fits the 64-byte buffers.
const char kProxyFormat[] = "Unable to package file: eossts=0x%x\r\n";

// Low byte first whatever the machine's byte order: 2024 is 0x07E8 and is stored as E8 07.
void PutU16(unsigned char* a_pu8, unsigned short a_u16) {
  a_pu8[0] = (unsigned char)a_u16;
  a_pu8[1] = (unsigned char)(a_u16 >> 8);
}

unsigned short GetU16(const unsigned char* a_pu8) { return (unsigned short)(a_pu8[0] | (a_pu8[1] << 8)); }

// A time takes 16 bytes, eight fields of two. The order is part of the format, with the day of the
// week before the day, and GetTime must list the fields in the same order.
void PutTime(unsigned char* a_pu8, const OsTimeRecord& a_ostr) {
  const unsigned short fields[8] = {a_ostr.u16Year,   a_ostr.u16Month,  a_ostr.u16DayOfWeek, a_ostr.u16Day,
                                    a_ostr.u16Hour,   a_ostr.u16Minute, a_ostr.u16Second,    a_ostr.u16Milliseconds};
  for (int i = 0; i < 8; ++i) PutU16(a_pu8 + 2 * i, fields[i]);
}

void GetTime(const unsigned char* a_pu8, OsTimeRecord* a_postr) {
  unsigned short* fields[8] = {&a_postr->u16Year,   &a_postr->u16Month,  &a_postr->u16DayOfWeek,
                               &a_postr->u16Day,    &a_postr->u16Hour,   &a_postr->u16Minute,
                               &a_postr->u16Second, &a_postr->u16Milliseconds};
  for (int i = 0; i < 8; ++i) *fields[i] = GetU16(a_pu8 + 2 * i);
}

// Names that stay in use while their owner runs: waiting for them is
// pointless.
bool StaysInUse(const char* a_szSource) {
  return strstr(a_szSource, ".lock") || strstr(a_szSource, ".xml") || strstr(a_szSource, "ui.log") ||
         strstr(a_szSource, "online");
}

// The temporary just made on a_posfile held beyond the file object's own
// open, for as long as it is packaged.
bool HoldTemporary(COsFile* a_posfile, osfile::PackagingTemporary* a_ptemporary) {
  FILE* stream = a_posfile->Body()->m_pstate->pfile;
  // The duplicate refers to the same open file description, which therefore stays open after
  // a_posfile is closed, together with any lock it owns. The close-on-exec flag keeps it out of
  // programs started meanwhile. Remove closes it.
  a_ptemporary->iHold = stream ? fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0) : -1;
  return a_ptemporary->iHold >= 0;
}

// A copy of the source in a fresh private file of the log folder, opened.
// The file is made (and held) first and the copy written into it by name.
bool OpenCopy(COsFile* a_posfile, const char* a_szSource, osfile::PackagingTemporary* a_ptemporary) {
  const char* folder = osfile::PackageLogFolder();
  if (!folder || a_posfile->OpenTemp(folder, OS_FILE_PACKAGE_COPY, a_ptemporary->szPath,
                                     sizeof a_ptemporary->szPath) != OS_STS_SUCCESS) {
    // An empty path means there is no temporary; otherwise Remove would try to delete a file that
    // was not made.
    a_ptemporary->szPath[0] = 0;
    return false;
  }
  if (HoldTemporary(a_posfile, a_ptemporary) && COsFile::Copy(a_szSource, a_ptemporary->szPath) == OS_STS_SUCCESS &&
      a_posfile->SetFilePointer64(OS_FILEPOINTER_BEGIN, 0) == OS_STS_SUCCESS) {
    OsFileStep("package: copy made");
    return true;
  }
  a_posfile->Close();
  a_ptemporary->Remove();
  FILELOG(OS_LOG_ERROR, "Unable to copy file's contents...<%s>", a_szSource);
  return false;
}

// The proxy text in a fresh private file of the log folder, kept open on
// the descriptor that made it and rewound for reading.
EOSSTS OpenProxy(COsFile* a_posfile, EOSSTS a_stsOpen, osfile::PackagingTemporary* a_ptemporary) {
  const char* folder = osfile::PackageLogFolder();
  if (!folder) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", "package.proxy");
    return OS_STS_FAIL;
  }
  EOSSTS sts = a_posfile->OpenTemp(folder, OS_FILE_PACKAGE_PROXY, a_ptemporary->szPath, sizeof a_ptemporary->szPath);
  if (sts != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", folder);
    a_ptemporary->szPath[0] = 0;
    return sts;
  }
  char text[64];
  int length = COsString::SStrPrintf(text, sizeof text, kProxyFormat, (unsigned)a_stsOpen);
  if (!HoldTemporary(a_posfile, a_ptemporary)) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", a_ptemporary->szPath);
    sts = OS_STS_FAIL;
  } else if (length <= 0 || !osfile::WriteExact(a_posfile, text, (unsigned long)length)) {
    FILELOG(OS_LOG_ERROR, "Write failed...<%s>", a_ptemporary->szPath);
    sts = OS_STS_FAIL;
  } else if (a_posfile->SetFilePointer64(OS_FILEPOINTER_BEGIN, 0) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "SetFilePointer64 failed...<%s>", a_ptemporary->szPath);
    sts = OS_STS_FAIL;
  }
  if (sts != OS_STS_SUCCESS) {
    a_posfile->Close();
    a_ptemporary->Remove();
    return sts;
  }
  OsFileStep("package: proxy made");
  return sts;
}

}  // namespace

namespace osfile {

// An unset and an empty setting both come back as null, so callers need a single test.
const char* PackageLogFolder() {
  const char* folder = CfgIdentity(OS_CFGTAG_LOGDIRECTORY);
  return folder && *folder ? folder : nullptr;
}

void PutU32(unsigned char* a_pu8, unsigned int a_u32) {
  for (int i = 0; i < 4; ++i) a_pu8[i] = (unsigned char)(a_u32 >> (8 * i));
}

void PutU64(unsigned char* a_pu8, unsigned long long a_u64) {
  for (int i = 0; i < 8; ++i) a_pu8[i] = (unsigned char)(a_u64 >> (8 * i));
}

// Each byte is widened to unsigned before the shift. As a plain int, a top byte of 0x80 or more
// would reach the sign bit and spoil the upper half in GetU64.
unsigned int GetU32(const unsigned char* a_pu8) {
  return (unsigned int)a_pu8[0] | ((unsigned int)a_pu8[1] << 8) | ((unsigned int)a_pu8[2] << 16) |
         ((unsigned int)a_pu8[3] << 24);
}

unsigned long long GetU64(const unsigned char* a_pu8) {
  return (unsigned long long)GetU32(a_pu8) | ((unsigned long long)GetU32(a_pu8 + 4) << 32);
}

// Layout: content size at 0, name at 8, type at 264, access at 268, access time at 272,
// modification time at 288, ending at 304. WriteFile relies on the size being first, and
// DecodeEntry must use the same offsets.
void EncodeEntry(const PackageEntry& a_entry, unsigned char a_au8[kPackageEntrySize]) {
  memset(a_au8, 0, kPackageEntrySize);
  PutU64(a_au8, a_entry.u64Size);
  memcpy(a_au8 + 8, a_entry.szFilename, kPackageNameSize);
  a_au8[8 + kPackageNameSize - 1] = 0;
  PutU32(a_au8 + 264, a_entry.u32Type);
  PutU32(a_au8 + 268, a_entry.u32Access);
  PutTime(a_au8 + 272, a_entry.ostrAccessed);
  PutTime(a_au8 + 288, a_entry.ostrModified);
}

// Bytes beyond a_u32Have read as zero, so an entry from a package with a smaller entry size
// decodes with its missing fields at 0. The last name byte is forced to zero because the data
// comes from a file.
void DecodeEntry(const unsigned char* a_pu8, unsigned int a_u32Have, PackageEntry* a_pentry) {
  unsigned char raw[kPackageEntrySize] = {};
  memcpy(raw, a_pu8, a_u32Have < kPackageEntrySize ? a_u32Have : kPackageEntrySize);
  a_pentry->u64Size = GetU64(raw);
  memcpy(a_pentry->szFilename, raw + 8, kPackageNameSize);
  a_pentry->szFilename[kPackageNameSize - 1] = 0;
  a_pentry->u32Type = GetU32(raw + 264);
  a_pentry->u32Access = GetU32(raw + 268);
  GetTime(raw + 272, &a_pentry->ostrAccessed);
  GetTime(raw + 288, &a_pentry->ostrModified);
}

// A short read is a failure even when Read itself reports success, so callers never work on a
// partly filled buffer.
bool ReadExact(COsFile* a_posfile, void* a_pvBuffer, unsigned long a_u64Count) {
  unsigned long got = 0;
  return a_posfile->Read(a_pvBuffer, a_u64Count, &got) == OS_STS_SUCCESS && got == a_u64Count;
}

bool WriteExact(COsFile* a_posfile, const void* a_pvBuffer, unsigned long a_u64Count) {
  unsigned long put = 0;
  return a_posfile->Write(a_pvBuffer, a_u64Count, &put) == OS_STS_SUCCESS && put == a_u64Count;
}

// Writes at the current position, so the caller must first go to offset 0. The stored header size
// doubles as the offset of the first entry.
EOSSTS WritePackageHeader(COsFile* a_posfile, unsigned long long a_u64Total, const char* a_szPackage) {
  unsigned char header[kPackageHeaderSize];
  memcpy(header, kPackageTag, 8);
  PutU32(header + 8, kPackageHeaderSize);
  PutU32(header + 12, kPackageEntrySize);
  PutU64(header + 16, a_u64Total);
  if (WriteExact(a_posfile, header, sizeof header)) return OS_STS_SUCCESS;
  FILELOG(OS_LOG_ERROR, "Write failed...<%s>", a_szPackage);
  return OS_STS_FAIL;
}

bool WriteEntry(COsFile* a_posfile, const PackageEntry& a_entry) {
  unsigned char raw[kPackageEntrySize];
  EncodeEntry(a_entry, raw);
  return WriteExact(a_posfile, raw, sizeof raw);
}

// Expects a name already in lower case. The last two tests match anywhere, so "a.nolog.txt" is
// left out as well.
bool SkippedByName(const char* a_szNameLower) {
  return !strcmp(a_szNameLower, "thumbs.db") || strstr(a_szNameLower, ".nolog") || strstr(a_szNameLower, ".socket");
}

bool SkippedByPath(const char* a_szAbsolutePath) {
  return strstr(a_szAbsolutePath, "zibro/tmp") || strstr(a_szAbsolutePath, "zibro\\tmp");
}

// Images stay in whenever the path contains "profiles". The extension may stand anywhere in the
// lower-case name, so "scan.png.txt" counts as an image.
bool SkippedImage(const char* a_szNameLower, const char* a_szAbsolutePath, bool a_blIncludeImages) {
  if (a_blIncludeImages || strstr(a_szAbsolutePath, "profiles")) return false;
  static const char* const s_aszImages[] = {".jpg", ".tif", ".bmp", ".pdf", ".png"};
  for (const char* extension : s_aszImages)
    if (strstr(a_szNameLower, extension)) return true;
  return false;
}

// Only a file in use gets a second attempt, after 100 ms; any other failure returns at once. The
// status of the last attempt goes back to the caller, and OpenForPackaging puts it into the proxy
// text.
EOSSTS OpenWithRetry(COsFile* a_posfile, const char* a_szSource) {
  EOSSTS sts = OS_STS_FAIL;
  for (int attempt = 0; attempt < 2; ++attempt) {
    sts = a_posfile->Open(a_szSource, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ);
    if (sts != OS_STS_FILE_IN_USE || StaysInUse(a_szSource)) break;
    if (attempt == 0) COsTime::Sleep(100);
  }
  return sts;
}

// The name is deleted before the held descriptor is closed, so the hold lasts as long as the file
// can be found. Both fields are reset, which makes a second call do nothing.
void PackagingTemporary::Remove() {
  if (szPath[0]) OsFileStep("package: temporary done");
  if (szPath[0]) COsFile::Delete(szPath, OS_FILETYPE_FILE, false, false);
  szPath[0] = 0;
  if (iHold >= 0) close(iHold);
  iHold = -1;
}

// Tries the source itself, then a copy, then the proxy text, and fails only if even the proxy
// cannot be made. On success a_posfile is open for reading from the start, and szPath is filled
// only when a temporary stands in for the source.
EOSSTS OpenForPackaging(COsFile* a_posfile, const char* a_szSource, PackagingTemporary* a_ptemporary) {
  a_ptemporary->Remove();
  EOSSTS sts = OpenWithRetry(a_posfile, a_szSource);
  if (sts == OS_STS_SUCCESS) return OS_STS_SUCCESS;
  if (OpenCopy(a_posfile, a_szSource, a_ptemporary)) return OS_STS_SUCCESS;
  return OpenProxy(a_posfile, sts, a_ptemporary);
}

// Gives the size for the counting pass without making a temporary. A source that cannot be opened
// yields the proxy's length and success, so that one such file does not stop the whole package.
EOSSTS PackagedSize(COsFile* a_posfile, const char* a_szSource, unsigned long* a_pu64Size) {
  *a_pu64Size = 0;
  EOSSTS sts = OpenWithRetry(a_posfile, a_szSource);
  if (sts != OS_STS_SUCCESS) {
    char text[64];
    int length = COsString::SStrPrintf(text, sizeof text, kProxyFormat, (unsigned)sts);
    *a_pu64Size = length > 0 ? (unsigned long)length : 0;
    return OS_STS_SUCCESS;
  }
  sts = a_posfile->Size64(a_pu64Size);
  a_posfile->Close();
  if (sts != OS_STS_SUCCESS) FILELOG(OS_LOG_ERROR, "Size64 failed...<%s>", a_szSource);
  return sts;
}

}  // namespace osfile
