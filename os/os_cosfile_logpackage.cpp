// The log package: diagnostic files gathered into one VSQPKG01 package in
// four calls (Begin, Add any number of times, Create, End).  Everything is
// listed first, so the writer can report progress against known totals;
// files in use are retried, copied, or replaced by a short text.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosfile_steps.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

// Blocks are added as the list grows, up to 100 of 2,048 items, so one package lists at most
// 204,800 items. A folder found inside a searched folder takes two of them.
const int kItemsPerBlock = 2048;
const int kMaxBlocks = 100;
// One search is kept per folder level. AddFolderItem refuses when m_iDepth is above 30, so the
// deepest level it can enter is 31, the last index of a 32-entry array. Raising kMaxDepth without
// raising this would run past the end of m_asearch.
const int kSearchDepths = 32;
// Folders are entered down to one search below this depth.
const int kMaxDepth = 30;

struct PackageItem {
  char szSource[OS_PATH_SIZE];  // empty for a folder made up by PackageAdd
  char szName[OS_PATH_SIZE];    // the name inside the package
  // The size the search found at listing time. It feeds the progress totals only; the entry in the
  // package gets its length when the file is written, and the two may differ for a file that grows
  // meanwhile.
  unsigned long long u64Size;
  EOSFILETYPE eosfiletype;
  EOSFILEACCESS eosfileaccess;
  // Copied from the Add call that listed the item, so several PackageAdd calls on one package can
  // each decide differently.
  bool blDeleteSource;
};

struct PackageItemBlock {
  PackageItem aitem[kItemsPerBlock];
  int iCount;
};

}  // namespace

// The state of one log package build.
class COsFilePackageData {
 public:
  COsFilePackageData(bool a_blIncludeImages, OsFilePackageCallback a_pfnCallback, void* a_pvArgument);
  ~COsFilePackageData();
  // Meant for the moment after construction, because a constructor cannot return a status: the
  // block count is 1 only until GetSlot adds a second block.
  bool Valid() const { return m_posfilePackage && m_posfileSource && m_iBlocks == 1; }

  EOSSTS Add(const char* a_szSource, const char* a_szFolder, bool a_blRecursive, bool a_blDeleteSource);
  EOSSTS Create(const char* a_szPackage, bool a_blReplace);

 private:
  PackageItem* GetSlot();
  EOSSTS AddItem(const char* a_szSource, const char* a_szName, unsigned long long a_u64Size, EOSFILETYPE a_eType,
                 EOSFILEACCESS a_eAccess);
  EOSSTS AddFile(const OsFileInfo& a_info);
  EOSSTS AddDirectory();
  EOSSTS AddFolderItem(const OsFileInfo& a_info);
  EOSSTS Write(const char* a_szPackage, bool a_blReplace);
  EOSSTS WriteItem(const PackageItem& a_item);
  EOSSTS PrepareFileEntry(const PackageItem& a_item, osfile::PackageEntry* a_pentry,
                          osfile::PackagingTemporary* a_ptemporary, bool* a_pblListed);
  EOSSTS Progress(unsigned int a_u32Items, unsigned long long a_u64Bytes);
  void DeleteMarkedSources();

  bool m_blIncludeImages;
  COsFile* m_posfilePackage;
  COsFile* m_posfileSource;
  PackageItemBlock* m_apblock[kMaxBlocks] = {};
  int m_iBlocks = 0;
  // This and m_blDeleteSource are set again by each Add and read by the listing methods below it,
  // which saves passing them through the recursion.
  bool m_blRecursive = false;
  bool m_blDeleteSource = false;
  OsFileInfo m_asearch[kSearchDepths] = {};
  int m_iDepth = 0;
  char m_szPattern[OS_PATH_SIZE] = "";
  // The folder inside the package under which AddItem puts names. It grows on the way into a
  // folder and is cut back on the way out.
  char m_szDestination[OS_PATH_SIZE] = "";
  OsFilePackageCallback m_pfnCallback;
  OsFilePackageProgress m_progress = {};
};

namespace {

// A recursive listing must pass these over: "." would enter the same folder again and ".." would
// climb out of the one asked for.
bool IsDots(const char* a_szName) { return !strcmp(a_szName, ".") || !strcmp(a_szName, ".."); }

// What the log package leaves out besides the files no package takes.
bool LeftOutOfLogs(const OsFileInfo& a_info) {
  // Names are compared in their lower-case form, but the two strstr tests see the path as it is,
  // so they heed case. Both words must occur, anywhere in the path and in either order.
  return osfile::SkippedByName(a_info.szNameLower) || !strcmp(a_info.szNameLower, "desktop.ini") ||
         osfile::SkippedByPath(a_info.szAbsolutePath) ||
         (strstr(a_info.szAbsolutePath, "profiles") && strstr(a_info.szAbsolutePath, "more stamps"));
}

PackageItemBlock* NewBlock() {
  // No constructor runs on this memory and only the count is set, so a slot's fields mean nothing
  // until AddItem has filled them.
  PackageItemBlock* block = (PackageItemBlock*)OsMemAlloc(sizeof(PackageItemBlock));
  if (block) block->iCount = 0;
  return block;
}

COsFilePackageData* StateOf(OsFilePackageDetails* a_pdetails) {
  // The size field must match this build's structure before pvState is read. After PackageEnd
  // pvState is null, so a late Add or Create also ends up with null here and is refused as a bad
  // argument.
  if (!a_pdetails || a_pdetails->u64Size != sizeof(OsFilePackageDetails)) return nullptr;
  return static_cast<COsFilePackageData*>(a_pdetails->pvState);
}

}  // namespace

COsFilePackageData::COsFilePackageData(bool a_blIncludeImages, OsFilePackageCallback a_pfnCallback,
                                       void* a_pvArgument)
    : m_blIncludeImages(a_blIncludeImages),
      m_posfilePackage(OsMemNew(COsFile)),
      m_posfileSource(OsMemNew(COsFile)),
      m_pfnCallback(a_pfnCallback) {
  m_progress.u32Size = sizeof m_progress;
  m_progress.pvArgument = a_pvArgument;
  // Leaves m_iBlocks at 0, which makes Valid false and lets the destructor free no blocks.
  if (!m_posfilePackage || !m_posfileSource) return;
  m_apblock[0] = NewBlock();
  if (!m_apblock[0]) {
    FILELOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return;
  }
  m_iBlocks = 1;
}

COsFilePackageData::~COsFilePackageData() {
  for (int i = 0; i < m_iBlocks; ++i) OsMemFree(m_apblock[i]);
  // Every level is closed, including those never searched; they were zero-filled when the object
  // was made.
  for (OsFileInfo& search : m_asearch) COsFile::FindClose(&search);
  OsMemDelete(m_posfilePackage);
  OsMemDelete(m_posfileSource);
}

// ---------------------------------------------------------------------------
// Listing

PackageItem* COsFilePackageData::GetSlot() {
  PackageItemBlock* last = m_apblock[m_iBlocks - 1];
  // The slot counts as used as soon as it is handed out, so the caller must fill it completely.
  // Reading the last block relies on the constructor having made the first one, which PackageBegin
  // checks through Valid.
  if (last->iCount < kItemsPerBlock) return &last->aitem[last->iCount++];
  if (m_iBlocks >= kMaxBlocks) {
    FILELOG(OS_LOG_ERROR, "NO MORE FILE BLOCKS");
    return nullptr;
  }
  FILELOGDBG(OS_LOG_INFO, "Allocate another file block: %d", m_iBlocks);
  PackageItemBlock* block = NewBlock();
  if (!block) {
    FILELOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return nullptr;
  }
  m_apblock[m_iBlocks++] = block;
  // The new block starts with one used slot, the one returned here.
  block->iCount = 1;
  return &block->aitem[0];
}

EOSSTS COsFilePackageData::AddItem(const char* a_szSource, const char* a_szName, unsigned long long a_u64Size,
                                   EOSFILETYPE a_eType, EOSFILEACCESS a_eAccess) {
  PackageItem* item = GetSlot();
  // The totals have not been touched yet at this point, so a refused item does not leave the
  // progress waiting for work that is never done.
  if (!item) {
    FILELOG(OS_LOG_ERROR, "No room for the item");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  COsString::SStrCpy(item->szSource, sizeof item->szSource, a_szSource);
  // The name in the package is the item's own name below the current destination; the source's
  // folder on disk plays no part in it. With no destination the name stands alone.
  if (m_szDestination[0]) OsFilePathJoin(item->szName, sizeof item->szName, m_szDestination, a_szName);
  else COsFile::PathSet(item->szName, sizeof item->szName, a_szName);
  item->u64Size = a_u64Size;
  item->eosfiletype = a_eType;
  item->eosfileaccess = a_eAccess;
  item->blDeleteSource = m_blDeleteSource;
  // Every listed item counts as one, folders included, while folders add 0 bytes. WriteItem has to
  // account for the same amounts later, even for items it leaves out.
  m_progress.u32ItemsToDo++;
  m_progress.u64BytesToDo += a_u64Size;
  return OS_STS_SUCCESS;
}

EOSSTS COsFilePackageData::AddFile(const OsFileInfo& a_info) {
  if (LeftOutOfLogs(a_info) || osfile::SkippedImage(a_info.szNameLower, a_info.szAbsolutePath, m_blIncludeImages))
    return OS_STS_SUCCESS;
  // A file that cannot be opened now is listed all the same: the writer
  // copies it or packages the proxy text in its place.
  if (m_posfileSource->Open(a_info.szAbsolutePath, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ) ==
      OS_STS_SUCCESS) {
    unsigned long size = 0;
    EOSSTS sts = m_posfileSource->Size64(&size);
    m_posfileSource->Close();
    // Failing to open is tolerated, but a file that opens and cannot tell its size ends the whole
    // Add, since AddDirectory stops at the first status that is not success.
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Size64 failed...<%s>", a_info.szName);
      return sts;
    }
  }
  return AddItem(a_info.szAbsolutePath, a_info.szName, a_info.u64Size, a_info.eosfiletype, a_info.eosfileaccess);
}

// A folder is listed before and after its content, as every writer of the
// format does.
EOSSTS COsFilePackageData::AddFolderItem(const OsFileInfo& a_info) {
  if (m_iDepth > kMaxDepth) {
    FILELOG(OS_LOG_ERROR, "Directory depth overflow...<%s> %d", m_szPattern, m_iDepth + 1);
    return OS_STS_FAIL;
  }
  char pattern[OS_PATH_SIZE];
  // Remembers where the destination ended. With "logs" as destination cut is 4, and a zero put at
  // byte 4 gives "logs" back whatever the folder appended. A cut of 0 means there was no
  // destination, so the folder's name becomes the whole of it.
  size_t cut = strlen(m_szDestination);
  bool ok = AddItem(a_info.szAbsolutePath, a_info.szName, 0, a_info.eosfiletype, a_info.eosfileaccess) ==
                OS_STS_SUCCESS &&
            OsFilePathJoin(pattern, sizeof pattern, a_info.szAbsolutePath, "*");
  if (ok) {
    char folder[OS_PATH_SIZE];
    if (cut) ok = OsFilePathJoin(folder, sizeof folder, m_szDestination, a_info.szName);
    else COsString::SStrCpy(folder, sizeof folder, a_info.szName);
    if (ok) COsString::SStrCpy(m_szDestination, sizeof m_szDestination, folder);
  }
  if (ok) {
    char saved[OS_PATH_SIZE];
    // AddDirectory takes its pattern from the member, so the outer folder's pattern is put aside
    // during the recursion and restored even when the recursion failed.
    COsString::SStrCpy(saved, sizeof saved, m_szPattern);
    COsString::SStrCpy(m_szPattern, sizeof m_szPattern, pattern);
    ++m_iDepth;
    ok = AddDirectory() == OS_STS_SUCCESS;
    --m_iDepth;
    COsString::SStrCpy(m_szPattern, sizeof m_szPattern, saved);
    // This must come before the closing AddItem: that call builds its name from the destination,
    // and only with the old destination does it get the same name as the opening entry.
    m_szDestination[cut] = 0;
  }
  ok = ok && AddItem(a_info.szAbsolutePath, a_info.szName, 0, a_info.eosfiletype, a_info.eosfileaccess) ==
                 OS_STS_SUCCESS;
  if (!ok) {
    FILELOG(OS_LOG_ERROR, "Unable to add directory...<%s>", a_info.szAbsolutePath);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsFilePackageData::AddDirectory() {
  // Each level has its own search, because the outer loop continues with FindNext after a
  // subfolder has been listed by the same method.
  OsFileInfo* search = &m_asearch[m_iDepth];
  EOSSTS sts = COsFile::FindFirst(m_szPattern, search);
  if (sts != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "FindFirst failed...<%s>", m_szPattern);
    return sts;
  }
  do {
    // Files are taken whether or not the call is recursive; folders only when it is. Any other
    // type is passed over without an error.
    if (search->eosfiletype == OS_FILETYPE_FILE) {
      sts = AddFile(*search);
      if (sts != OS_STS_SUCCESS) FILELOG(OS_LOG_ERROR, "Unable to add file...<%s>", search->szAbsolutePath);
    } else if (search->eosfiletype == OS_FILETYPE_DIRECTORY && m_blRecursive && !IsDots(search->szName)) {
      sts = AddFolderItem(*search);
    }
  } while (sts == OS_STS_SUCCESS && COsFile::FindNext(search) == OS_STS_SUCCESS);
  COsFile::FindClose(search);
  return sts;
}

// Lists one source in up to three steps: the optional made-up folder, the source itself if it is a
// folder, then what the pattern matches. Nothing is taken back on failure; items listed before it
// stay, and a later Create would write them.
EOSSTS COsFilePackageData::Add(const char* a_szSource, const char* a_szFolder, bool a_blRecursive,
                               bool a_blDeleteSource) {
  m_blRecursive = a_blRecursive;
  m_blDeleteSource = a_blDeleteSource;
  char search[OS_PATH_SIZE];
  COsFile::PathSet(search, sizeof search, a_szSource);
  // Emptied first so that the made-up folder below is listed under its plain name and not under
  // the destination of an earlier Add.
  m_szDestination[0] = 0;
  if (a_szFolder) {
    EOSSTS sts = AddItem("", a_szFolder, 0, OS_FILETYPE_DIRECTORY, OS_FILEACCESS_READWRITE);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Unable to add directory...<%s>", a_szFolder);
      return sts;
    }
    COsString::SStrCpy(m_szDestination, sizeof m_szDestination, a_szFolder);
  } else {
    COsString::SStrCpy(m_szDestination, sizeof m_szDestination, ".");
  }
  // Without a star the source may be a file or a folder, so it is looked up. A single file keeps
  // its path as the pattern and AddDirectory then finds just that one; a folder is listed here and
  // searched with "*" added.
  if (!strchr(search, '*')) {
    OsFileInfo info = {};
    EOSSTS sts = COsFile::FindFirst(search, &info);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "FindFirst failed...");
      return sts;
    }
    if (info.eosfiletype == OS_FILETYPE_DIRECTORY && info.szName[0]) {
      // Drops the "." set above, so a folder added without a_szFolder is listed under its own name
      // alone.
      if (!a_szFolder) m_szDestination[0] = 0;
      sts = AddItem(info.szAbsolutePath, info.szName, 0, info.eosfiletype, info.eosfileaccess);
      if (sts != OS_STS_SUCCESS) {
        FILELOG(OS_LOG_ERROR, "Unable to add directory...<%s>", info.szAbsolutePath);
        return sts;
      }
      // Reads back the item AddItem has just stored, always the last one of the last block, to get
      // the folder's full name in the package. The content goes below that name.
      PackageItemBlock* last = m_apblock[m_iBlocks - 1];
      COsString::SStrCpy(m_szDestination, sizeof m_szDestination, last->aitem[last->iCount - 1].szName);
      COsFile::PathAppend(search, sizeof search, "*");
    }
  }
  m_iDepth = 0;
  COsString::SStrCpy(m_szPattern, sizeof m_szPattern, search);
  return AddDirectory();
}

// ---------------------------------------------------------------------------
// Writing

EOSSTS COsFilePackageData::Progress(unsigned int a_u32Items, unsigned long long a_u64Bytes) {
  // Without a callback the counters stay where they are; nothing else here reads them. With one,
  // any status but success is handed up and stops the package.
  if (!m_pfnCallback) return OS_STS_SUCCESS;
  m_progress.u32ItemsDone += a_u32Items;
  m_progress.u64BytesDone += a_u64Bytes;
  EOSSTS sts = m_pfnCallback(&m_progress);
  if (sts != OS_STS_SUCCESS) FILELOG(OS_LOG_ERROR, "Progress callback error...<%d>", (int)sts);
  return sts;
}

// Fills a file item's entry from what can be opened of it; *a_pblListed
// false leaves the item out.
EOSSTS COsFilePackageData::PrepareFileEntry(const PackageItem& a_item, osfile::PackageEntry* a_pentry,
                                            osfile::PackagingTemporary* a_ptemporary, bool* a_pblListed) {
  *a_pblListed = true;
  if (osfile::OpenForPackaging(m_posfileSource, a_item.szSource, a_ptemporary) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Cannot get file contents...<%s>", a_item.szSource);
    // Not even a proxy could be opened. The item still gets an entry, stamped with the current
    // time, and its size stays 0, so WriteItem writes no content after it.
    COsTime::GetLocalTime(&a_pentry->ostrModified, 0, nullptr);
    a_pentry->ostrAccessed = a_pentry->ostrModified;
    return OS_STS_SUCCESS;
  }
  unsigned long size = 0;
  if (m_posfileSource->Size64(&size) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Size64 failed...<%s>", a_item.szSource);
    *a_pblListed = false;
  } else if (m_posfileSource->GetFileTimes(&a_pentry->ostrAccessed, &a_pentry->ostrModified) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "GetFileTimes failed...<%s>", a_item.szSource);
    *a_pblListed = false;
  }
  // Closed here because Compress is given a path and not this object. The file object is then free
  // for the next item.
  m_posfileSource->Close();
  // For now this is the plain size, which only tells WriteItem whether there is content to
  // compress. For a file with content it is replaced by the length of the compressed stream.
  a_pentry->u64Size = size;
  return OS_STS_SUCCESS;
}

EOSSTS COsFilePackageData::WriteItem(const PackageItem& a_item) {
  // Called before any work with unchanged counters, so the callback can show the path and can
  // cancel before the item is begun.
  if (m_pfnCallback) {
    COsString::SStrCpy(m_progress.szPath, sizeof m_progress.szPath, a_item.szSource);
    EOSSTS sts = m_pfnCallback(&m_progress);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Progress callback error...<%d>", (int)sts);
      return sts;
    }
  }
  osfile::PackageEntry entry = {};
  entry.u32Type = (unsigned int)a_item.eosfiletype;
  entry.u32Access = (unsigned int)a_item.eosfileaccess;
  // A name the entry cannot hold whole would extract as another file.
  if (strlen(a_item.szName) >= sizeof entry.szFilename) {
    FILELOG(OS_LOG_ERROR, "Name too long for a package entry...<%s>", a_item.szName);
    // An item left out still reports its listed size as done; otherwise the progress would never
    // reach the totals.
    return Progress(1, a_item.u64Size);
  }
  COsString::SStrCpy(entry.szFilename, sizeof entry.szFilename, a_item.szName);
  bool listed = true;
  // Lives until this method returns, so a copy or proxy still exists while Compress reads it, and
  // is removed on every way out.
  osfile::PackagingTemporary temporary;
  if (a_item.eosfiletype == OS_FILETYPE_FILE) {
    PrepareFileEntry(a_item, &entry, &temporary, &listed);
  } else if (a_item.szSource[0]) {
    OsFileInfo info = {};
    // The folder is looked up again for its current time. One that vanished since the listing is
    // left out, and the package goes on.
    if (COsFile::FindFirst(a_item.szSource, &info) == OS_STS_SUCCESS) {
      entry.ostrAccessed = entry.ostrModified = info.ostrModified;
    } else {
      FILELOG(OS_LOG_ERROR, "Cannot find directory...<%s>", a_item.szSource);
      listed = false;
    }
    COsFile::FindClose(&info);
  } else {
    COsTime::GetLocalTime(&entry.ostrModified, 0, nullptr);
    entry.ostrAccessed = entry.ostrModified;
  }
  if (!listed) return Progress(1, a_item.u64Size);

  EOSSTS sts = OS_STS_SUCCESS;
  unsigned long position = 0;
  // The order matters: go to the end, note that position as the start of this entry, then write
  // the header. The position is needed again to fill in the length.
  if (m_posfilePackage->SetFilePointer64(OS_FILEPOINTER_END, 0) != OS_STS_SUCCESS ||
      m_posfilePackage->GetFilePointer64(&position) != OS_STS_SUCCESS || !osfile::WriteEntry(m_posfilePackage, entry)) {
    FILELOG(OS_LOG_ERROR, "Write failed...<%s>", a_item.szName);
    sts = OS_STS_FAIL;
  } else if (a_item.eosfiletype == OS_FILETYPE_FILE && entry.u64Size) {
    unsigned long written = 0;
    // The listed size, the same figure this item added to the bytes to do, and not the size the
    // file has now.
    unsigned long toReport = a_item.u64Size;
    const char* from = temporary.szPath[0] ? temporary.szPath : a_item.szSource;
    sts = COsFileImpl::Compress(m_posfilePackage, &written, from, OS_FILECOMPRESSION_AUTOMATIC, m_pfnCallback,
                                &m_progress, &toReport);
    if (sts == OS_STS_CANCELLED) FILELOGDBG(OS_LOG_INFO, "Compress cancelled...<%s>", a_item.szSource);
    else if (sts != OS_STS_SUCCESS) FILELOG(OS_LOG_ERROR, "Compress failed...<%s>", a_item.szSource);
    unsigned char field[8];
    // The stream's length is known only after it is written, so it goes back into the first 8
    // bytes of the entry. The first entry starts at 24, after the package header, and its stream
    // at 24 + 304 = 328. With a stream of 1,000 bytes, 1,000 is written at 24 and the file pointer
    // returns to the end, 1,328, where the next entry starts.
    osfile::PutU64(field, written);
    if (sts == OS_STS_SUCCESS &&
        (m_posfilePackage->SetFilePointer64(OS_FILEPOINTER_BEGIN, position) != OS_STS_SUCCESS ||
         !osfile::WriteExact(m_posfilePackage, field, sizeof field) ||
         m_posfilePackage->SetFilePointer64(OS_FILEPOINTER_END, 0) != OS_STS_SUCCESS)) {
      FILELOG(OS_LOG_ERROR, "Write failed...<%s>", a_item.szName);
      sts = OS_STS_FAIL;
    }
  } else {
    // Folders and empty files never reach Compress, so they are counted here.
    sts = Progress(1, a_item.u64Size);
  }
  return sts;
}

// The package is written to a new file in its folder and put in place
// once whole: renamed over the name when it may be replaced (a link there
// is replaced, not written through), else linked to it, which fails when
// the name is taken meanwhile.  A failed or cancelled package leaves the
// name as it was.
EOSSTS COsFilePackageData::Write(const char* a_szPackage, bool a_blReplace) {
  char folder[OS_PATH_SIZE];
  COsString::SStrCpy(folder, sizeof folder, a_szPackage);
  char* slash = strrchr(folder, '/');
  // A bare name belongs to the working directory, and "/x" to the root, whose slash has to stay.
  // The temporary file must share the package's folder because neither rename nor link can cross
  // file systems.
  if (!slash) COsString::SStrCpy(folder, sizeof folder, ".");
  else if (slash == folder) folder[1] = 0;
  else *slash = 0;
  char temporary[OS_PATH_SIZE];
  EOSSTS sts = m_posfilePackage->OpenTemp(folder, ".package", temporary, sizeof temporary);
  if (sts != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", a_szPackage);
    return sts;
  }
  OsFileStep("package: temporary made");
  sts = osfile::WritePackageHeader(m_posfilePackage, 0, a_szPackage);
  for (int b = 0; b < m_iBlocks && sts == OS_STS_SUCCESS; ++b) {
    const PackageItemBlock* block = m_apblock[b];
    for (int i = 0; i < block->iCount && sts == OS_STS_SUCCESS; ++i) sts = WriteItem(block->aitem[i]);
    // Adds nothing to the counters; it gives the callback one more chance to cancel after each
    // block.
    if (sts == OS_STS_SUCCESS) sts = Progress(0, 0);
  }
  // The flush runs even after a failure, but its status counts only if all went well before, so
  // the first error is the one returned.
  if (m_posfilePackage->Flush() != OS_STS_SUCCESS && sts == OS_STS_SUCCESS) sts = OS_STS_FAIL;
  // The new file is made private; the package gets the bits of the file it
  // replaces, or those a new file has.  It stays open, and so held, until
  // it has its name: a sweep of its folder never takes a live writer's.
  if (sts == OS_STS_SUCCESS) chmod(temporary, oscfgfiles::ReplacementMode(a_szPackage, 0644));
  if (sts == OS_STS_SUCCESS) OsFileStep("package: written");
  if (sts == OS_STS_SUCCESS && (a_blReplace ? rename(temporary, a_szPackage) : link(temporary, a_szPackage)) != 0) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", a_szPackage);
    sts = errno == EEXIST ? OS_STS_ALREADY_EXISTS : OS_STS_FAIL;
  }
  // After a successful rename the temporary name is gone already. After a link it is a second name
  // for the finished package, and after a failure it is an incomplete file; both have to go.
  if (sts != OS_STS_SUCCESS || !a_blReplace) unlink(temporary);
  m_posfilePackage->Close();
  if (sts == OS_STS_SUCCESS) OsFileStep("package: named");
  return sts;
}

void COsFilePackageData::DeleteMarkedSources() {
  for (int b = 0; b < m_iBlocks; ++b) {
    const PackageItemBlock* block = m_apblock[b];
    for (int i = 0; i < block->iCount; ++i) {
      const PackageItem& item = block->aitem[i];
      // Folders stay on disk even when the files listed from them are deleted, and a made-up
      // folder has no source at all.
      if (item.blDeleteSource && item.eosfiletype != OS_FILETYPE_DIRECTORY && item.szSource[0])
        COsFile::Delete(item.szSource, OS_FILETYPE_FILE, false, false);
    }
  }
}

// Sources marked for deletion go only once the package holding them is
// written and closed: a failed package must not cost the files.
EOSSTS COsFilePackageData::Create(const char* a_szPackage, bool a_blReplace) {
  // Only the done counters restart. The amounts to do belong to the listing, which Create leaves
  // as it is, so it can be called again for another package.
  m_progress.u32ItemsDone = 0;
  m_progress.u64BytesDone = 0;
  struct stat sb;
  // lstat looks at the name itself, so even a link that leads nowhere counts as taken. Refusing
  // here saves writing a whole package only for the link in Write to fail.
  if (lstat(a_szPackage, &sb) == 0) {
    if (!a_blReplace) return OS_STS_ALREADY_EXISTS;
    // A folder, FIFO or device at the name is no package to replace.
    if (!S_ISREG(sb.st_mode) && !S_ISLNK(sb.st_mode)) {
      FILELOG(OS_LOG_ERROR, "not a regular file...<%s>", a_szPackage);
      return OS_STS_FAIL;
    }
  }
  EOSSTS sts = Write(a_szPackage, a_blReplace);
  if (sts == OS_STS_SUCCESS) DeleteMarkedSources();
  return sts;
}

// ---------------------------------------------------------------------------
// The four calls

EOSSTS COsFile::PackageBegin(OsFilePackageDetails* a_pdetails, bool a_blIncludeImages,
                             OsFilePackageCallback a_pfnCallback, void* a_pvArgument) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return OS_STS_FAIL;
  }
  // The caller sets u64Size before the first call. The structure is then cleared, pvState
  // included, so one that still holds a package must go through PackageEnd before it is used
  // again.
  if (!a_pdetails || a_pdetails->u64Size != sizeof(OsFilePackageDetails)) return OS_STS_BAD_ARGUMENT;
  memset(a_pdetails, 0, sizeof *a_pdetails);
  a_pdetails->u64Size = sizeof(OsFilePackageDetails);
  COsFilePackageData* state = OsMemNew(COsFilePackageData, a_blIncludeImages, a_pfnCallback, a_pvArgument);
  // Valid false means a file object or the first block could not be made. The half-built state is
  // deleted here, so after a failure pvState is null and there is nothing to end.
  if (!state || !state->Valid()) {
    FILELOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    OsMemDelete(state);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  a_pdetails->pvState = state;
  return OS_STS_SUCCESS;
}

EOSSTS COsFile::PackageAdd(OsFilePackageDetails* a_pdetails, const char* a_szSource, const char* a_szFolder,
                           bool a_blRecursive, bool a_blDeleteSource) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return OS_STS_FAIL;
  }
  COsFilePackageData* state = StateOf(a_pdetails);
  // Only the source is required; a null a_szFolder means that no folder is made up for the call.
  if (!state || !a_szSource || !*a_szSource) return OS_STS_BAD_ARGUMENT;
  return state->Add(a_szSource, a_szFolder, a_blRecursive, a_blDeleteSource);
}

EOSSTS COsFile::PackageCreate(OsFilePackageDetails* a_pdetails, const char* a_szPackage, bool a_blReplace) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return OS_STS_FAIL;
  }
  COsFilePackageData* state = StateOf(a_pdetails);
  if (!state || !a_szPackage || !*a_szPackage) {
    FILELOGDBG(OS_LOG_INFO, "pointer is null");
    return OS_STS_BAD_ARGUMENT;
  }
  // The state survives success and failure alike; PackageEnd is still needed to free it.
  return state->Create(a_szPackage, a_blReplace);
}

void COsFile::PackageEnd(OsFilePackageDetails* a_pdetails) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return;
  }
  if (!a_pdetails) {
    FILELOGDBG(OS_LOG_INFO, "pointer is null, so nothing to free");
    return;
  }
  FILELOGDBG(OS_LOG_INFO, "free package details");
  // The size field is not checked here as it is in StateOf, so the structure must have been
  // through PackageBegin or be zeroed; otherwise a stray pointer would be deleted.
  COsFilePackageData* state = static_cast<COsFilePackageData*>(a_pdetails->pvState);
  OsMemDelete(state);
  // Makes a second PackageEnd harmless to the state already freed, as it then finds null.
  a_pdetails->pvState = nullptr;
}
