// COsFile::Unpackage: a VSQPKG01 package extracted into a folder, with an
// optional readable dump of its headers.  Entry names come from the file,
// so each is checked: no absolute name, no "..", nothing written through a
// symbolic link, every output inside the destination.
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

using osfile::TemporaryFile;

using osfile::PackageEntry;

// A relative name whose components never climb: '\' counts as a separator
// as it does for the path operations.
bool IsSafeEntryName(const char* a_szName) {
  // Refuses a leading separator and a drive prefix such as C:. The test of the first character
  // keeps an empty name from being read past its end; an empty name passes here, and ExtractEntry
  // allows it for folders only.
  if (a_szName[0] == '/' || a_szName[0] == '\\' || (a_szName[0] && a_szName[1] == ':')) return false;
  const char* part = a_szName;
  for (;;) {
    size_t length = strcspn(part, "/\\");
    // Only a component that is exactly two dots is refused, so a..b passes. The check stands
    // before the end test, so that the last component of a/.. is caught too.
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    if (!part[length]) return true;
    part += length + 1;
  }
}

// Whether the resolved folder lies in (or is) the resolved destination.
bool FolderInside(const char* a_szFolder, const char* a_szRoot) {
  char resolved[PATH_MAX];
  if (!realpath(a_szFolder, resolved)) return false;
  size_t length = strlen(a_szRoot);
  if (strncmp(resolved, a_szRoot, length) != 0) return false;
  // A bare prefix is not enough: with the root /data/out, /data/outside matches the first 9
  // characters, but the next one is s, so it is refused. The root / ends in its own separator and
  // needs the extra test.
  return resolved[length] == 0 || resolved[length] == '/' || !strcmp(a_szRoot, "/");
}

// An output path may only be written when it is not itself a symbolic link
// and its nearest existing folder (the path itself for an existing folder)
// resolves inside the destination.
bool OutputInside(const char* a_szPath, const char* a_szRoot, bool a_blFolder) {
  struct stat sb;
  bool exists = lstat(a_szPath, &sb) == 0;
  // lstat sees the link itself, so even one that points inside the destination or at nothing is
  // refused; opening it for writing would follow it.
  if (exists && S_ISLNK(sb.st_mode)) return false;
  if (a_blFolder && exists) return FolderInside(a_szPath, a_szRoot);
  char folder[OS_PATH_SIZE];
  COsString::SStrCpy(folder, sizeof folder, a_szPath);
  // Cuts off at least one component, then goes up until something exists. For /out/a/b/c.txt with
  // only /out present it tries /out/a/b, /out/a and /out. A link found on the way counts as
  // existing, and FolderInside resolves it.
  do {
    char* slash = strrchr(folder, '/');
    if (!slash) return false;
    *slash = 0;
  } while (folder[0] && lstat(folder, &sb) != 0);
  return FolderInside(folder[0] ? folder : "/", a_szRoot);
}

// Holds the state of one extraction. CheckDestination must succeed before Extract, because it
// fills m_szRoot, against which the outputs are checked; OpenDump, if wanted, comes before Extract
// so that ReadHeader can already write to the dump. The two path strings are kept as pointers and
// must outlive the object.
class Unpacker {
 public:
  Unpacker(const char* a_szDestination, const char* a_szPackage, bool a_blKeepExisting,
           OsFilePackageCallback a_pfnCallback)
      : m_szDestination(a_szDestination), m_szPackage(a_szPackage), m_blKeepExisting(a_blKeepExisting),
        m_pfnCallback(a_pfnCallback) {
    m_progress.u32Size = sizeof m_progress;
  }

  EOSSTS OpenDump();
  EOSSTS CheckDestination();
  EOSSTS Extract();

 private:
  EOSSTS ReadHeader(unsigned long* a_pu64Position);
  EOSSTS ExtractEntry(const PackageEntry& a_entry, unsigned long a_u64Data);
  EOSSTS ExtractFolder(const PackageEntry& a_entry, const char* a_szPath);
  EOSSTS ExtractFile(const PackageEntry& a_entry, const char* a_szPath, unsigned long a_u64Data);
  EOSSTS Report(unsigned int a_u32Items, const char* a_szPath);
  void DumpEntry(const PackageEntry& a_entry, int a_iCount, unsigned long a_u64Offset);
  void DumpTime(const char* a_szLabel, const OsTimeRecord& a_ostr);

  const char* m_szDestination;
  const char* m_szPackage;
  bool m_blKeepExisting;
  OsFilePackageCallback m_pfnCallback;
  OsFilePackageProgress m_progress = {};
  TemporaryFile m_package;
  TemporaryFile m_dump;
  bool m_blDumping = false;
  bool m_blFirstFolder = true;
  unsigned long m_u64Size = 0;
  unsigned int m_u32EntrySize = 0;
  char m_szRoot[PATH_MAX] = "";
};

EOSSTS Unpacker::OpenDump() {
  const char* folder = osfile::PackageLogFolder();
  if (!folder) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", "ospackagedump.txt");
    return OS_STS_FAIL;
  }
  char path[OS_PATH_SIZE];
  if (!m_dump.p || !OsFilePathJoin(path, sizeof path, folder, "ospackagedump.txt")) return OS_STS_FAIL;
  EOSSTS sts = m_dump.p->Open(path, OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_WRITE);
  if (sts != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", path);
    return sts;
  }
  m_blDumping = true;
  return OS_STS_SUCCESS;
}

// An existing destination must be a folder; a missing one is made, so that
// every output can be checked against where it resolves.
EOSSTS Unpacker::CheckDestination() {
  OsFileInfo info = {};
  if (COsFile::Exists(m_szDestination)) {
    EOSSTS sts = COsFile::FindFirst(m_szDestination, &info);
    COsFile::FindClose(&info);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "OsFileFindFirst failed...<%s>", m_szDestination);
      return sts;
    }
    struct stat sb;
    // stat follows links, so a destination that is itself a link to a folder is accepted; m_szRoot
    // then holds the folder it leads to.
    if (stat(m_szDestination, &sb) != 0 || !S_ISDIR(sb.st_mode)) {
      FILELOG(OS_LOG_ERROR, "Destination not a directory...<%s>", m_szDestination);
      return OS_STS_FAIL;
    }
  } else {
    EOSSTS sts = COsFile::Create(m_szDestination);
    // A folder that came into being between the Exists test and this call is as good as one made
    // here; realpath below still has to resolve it.
    if (sts != OS_STS_SUCCESS && sts != OS_STS_ALREADY_EXISTS) {
      FILELOG(OS_LOG_ERROR, "OsFileCreateDirectory failed...<%s>", m_szDestination);
      return sts;
    }
  }
  if (!realpath(m_szDestination, m_szRoot)) {
    FILELOG(OS_LOG_ERROR, "Destination not a directory...<%s>", m_szDestination);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS Unpacker::ReadHeader(unsigned long* a_pu64Position) {
  COsFile* pkg = m_package.p;
  if (!pkg) return OS_STS_FAIL;
  EOSSTS sts = pkg->Open(m_szPackage, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ);
  if (sts != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", m_szPackage);
    return sts;
  }
  if ((sts = pkg->Size64(&m_u64Size)) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Size64 failed...<%s>", m_szPackage);
    return sts;
  }
  unsigned char header[osfile::kPackageHeaderSize] = {};
  if (!osfile::ReadExact(pkg, header, 16)) {
    FILELOG(OS_LOG_ERROR, "Read failed...<%s>", m_szPackage);
    return OS_STS_FAIL;
  }
  unsigned int headerSize = osfile::GetU32(header + 8);
  m_u32EntrySize = osfile::GetU32(header + 12);
  // Written before the tag is checked, so the dump also shows the start of a file that is then
  // refused.
  if (m_blDumping) {
    m_dump.p->Printf("Package: %s\r\n", m_szPackage);
    m_dump.p->Printf("\r\nPackage Common Header\r\n");
    m_dump.p->Printf(" au8Tag...................%8.8s\r\n", (const char*)header);
    m_dump.p->Printf(" u32OsFilePackageHeader...%u\r\n", headerSize);
    m_dump.p->Printf(" u32OsFilePackageChunk....%u\r\n", m_u32EntrySize);
  }
  if (memcmp(header, "VSQPKG01", 8) != 0) {
    FILELOG(OS_LOG_ERROR, "Not a package file...<%s>", m_szPackage);
    return OS_STS_FAIL;
  }
  // Takes the smaller of the stated and the known header size. Bytes past the known fields are not
  // read: Extract seeks to the stated size, where the first entry begins.
  unsigned int have = headerSize < osfile::kPackageHeaderSize ? headerSize : osfile::kPackageHeaderSize;
  if (have > 16 && !osfile::ReadExact(pkg, header + 16, have - 16)) {
    FILELOG(OS_LOG_ERROR, "Read failed...<%s>", m_szPackage);
    return OS_STS_FAIL;
  }
  // The total fills bytes 16 to 23, so a header shorter than 24 bytes has none and counts as 0; it
  // only feeds the progress and the dump.
  unsigned long long total = have >= 24 ? osfile::GetU64(header + 16) : 0;
  if (m_blDumping) {
    m_dump.p->Printf("\r\nPackage Header\r\n");
    m_dump.p->Printf(" au8Tag...................%8.8s\r\n", (const char*)header);
    m_dump.p->Printf(" u32OsFilePackageHeader...%u\r\n", headerSize);
    m_dump.p->Printf(" u32OsFilePackageChunk....%u\r\n", m_u32EntrySize);
    m_dump.p->Printf(" u64TotalOriginalBytes....%llu\r\n", total);
  }
  m_progress.u64BytesToDo = total;
  *a_pu64Position = headerSize;
  return OS_STS_SUCCESS;
}

void Unpacker::DumpTime(const char* a_szLabel, const OsTimeRecord& a_ostr) {
  m_dump.p->Printf(" %s%04d/%02d/%02d %02d:%02d:%02d.%03d (%d)\r\n", a_szLabel, a_ostr.u16Year, a_ostr.u16Month,
                   a_ostr.u16Day, a_ostr.u16Hour, a_ostr.u16Minute, a_ostr.u16Second, a_ostr.u16Milliseconds,
                   a_ostr.u16DayOfWeek);
}

void Unpacker::DumpEntry(const PackageEntry& a_entry, int a_iCount, unsigned long a_u64Offset) {
  if (!m_blDumping) return;
  m_dump.p->Printf("\r\nPackage Chunk (count=%d offset=%llu)\r\n", a_iCount, (unsigned long long)a_u64Offset);
  m_dump.p->Printf(" u64Size..................%llu\r\n", a_entry.u64Size);
  m_dump.p->Printf(" szFilename...............%s\r\n", a_entry.szFilename);
  m_dump.p->Printf(" u32OsFileType............%u (%s)\r\n", a_entry.u32Type, a_entry.u32Type == 1 ? "dir" : "file");
  m_dump.p->Printf(" u32OsFileAccess..........%u (%s)\r\n", a_entry.u32Access,
                   a_entry.u32Access == 1 ? "readonly" : "readwrite");
  DumpTime("ostimerecordAccessed.....", a_entry.ostrAccessed);
  DumpTime("ostimerecordModified.....", a_entry.ostrModified);
}

// Without a callback the progress is left alone. A null path keeps the one from the earlier call,
// so the report after an entry still names it. The status of the callback goes up unchanged and,
// if not a success, stops the loop in Extract.
EOSSTS Unpacker::Report(unsigned int a_u32Items, const char* a_szPath) {
  if (!m_pfnCallback) return OS_STS_SUCCESS;
  m_progress.u32ItemsDone += a_u32Items;
  if (a_szPath) COsString::SStrCpy(m_progress.szPath, sizeof m_progress.szPath, a_szPath);
  EOSSTS sts = m_pfnCallback(&m_progress);
  if (sts != OS_STS_SUCCESS) FILELOGDBG(OS_LOG_INFO, "Cancel requested...<%s>", m_progress.szPath);
  return sts;
}

EOSSTS Unpacker::Extract() {
  unsigned long position = 0;
  EOSSTS sts = ReadHeader(&position);
  int count = 0;
  while (sts == OS_STS_SUCCESS && position < m_u64Size) {
    unsigned char raw[osfile::kPackageEntrySize];
    // The entry size comes from the package header. A larger entry is read only as far as its
    // fields are known, a smaller one is decoded from the bytes it has.
    unsigned long take = m_u32EntrySize < sizeof raw ? m_u32EntrySize : sizeof raw;
    // Every entry must lie whole inside the file and move the walk on.
    if (m_u32EntrySize < 8 || m_package.p->SetFilePointer64(OS_FILEPOINTER_BEGIN, position) != OS_STS_SUCCESS ||
        !osfile::ReadExact(m_package.p, raw, take)) {
      FILELOG(OS_LOG_ERROR, "Error reading chunk...<%s>", m_szPackage);
      return OS_STS_FAIL;
    }
    PackageEntry entry;
    osfile::DecodeEntry(raw, (unsigned int)take, &entry);
    DumpEntry(entry, ++count, position);
    unsigned long data = position + m_u32EntrySize;
    // Subtracts instead of adding, so that a huge stated size cannot wrap round. In a file of 1000
    // bytes with data at 900, an entry of 200 is refused, since only 100 are left.
    if (data > m_u64Size || entry.u64Size > m_u64Size - data) {
      FILELOG(OS_LOG_ERROR, "Error reading chunk...<%s>", m_szPackage);
      return OS_STS_FAIL;
    }
    sts = ExtractEntry(entry, data);
    // The walk goes by the stated sizes, not by where Decompress left the file pointer; that is
    // why each round seeks first.
    position = data + entry.u64Size;
  }
  return sts;
}

EOSSTS Unpacker::ExtractEntry(const PackageEntry& a_entry, unsigned long a_u64Data) {
  bool folder = a_entry.u32Type == OS_FILETYPE_DIRECTORY;
  if (!IsSafeEntryName(a_entry.szFilename) || (!folder && !a_entry.szFilename[0])) {
    FILELOG(OS_LOG_ERROR, "Unsafe name in package...<%s>", a_entry.szFilename);
    return OS_STS_FAIL;
  }
  char path[OS_PATH_SIZE];
  if (!OsFilePathJoin(path, sizeof path, m_szDestination, a_entry.szFilename)) {
    FILELOG(OS_LOG_ERROR, "Name too long...<%s>", a_entry.szFilename);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  // Reported with 0 items before any output is touched, so the callback sees the path and can
  // cancel first.
  EOSSTS sts = Report(0, path);
  if (sts != OS_STS_SUCCESS) return sts;
  return folder ? ExtractFolder(a_entry, path) : ExtractFile(a_entry, path, a_u64Data);
}

EOSSTS Unpacker::ExtractFolder(const PackageEntry& a_entry, const char* a_szPath) {
  if (!OutputInside(a_szPath, m_szRoot, true)) {
    FILELOG(OS_LOG_ERROR, "Unsafe name in package...<%s>", a_entry.szFilename);
    return OS_STS_FAIL;
  }
  if (m_blFirstFolder) {
    m_blFirstFolder = false;
    // Only a folder below the destination is replaced, never the
    // destination itself (a name such as "." or "./.").
    char resolved[PATH_MAX];
    // Comparing the resolved paths catches names that the test for an empty one misses. realpath
    // fails when the folder does not exist yet, and then there is nothing to delete.
    if (!m_blKeepExisting && a_entry.szFilename[0] && realpath(a_szPath, resolved) && strcmp(resolved, m_szRoot) != 0)
      COsFile::Delete(a_szPath, OS_FILETYPE_DIRECTORY, true, false);
  }
  if (!COsFile::Exists(a_szPath)) {
    EOSSTS sts = COsFile::Create(a_szPath);
    if (sts != OS_STS_SUCCESS && sts != OS_STS_ALREADY_EXISTS) {
      FILELOG(OS_LOG_ERROR, "OsFileCreateDirectory failed...<%s>", a_szPath);
      return sts;
    }
    // Made through a chain of folders: the result must still be inside.
    if (!OutputInside(a_szPath, m_szRoot, true)) {
      FILELOG(OS_LOG_ERROR, "Unsafe name in package...<%s>", a_entry.szFilename);
      return OS_STS_FAIL;
    }
  }
  // A folder's times are set on its path (no link followed); the second
  // entry of a folder comes after its content, so its times stay.
  struct timespec times[2] = {};
  COsTime::ConvertSystemToTimet(&a_entry.ostrAccessed, &times[0].tv_sec);
  COsTime::ConvertSystemToTimet(&a_entry.ostrModified, &times[1].tv_sec);
  if (utimensat(AT_FDCWD, a_szPath, times, AT_SYMLINK_NOFOLLOW) != 0)
    FILELOG(OS_LOG_ERROR, "SetFileTimes failed...<%s>", a_szPath);
  return Report(1, nullptr);
}

EOSSTS Unpacker::ExtractFile(const PackageEntry& a_entry, const char* a_szPath, unsigned long a_u64Data) {
  if (!OutputInside(a_szPath, m_szRoot, false)) {
    FILELOG(OS_LOG_ERROR, "Unsafe name in package...<%s>", a_entry.szFilename);
    return OS_STS_FAIL;
  }
  EOSSTS sts;
  // An entry without data has no stream, so the open below has to create the file. Once Decompress
  // has written the content, the disposition changes to an existing file, so that the content is
  // kept.
  EOSFILEOPEN disposition = OS_FILEOPEN_CREATE;
  if (a_entry.u64Size) {
    unsigned long written = 0;
    if (m_package.p->SetFilePointer64(OS_FILEPOINTER_BEGIN, a_u64Data) != OS_STS_SUCCESS) return OS_STS_FAIL;
    // The entry's size is the read limit, which keeps a damaged stream from running into the next
    // entry. A limit of 0 would mean none, but this branch needs a size above 0. With a callback,
    // Decompress counts the bytes and the item in m_progress itself; that is why only an empty
    // entry calls Report here.
    sts = COsFileImpl::Decompress(a_szPath, &written, m_package.p, a_entry.u64Size, m_pfnCallback, &m_progress);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Decompress failed...<%s>", a_szPath);
      return sts;
    }
    disposition = OS_FILEOPEN_EXISTING;
  } else if ((sts = Report(1, nullptr)) != OS_STS_SUCCESS) {
    return sts;
  }
  TemporaryFile file;
  if (!file.p) return OS_STS_FAIL;
  if ((sts = file.p->Open(a_szPath, disposition, OS_FILEACCESS_WRITE, OS_FILESHARE_WRITE)) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", a_szPath);
    return sts;
  }
  // The file was opened for writing before its bits are set: a read-only entry gets mode 0444, and
  // a later open for writing would normally fail. A failure here or with the times is logged, and
  // the extraction goes on.
  if (COsFile::SetFileAccess(a_szPath, (EOSFILEACCESS)a_entry.u32Access, false, 0) != OS_STS_SUCCESS)
    FILELOG(OS_LOG_ERROR, "SetAccess failed...<%s>", a_szPath);
  // Comes after the content has been written, since a write would change the modified time again.
  if (file.p->SetFileTimes(&a_entry.ostrAccessed, &a_entry.ostrModified) != OS_STS_SUCCESS)
    FILELOG(OS_LOG_ERROR, "SetFileTimes failed...<%s>", a_szPath);
  file.p->Close();
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS COsFile::Unpackage(const char* a_szDestination, const char* a_szPackage, bool a_blKeepExisting,
                          OsFilePackageCallback a_pfnCallback, bool a_blDump) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return OS_STS_FAIL;
  }
  if (!a_szDestination || !*a_szDestination || !a_szPackage || !*a_szPackage) {
    FILELOG(OS_LOG_ERROR, "pointer is null");
    return OS_STS_BAD_ARGUMENT;
  }
  Unpacker unpacker(a_szDestination, a_szPackage, a_blKeepExisting, a_pfnCallback);
  // A dump that cannot be opened ends the call before the destination is touched.
  EOSSTS sts = a_blDump ? unpacker.OpenDump() : OS_STS_SUCCESS;
  if (sts == OS_STS_SUCCESS) sts = unpacker.CheckDestination();
  if (sts == OS_STS_SUCCESS) sts = unpacker.Extract();
  return sts;
}
