// COsFile::Package: a folder tree, a file or a pattern written as (or
// appended to) a VSQPKG01 package, each file's content as a split stream.
// Folders get an entry before and after their content, so that a reader
// can set a folder's times once it is filled.
#include <cctype>
#include <cstring>

#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

using osfile::PackageEntry;
using osfile::TemporaryFile;

// The top pattern is walked at level 1 and EnterFolder refuses to go past level 31, so level 31 is
// the deepest one walked.
const int kMaxLevels = 31;
// Searches and records are indexed by level, so the slot count must stay above kMaxLevels. With 34
// slots, indexes 1 to 31 are in use and slot 0 is left empty.
const int kSearchSlots = 34;

// Walk must leave out these two names when it enters folders, since "." would lead back into the
// same folder and ".." up out of the source.
bool IsDots(const char* a_szName) { return !strcmp(a_szName, ".") || !strcmp(a_szName, ".."); }

// The range test relies on the append modes standing next to each other in EOSFILEPACKAGE, from
// OS_FILEPACKAGE_APPEND to OS_FILEPACKAGE_APPEND_NORMAL. A mode added outside that range would
// make Package create the file anew instead of opening the existing one.
bool IsAppend(EOSFILEPACKAGE a_eMode) { return a_eMode >= OS_FILEPACKAGE_APPEND && a_eMode <= OS_FILEPACKAGE_APPEND_NORMAL; }

// One call of Package: the open package, the walk's searches by level and
// the name under which the current level's entries go.
class PackageWriter {
 public:
  // The package file and its name are borrowed: both must outlive the writer, and closing the file
  // stays with the caller. Allocation waits for Prepare, which can report a failure.
  PackageWriter(COsFile* a_posfilePackage, const char* a_szPackage, bool a_blImages, bool a_blRecursive,
                EOSFILECOMPRESSION a_eMethod)
      : m_pkg(a_posfilePackage), m_szPackage(a_szPackage), m_blImages(a_blImages), m_blRecursive(a_blRecursive),
        m_eMethod(a_eMethod) {}
  // A walk that ends early can leave searches open on several levels, so each slot is passed to
  // FindClose before the array is freed. The records are freed only, because their handles were
  // cleared when they were copied.
  ~PackageWriter() {
    if (m_searches)
      for (int i = 0; i < kSearchSlots; ++i) COsFile::FindClose(&m_searches[i]);
    OsMemFree(m_searches);
    OsMemFree(m_records);
    OsMemDelete(m_source);
  }

  // Damage found while reading an existing package: the call fails and the
  // file is left as it is.
  bool m_blKeepFile = false;

  // Call order matters: Prepare, then ReadExisting for a package that has content, then
  // WriteRootEntry if a root name is given, then Run to count, the package header, and Run again
  // to write.
  EOSSTS Prepare();
  EOSSTS ReadExisting(EOSFILEPACKAGE a_eMode, unsigned long a_u64Size);
  EOSSTS WriteRootEntry(const char* a_szRootName, unsigned long a_u64Offset);
  EOSSTS Run(const char* a_szSource, const char* a_szRootName, bool a_blWriting);
  // Sum of the sizes before compression, as PackagedSize reports them. It starts from the total of
  // an existing package, so that the rewritten header covers old and new files together.
  unsigned long long m_u64Total = 0;

 private:
  EOSSTS Locate(const char* a_szSource, const char* a_szRootName, char* a_szPattern, OsFileInfo* a_ptop);
  EOSSTS Walk(const char* a_szPattern, int a_iLevel, bool a_blWriting);
  EOSSTS CountFile(const OsFileInfo& a_info);
  EOSSTS WriteFile(const OsFileInfo& a_info);
  EOSSTS WriteFolderEntry(const char* a_szName, const OsFileInfo& a_info, bool a_blBothTimes);
  EOSSTS EnterFolder(const OsFileInfo& a_info, int a_iLevel, bool a_blWriting);
  EOSSTS WriteEntryAtEnd(const PackageEntry& a_entry, unsigned long* a_pu64Position);

  COsFile* m_pkg;
  const char* m_szPackage;
  bool m_blImages;
  bool m_blRecursive;
  EOSFILECOMPRESSION m_eMethod;
  // One file object reused for each source file, for its size in the counting pass and for opening
  // it in the writing pass.
  COsFile* m_source = nullptr;
  // One search per level, so that a folder's search stays in place while its subfolders are walked
  // with slots of their own.
  OsFileInfo* m_searches = nullptr;
  // The first match of each level, kept because FindNext overwrites the search. Run reads the one
  // of level 1 for the closing entry of a pattern.
  OsFileInfo* m_records = nullptr;
  // Stays empty unless ReadExisting finds a folder in a mode other than plain append; Locate then
  // prefers it to the root name.
  char m_szExtraRoot[OS_PATH_SIZE] = "";
  // Grows by one name on the way into a folder and is cut back on the way out; WriteFile joins
  // each file's name to it.
  char m_szDestination[OS_PATH_SIZE] = "";
};

EOSSTS PackageWriter::Prepare() {
  m_source = OsMemNew(COsFile);
  m_searches = (OsFileInfo*)OsMemAlloc(sizeof(OsFileInfo) * kSearchSlots);
  m_records = (OsFileInfo*)OsMemAlloc(sizeof(OsFileInfo) * kSearchSlots);
  if (!m_source || !m_searches || !m_records) {
    FILELOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  // Slots of levels that are never reached still go to FindClose in the destructor, so they must
  // hold zeros and not leftover memory.
  memset(m_searches, 0, sizeof(OsFileInfo) * kSearchSlots);
  memset(m_records, 0, sizeof(OsFileInfo) * kSearchSlots);
  return OS_STS_SUCCESS;
}

// Walks the entries of an existing package to its end, keeping its total;
// in the modes that place a folder below the package's first folder, that
// folder fixes the extra root.
EOSSTS PackageWriter::ReadExisting(EOSFILEPACKAGE a_eMode, unsigned long a_u64Size) {
  unsigned char header[osfile::kPackageHeaderSize];
  // Set before the first read and cleared only after the whole chain of entries has checked out,
  // so each early return in between leaves the flag up.
  m_blKeepFile = true;
  if (!osfile::ReadExact(m_pkg, header, sizeof header)) {
    FILELOG(OS_LOG_ERROR, "Read failed...<%s>", m_szPackage);
    return OS_STS_FAIL;
  }
  if (memcmp(header, "VSQPKG01", 8) != 0) {
    FILELOG(OS_LOG_ERROR, "Not a package file...<%s>", m_szPackage);
    return OS_STS_FAIL;
  }
  // The header holds the tag in bytes 0 to 7, the offset of the first entry at 8, the entry size
  // at 12 and the total at 16, as WritePackageHeader lays them out.
  m_u64Total = osfile::GetU64(header + 16);
  unsigned long entrySize = osfile::GetU32(header + 12);
  unsigned long position = osfile::GetU32(header + 8);
  bool extraFixed = false;
  // Entries form a chain: each is followed by its content, and the next entry starts right after.
  // With a first entry at 24, an entry size of 304 and 100 bytes of content, the next entry is at
  // 24 + 304 + 100 = 428.
  while (position < a_u64Size) {
    unsigned char raw[osfile::kPackageEntrySize];
    // The entry size comes from the file. Of a longer entry only the known part is read, and a
    // shorter one is filled up with zeros by DecodeEntry. Below 8 bytes not even the size field
    // would be there, so that is an error.
    unsigned long take = entrySize < sizeof raw ? entrySize : sizeof raw;
    if (m_pkg->SetFilePointer64(OS_FILEPOINTER_BEGIN, position) != OS_STS_SUCCESS ||
        !osfile::ReadExact(m_pkg, raw, take) || take < 8) {
      FILELOG(OS_LOG_ERROR, "Error reading chunk...<%s>", m_szPackage);
      return OS_STS_FAIL;
    }
    PackageEntry entry;
    osfile::DecodeEntry(raw, (unsigned int)take, &entry);
    // Only the first folder entry counts. For a folder named "abc" the extra root becomes
    // "abc_locallow" or "abc_normal", or a folder "extra" below "abc", depending on the mode.
    if (!extraFixed && a_eMode != OS_FILEPACKAGE_APPEND && entry.u32Type == OS_FILETYPE_DIRECTORY) {
      extraFixed = true;
      COsString::SStrCpy(m_szExtraRoot, sizeof m_szExtraRoot, entry.szFilename);
      if (a_eMode == OS_FILEPACKAGE_APPEND_EXTRA) COsFile::PathAppend(m_szExtraRoot, sizeof m_szExtraRoot, "extra");
      else COsString::SStrCat(m_szExtraRoot, sizeof m_szExtraRoot,
                              a_eMode == OS_FILEPACKAGE_APPEND_LOCALLOW ? "_locallow" : "_normal");
    }
    unsigned long step = entrySize + entry.u64Size;
    // The content size is compared with the file size first, so a huge value that made the sum
    // wrap around cannot pass as a small step. The second test keeps the step within the bytes
    // that remain.
    if (entry.u64Size > a_u64Size || step > a_u64Size - position) {
      // One past the end can never equal the file size, so the check after the loop reports the
      // damage. In a file of 428 bytes, an entry at 24 that claims 101 content bytes needs 405
      // where 404 remain, and position becomes 429.
      position = a_u64Size + 1;
      break;
    }
    position += step;
  }
  // A whole package ends exactly where its last content ends. A file cut off within the content,
  // or with stray bytes behind it, fails here or in the loop.
  if (position != a_u64Size) {
    FILELOG(OS_LOG_ERROR, "Corrupt package file...%s (%llu != %llu)", m_szPackage, (unsigned long long)position,
            (unsigned long long)a_u64Size);
    return OS_STS_FAIL;
  }
  m_blKeepFile = false;
  return m_pkg->SetFilePointer64(OS_FILEPOINTER_END, 0);
}

// Appends one entry. The position is taken before the write, so it is the offset of the entry's
// first byte, which WriteFile needs to go back and correct the size.
EOSSTS PackageWriter::WriteEntryAtEnd(const PackageEntry& a_entry, unsigned long* a_pu64Position) {
  if (m_pkg->SetFilePointer64(OS_FILEPOINTER_END, 0) != OS_STS_SUCCESS ||
      (a_pu64Position && m_pkg->GetFilePointer64(a_pu64Position) != OS_STS_SUCCESS)) {
    FILELOG(OS_LOG_ERROR, "SetFilePointer64 failed...<%s>", m_szPackage);
    return OS_STS_FAIL;
  }
  if (!osfile::WriteEntry(m_pkg, a_entry)) {
    FILELOG(OS_LOG_ERROR, "Write failed...<%s>", m_szPackage);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// An entry name that does not fit the entry is an error: a cut name would
// extract as another file.
EOSSTS SetEntryName(PackageEntry* a_pentry, const char* a_szFolder, const char* a_szName) {
  char name[OS_PATH_SIZE];
  if (a_szName) {
    if (!OsFilePathJoin(name, sizeof name, a_szFolder, a_szName)) name[0] = 0;
  } else {
    COsString::SStrCpy(name, sizeof name, a_szFolder);
  }
  size_t length = strlen(name);
  // The length must stay below kPackageNameSize to leave room for the terminating zero. A failed
  // join leaves an empty name and ends up here too.
  if (length == 0 || length >= osfile::kPackageNameSize) {
    FILELOG(OS_LOG_ERROR, "Name too long for a package entry...<%s/%s>", a_szFolder, a_szName ? a_szName : "");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  memcpy(a_pentry->szFilename, name, length + 1);
  return OS_STS_SUCCESS;
}

// Writes an entry for the caller's root name, stamped with the current time and with no content.
// In a new package it goes behind the space of a header that is not written yet; PackageInto fills
// that space after the counting pass.
EOSSTS PackageWriter::WriteRootEntry(const char* a_szRootName, unsigned long a_u64Offset) {
  PackageEntry entry = {};
  EOSSTS sts = SetEntryName(&entry, a_szRootName, nullptr);
  if (sts != OS_STS_SUCCESS) return sts;
  entry.u32Type = OS_FILETYPE_DIRECTORY;
  entry.u32Access = OS_FILEACCESS_READWRITE;
  COsTime::GetLocalTime(&entry.ostrModified, 0, nullptr);
  entry.ostrAccessed = entry.ostrModified;
  if (m_pkg->SetFilePointer64(OS_FILEPOINTER_BEGIN, a_u64Offset) != OS_STS_SUCCESS || !osfile::WriteEntry(m_pkg, entry)) {
    FILELOG(OS_LOG_ERROR, "Write failed...<%s>", m_szPackage);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Folder entries keep a content size of 0, so the next entry follows at once. Only the opening
// entry of a folder source carries its real access time; the others store the modification time in
// both fields.
EOSSTS PackageWriter::WriteFolderEntry(const char* a_szName, const OsFileInfo& a_info, bool a_blBothTimes) {
  PackageEntry entry = {};
  EOSSTS sts = SetEntryName(&entry, a_szName, nullptr);
  if (sts != OS_STS_SUCCESS) return sts;
  entry.u32Type = (unsigned int)a_info.eosfiletype;
  entry.u32Access = (unsigned int)a_info.eosfileaccess;
  entry.ostrModified = a_info.ostrModified;
  entry.ostrAccessed = a_blBothTimes ? a_info.ostrAccessed : a_info.ostrModified;
  return WriteEntryAtEnd(entry, nullptr);
}

// The destination root and search pattern of the source; the top record
// tells whether the source is a folder.
EOSSTS PackageWriter::Locate(const char* a_szSource, const char* a_szRootName, char* a_szPattern, OsFileInfo* a_ptop) {
  const char* fallback = a_szRootName ? a_szRootName : ".";
  COsString::SStrCpy(m_szDestination, sizeof m_szDestination, fallback);
  COsFile::PathSet(a_szPattern, OS_PATH_SIZE, a_szSource);
  // For a pattern the top record stays zeroed, which is how Run tells that there is no single
  // source folder.
  memset(a_ptop, 0, sizeof *a_ptop);
  if (strpbrk(a_szSource, "*?")) return OS_STS_SUCCESS;
  EOSSTS sts = COsFile::FindFirst(a_szSource, a_ptop);
  if (sts != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "FindFirst failed...");
    return sts;
  }
  // A single file or a pattern keeps the root name, or ".", as its destination. The extra root
  // applies only to a folder source.
  if (a_ptop->eosfiletype != OS_FILETYPE_DIRECTORY) return OS_STS_SUCCESS;
  if (a_ptop->szName[0]) {
    const char* base = m_szExtraRoot[0] ? m_szExtraRoot : a_szRootName;
    if (base) {
      if (!OsFilePathJoin(m_szDestination, sizeof m_szDestination, base, a_ptop->szName)) return OS_STS_BUFFER_TOO_SMALL;
    } else {
      COsString::SStrCpy(m_szDestination, sizeof m_szDestination, a_ptop->szName);
    }
  }
  // From here on the pattern finds the folder's content instead of the folder itself.
  COsFile::PathAppend(a_szPattern, OS_PATH_SIZE, "*");
  return OS_STS_SUCCESS;
}

// Both passes walk the same tree: the first counts the bytes the files will
// hold, the second writes the entries.
EOSSTS PackageWriter::Run(const char* a_szSource, const char* a_szRootName, bool a_blWriting) {
  char pattern[OS_PATH_SIZE];
  OsFileInfo top;
  // Each pass calls Locate again, which resets the destination, so the writing pass starts from
  // the same path as the counting pass.
  EOSSTS sts = Locate(a_szSource, a_szRootName, pattern, &top);
  if (sts != OS_STS_SUCCESS) return sts;
  bool folder = top.eosfiletype == OS_FILETYPE_DIRECTORY;
  if (a_blWriting && folder && (sts = WriteFolderEntry(m_szDestination, top, true)) != OS_STS_SUCCESS) return sts;
  sts = Walk(pattern, 1, a_blWriting);
  if (sts != OS_STS_SUCCESS) return sts;
  // The closing entry of the top: always for a folder source; for a pattern
  // when its first match was a folder.
  bool close = folder || m_records[1].eosfiletype == OS_FILETYPE_DIRECTORY;
  if (a_blWriting && close) return WriteFolderEntry(m_szDestination, folder ? top : m_records[1], false);
  return OS_STS_SUCCESS;
}

// Handles all matches of one pattern and calls itself through EnterFolder for subfolders. The
// first failing file or folder ends the loop, and its status travels up through all levels.
EOSSTS PackageWriter::Walk(const char* a_szPattern, int a_iLevel, bool a_blWriting) {
  OsFileInfo* search = &m_searches[a_iLevel];
  EOSSTS sts = COsFile::FindFirst(a_szPattern, search);
  if (sts != OS_STS_SUCCESS) {
    COsFile::FindClose(search);
    // An empty folder is no failure; a source that matches nothing is.
    if (a_iLevel > 1) return OS_STS_SUCCESS;
    FILELOG(OS_LOG_ERROR, "FindFirst failed...<%s>", a_szPattern);
    return sts;
  }
  m_records[a_iLevel] = *search;
  // The search slot stays the only owner of the handle; a second copy could lead to closing it
  // twice.
  m_records[a_iLevel].pvHandle = nullptr;
  do {
    if (search->eosfiletype == OS_FILETYPE_FILE) {
      sts = a_blWriting ? WriteFile(*search) : CountFile(*search);
    } else if (search->eosfiletype == OS_FILETYPE_DIRECTORY && m_blRecursive && !IsDots(search->szName)) {
      sts = EnterFolder(*search, a_iLevel, a_blWriting);
    }
  } while (sts == OS_STS_SUCCESS && COsFile::FindNext(search) == OS_STS_SUCCESS);
  COsFile::FindClose(search);
  return sts;
}

// Walks one subfolder, with a folder entry before and after its content when writing. The
// destination is lengthened for the walk and cut back at the end, so the caller goes on with its
// own path.
EOSSTS PackageWriter::EnterFolder(const OsFileInfo& a_info, int a_iLevel, bool a_blWriting) {
  if (a_iLevel + 1 > kMaxLevels) {
    FILELOG(OS_LOG_ERROR, "Directory depth overflow...<%s> %d", a_info.szAbsolutePath, a_iLevel + 1);
    // Too deep a tree says nothing against an existing package, so an append leaves the file in
    // place. Package still deletes a package it was creating.
    m_blKeepFile = true;
    return OS_STS_FAIL;
  }
  // The old destination is the beginning of the joined one, so its length is enough to restore it.
  // From "scan", entering "a" gives "scan/a", and cutting at 4 gives "scan" again.
  size_t cut = strlen(m_szDestination);
  char pattern[OS_PATH_SIZE];
  char folder[OS_PATH_SIZE];
  if (!OsFilePathJoin(folder, sizeof folder, m_szDestination, a_info.szName) ||
      !OsFilePathJoin(pattern, sizeof pattern, a_info.szAbsolutePath, "*"))
    return OS_STS_BUFFER_TOO_SMALL;
  COsString::SStrCpy(m_szDestination, sizeof m_szDestination, folder);
  OsFileInfo record = a_info;
  record.pvHandle = nullptr;
  EOSSTS sts = OS_STS_SUCCESS;
  if (a_blWriting) sts = WriteFolderEntry(m_szDestination, record, false);
  if (sts == OS_STS_SUCCESS) sts = Walk(pattern, a_iLevel + 1, a_blWriting);
  if (sts == OS_STS_SUCCESS && a_blWriting) sts = WriteFolderEntry(m_szDestination, record, false);
  m_szDestination[cut] = 0;
  return sts;
}

// Adds the size before compression. A file that cannot be opened still counts, with the length of
// the proxy text.
EOSSTS PackageWriter::CountFile(const OsFileInfo& a_info) {
  if (osfile::SkippedByName(a_info.szNameLower) || osfile::SkippedByPath(a_info.szAbsolutePath))
    return OS_STS_SUCCESS;
  unsigned long size = 0;
  EOSSTS sts = osfile::PackagedSize(m_source, a_info.szAbsolutePath, &size);
  if (sts == OS_STS_SUCCESS) m_u64Total += size;
  return sts;
}

// Writes the entry with the size before compression, compresses the content behind it, then goes
// back to store the size Compress reported. The size must come afterwards because it is unknown
// until the content is written.
EOSSTS PackageWriter::WriteFile(const OsFileInfo& a_info) {
  if (osfile::SkippedImage(a_info.szNameLower, a_info.szAbsolutePath, m_blImages)) return OS_STS_SUCCESS;
  if (!strcmp(a_info.szNameLower, "thumbs.db") || strstr(a_info.szNameLower, ".nolog") ||
      strstr(a_info.szAbsolutePath, ".socket") || osfile::SkippedByPath(a_info.szAbsolutePath))
    return OS_STS_SUCCESS;
  PackageEntry entry = {};
  EOSSTS sts = SetEntryName(&entry, m_szDestination, a_info.szName);
  if (sts != OS_STS_SUCCESS) return sts;
  osfile::PackagingTemporary temporary;
  if ((sts = osfile::OpenForPackaging(m_source, a_info.szAbsolutePath, &temporary)) != OS_STS_SUCCESS) return sts;
  unsigned long size = 0;
  sts = m_source->Size64(&size);
  // Only the size was needed from the open file. Compress gets a path and not this object, so it
  // is closed first.
  m_source->Close();
  if (sts != OS_STS_SUCCESS) FILELOG(OS_LOG_ERROR, "Size64 failed...<%s>", a_info.szAbsolutePath);
  entry.u64Size = size;
  entry.u32Type = (unsigned int)a_info.eosfiletype;
  entry.u32Access = (unsigned int)a_info.eosfileaccess;
  entry.ostrAccessed = entry.ostrModified = a_info.ostrModified;
  unsigned long position = 0;
  if (sts == OS_STS_SUCCESS) sts = WriteEntryAtEnd(entry, &position);
  // An empty file needs neither content nor correction: its entry already says 0.
  if (sts == OS_STS_SUCCESS && size) {
    unsigned long written = 0;
    // When the source could not be opened directly, the temporary holds the copy or the proxy
    // text, and the entry still carries the source's own name.
    const char* from = temporary.szPath[0] ? temporary.szPath : a_info.szAbsolutePath;
    sts = COsFileImpl::Compress(m_pkg, &written, from, m_eMethod, nullptr, nullptr, nullptr);
    if (sts != OS_STS_SUCCESS) FILELOG(OS_LOG_ERROR, "Compress failed...<%s>", a_info.szAbsolutePath);
    unsigned char field[8];
    osfile::PutU64(field, written);
    // The content size is the first field of an entry, so the 8 bytes go to the entry's own
    // offset. For a file of 1000 bytes that compresses to 300, the field changes from 1000 to 300,
    // and a reader then finds the next entry right behind the content.
    if (sts == OS_STS_SUCCESS && (m_pkg->SetFilePointer64(OS_FILEPOINTER_BEGIN, position) != OS_STS_SUCCESS ||
                                  !osfile::WriteExact(m_pkg, field, sizeof field) ||
                                  m_pkg->SetFilePointer64(OS_FILEPOINTER_END, 0) != OS_STS_SUCCESS)) {
      FILELOG(OS_LOG_ERROR, "Write failed...<%s>", m_szPackage);
      sts = OS_STS_FAIL;
    }
  }
  return sts;
}

// Runs the steps in order, each only if the one before succeeded, and hands back whether the file
// must be kept when the call fails.
EOSSTS PackageInto(COsFile* a_posfile, const char* a_szPackage, const char* a_szSource, bool a_blIncludeImages,
                   EOSFILEPACKAGE a_eMode, bool a_blRecursive, EOSFILECOMPRESSION a_eMethod, const char* a_szRootName,
                   bool* a_pblKeepFile) {
  unsigned long size = 0;
  if (a_posfile->Size64(&size) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Size64 failed...<%s>", a_szPackage);
    return OS_STS_FAIL;
  }
  PackageWriter writer(a_posfile, a_szPackage, a_blIncludeImages, a_blRecursive, a_eMethod);
  EOSSTS sts = writer.Prepare();
  // The size decides, not the mode: an append to a file that was just created finds 0 bytes and
  // builds a new package.
  bool appending = size > 0;
  if (sts == OS_STS_SUCCESS && appending) sts = writer.ReadExisting(a_eMode, size);
  if (sts == OS_STS_SUCCESS && a_szRootName)
    sts = writer.WriteRootEntry(a_szRootName, appending ? size : (unsigned long)osfile::kPackageHeaderSize);
  if (sts == OS_STS_SUCCESS) sts = writer.Run(a_szSource, a_szRootName, false);
  if (sts == OS_STS_SUCCESS) {
    // The header can be written only now, as it holds the total of the counting pass. It must
    // precede the writing pass, which adds at the end of the file and would otherwise start where
    // the header belongs.
    if (a_posfile->SetFilePointer64(OS_FILEPOINTER_BEGIN, 0) != OS_STS_SUCCESS) sts = OS_STS_FAIL;
    else sts = osfile::WritePackageHeader(a_posfile, writer.m_u64Total, a_szPackage);
  }
  if (sts == OS_STS_SUCCESS) sts = writer.Run(a_szSource, a_szRootName, true);
  *a_pblKeepFile = writer.m_blKeepFile;
  return sts;
}

}  // namespace

EOSSTS COsFile::Package(const char* a_szPackage, const char* a_szSource, bool a_blIncludeImages, EOSFILEPACKAGE a_eMode,
                        bool a_blRecursive, EOSFILECOMPRESSION a_eMethod, OsFilePackageCallback,
                        const char* a_szRootName) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return OS_STS_FAIL;
  }
  if (!a_szPackage || !*a_szPackage || !a_szSource || !*a_szSource) {
    FILELOG(OS_LOG_ERROR, "pointer is null");
    return OS_STS_BAD_ARGUMENT;
  }
  TemporaryFile package;
  if (!package.p) return OS_STS_FAIL;
  bool append = IsAppend(a_eMode);
  // An append opens the file whether or not it exists and needs read access too, since
  // ReadExisting walks the old entries.
  EOSSTS sts = append ? package.p->Open(a_szPackage, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE)
                      : package.p->Open(a_szPackage, OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_WRITE);
  if (sts != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", a_szPackage);
    return sts;
  }
  bool keepFile = false;
  // The writer lives inside this call, so its searches and source file are released before the
  // package is closed and possibly deleted.
  sts = PackageInto(package.p, a_szPackage, a_szSource, a_blIncludeImages, a_eMode, a_blRecursive, a_eMethod,
                    a_szRootName, &keepFile);
  package.p->Close();
  // A file that is no package, or a package already damaged, is not ours to
  // delete; a new package is, when it could not be made whole.
  if (sts != OS_STS_SUCCESS && (!keepFile || !append)) Delete(a_szPackage, OS_FILETYPE_FILE, false, false);
  return sts;
}
