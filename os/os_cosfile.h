// The platform layer's file object: one open file with reads, writes,
// seeks, byte-range locks and times; the static path, directory-search and
// whole-file operations; and per object one loaded shared library.
#ifndef OS_COSFILE_H
#define OS_COSFILE_H

#include <cstdarg>
#include <string>

#include "os/os_types.h"

#include "os/os_costime.h"

class COsThread;

enum EOSFILEOPEN : int {
  OS_FILEOPEN_CREATE = 1,       // an existing file is emptied
  OS_FILEOPEN_EXISTING = 2,
  OS_FILEOPEN_ALWAYS = 3,       // existing when readable, else created
  OS_FILEOPEN_TEMPORARY = 4,    // as create, and Close deletes the file
  OS_FILEOPEN_TRUNCATE = 5,     // accepted, but this platform has no mode for it
};

enum EOSFILEACCESS : int {
  OS_FILEACCESS_READ = 1,
  OS_FILEACCESS_WRITE = 2,
  OS_FILEACCESS_READWRITE = 3,
  OS_FILEACCESS_EXECUTE = 4,
};

enum EOSFILESHARE : int {
  OS_FILESHARE_EXCLUSIVE = 1,   // whole-file lock for this process, no waiting
  OS_FILESHARE_READ = 2,
  OS_FILESHARE_WRITE = 3,
  OS_FILESHARE_READWRITE = 4,
};

enum EOSFILEPOINTER : int {
  OS_FILEPOINTER_BEGIN = 1,
  OS_FILEPOINTER_CURRENT = 2,
  OS_FILEPOINTER_END = 3,
};

enum EOSFILETYPE : int {
  OS_FILETYPE_UNSPECIFIED = 0,
  OS_FILETYPE_DIRECTORY = 1,
  OS_FILETYPE_FILE = 2,
  OS_FILETYPE_OTHER = 3,        // block devices, FIFOs, sockets
};

enum EOSFILEMANGLE : int {
  OS_FILE_MANGLE_NONE = 1,
  OS_FILE_MANGLE_OSXMLCALLBACK = 2,
  OS_FILE_MANGLE_SIMCALLBACK = 3,
};

// Load flags of SharedLibraryLoad.
enum : unsigned int {
  OS_SHAREFLAG_ALTSEARCH = 0x1,
};

// The record of one directory search, owned by the caller.
struct OsFileInfo {
  char szName[512];
  char szNameLower[512];
  char szAbsolutePath[512];
  unsigned long long u64Size;
  EOSFILETYPE eosfiletype;
  EOSFILEACCESS eosfileaccess;  // 3 when any write bit is set, else 1
  OsTimeRecord ostrAccessed;    // UTC
  OsTimeRecord ostrModified;    // UTC
  void* pvHandle;               // the open folder stream, null when none
  char szPattern[512];
};

// Handed to the callback of CopyDirectory.
struct OsFileCopyDirectoryInfo {
  unsigned int u32Size;         // 32
  const char* szName;           // null for a folder
  const char* szAbsolutePath;
  void* pvArgument;
};
typedef EOSSTS (*OsFileCopyDirectoryCallback)(OsFileCopyDirectoryInfo* a_pinfo);

// A monitor's callback receives the COsFile handle (as void*) and asks it
// with MonitorGetInfo what happened.
typedef EOSSTS (*OsFileMonitorCallback)(void* a_pvOsFile);

// One matching file of a watched folder.  A change is told by the size and
// a SHA-256 digest of the whole content, so that a rewrite in the same
// second or one that only swaps bytes around is still seen.
enum EOSFILESNAPSHOTSTATE : unsigned int {
  OS_FILESNAPSHOT_ADDED = 1,
  OS_FILESNAPSHOT_REMOVED = 2,
  OS_FILESNAPSHOT_CHANGED = 3,
  OS_FILESNAPSHOT_UNCHANGED = 4,
};
struct OsFileSnapshot {
  OsFileSnapshot* pNext;
  char szPath[512];
  EOSFILESNAPSHOTSTATE eState;
  unsigned long long u64Size;
  unsigned char au8Digest[32];
  unsigned char u8Seen;
};

// One entry of the list of FilesInUse: a process holding a matching file.
struct OsFileAndProcess {
  char szCommand[512];
  char szMatch[512];   // from the matched name to the end of lsof's line
  char szDisplay[512]; // empty on this platform
  unsigned long long u64Pid;
  unsigned long long u64Service;
};
enum : unsigned int {
  OS_FILESINUSE_ENTRIES = 256,  // one block; at most 255 are filled
};
int CompareOsFileAndProcess(const void* a_pv1, const void* a_pv2);

// The prompt function handed to libedit: prints the prompt of the current
// EditLineRead and returns an invisible text of the same width.
struct editline;
const char* EditLinePrompt(struct editline* a_peditline);


// Compression of package contents: 1 lets the writer choose 2 or 3 per
// file; 2 Burrows-Wheeler, move-to-front and run-length; 3 run-length only.
enum EOSFILECOMPRESSION : int {
  OS_FILECOMPRESSION_AUTOMATIC = 1,
  OS_FILECOMPRESSION_BWT = 2,
  OS_FILECOMPRESSION_RLE = 3,
};

// The mode of Package: 2 appends; 3, 4 and 5 append below a name derived
// from the package's first folder (F/extra, F_locallow, F_normal); any
// other value makes a new package.
enum EOSFILEPACKAGE : int {
  OS_FILEPACKAGE_CREATE = 1,
  OS_FILEPACKAGE_APPEND = 2,
  OS_FILEPACKAGE_APPEND_EXTRA = 3,
  OS_FILEPACKAGE_APPEND_LOCALLOW = 4,
  OS_FILEPACKAGE_APPEND_NORMAL = 5,
};

// Handed to the progress callbacks of packaging; 560 bytes.
struct OsFilePackageProgress {
  unsigned int u32Size;
  void* pvArgument;
  unsigned int u32ItemsToDo;
  unsigned long long u64BytesToDo;
  unsigned int u32ItemsDone;
  unsigned long long u64BytesDone;
  char szPath[512];
};
// A result other than 0 cancels the operation; 8 is a user's cancel.
typedef EOSSTS (*OsFilePackageCallback)(OsFilePackageProgress* a_pprogress);

// The caller's handle of a log package build; u64Size must be 32.
struct OsFilePackageDetails {
  unsigned long long u64Size;
  unsigned long long au64Reserved[2];
  void* pvState;
};

class COsFileImpl;

class COsFile {
 public:
  COsFile();
  ~COsFile();
  COsFile(const COsFile&) = delete;
  COsFile& operator=(const COsFile&) = delete;

  // One open file.
  EOSSTS Open(const char* a_szFilename, EOSFILEOPEN a_eosfileopen, EOSFILEACCESS a_eosfileaccess,
              EOSFILESHARE a_eosfileshare);
  // Makes a fresh file folder/prefixXXXXXX (0600) and keeps it open for
  // reading and writing on this object, so that nobody can take the name
  // between its making and its use; the name goes to a_szName.
  EOSSTS OpenTemp(const char* a_szFolder, const char* a_szPrefix, char* a_szName, unsigned long a_u32Size);
  // Opens an existing regular file for reading (or reading and writing)
  // without waiting on it: a FIFO, a device or any other special file put
  // where a file was expected is refused with 1, before a writer or a
  // carrier could hold the caller up.
  EOSSTS OpenRegular(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess);
  // Takes over a descriptor the caller opened (for reading, or reading and
  // writing) under the name given; it is closed when the object cannot
  // take it.
  EOSSTS OpenFromDescriptor(int a_iFd, const char* a_szFilename, EOSFILEACCESS a_eosfileaccess);
  EOSSTS Close();
  bool IsOpen();
  EOSSTS GetName(char* a_szName, unsigned long a_u32Size);
  EOSSTS Read(void* a_pBuffer, unsigned long a_u64Count, unsigned long* a_pu64Read);
  EOSSTS Write(const void* a_pBuffer, unsigned long a_u64Count, unsigned long* a_pu64Written);
  int VPrintf(const char* a_szFormat, va_list a_valist);
  int Printf(const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
  unsigned int SetPrintfBufferSize(int a_iSize);
  EOSSTS Flush();
  EOSSTS Size64(unsigned long* a_pu64Bytes);
  EOSSTS Size(unsigned long* a_psizetBytes);
  // The offset is a signed 64-bit number, so a move back from the end is
  // written as the negative offset cast to unsigned long.
  EOSSTS SetFilePointer64(EOSFILEPOINTER a_eosfilepointer, unsigned long a_u64Offset);
  EOSSTS SetFilePointer(EOSFILEPOINTER a_eosfilepointer, unsigned long a_sizetOffset);
  EOSSTS GetFilePointer64(unsigned long* a_pu64Bytes);
  EOSSTS GetFilePointer(unsigned long* a_psizetBytes);
  EOSSTS SetEndOfFile();
  // A byte range held by this object's open file, not by the process: two
  // objects of one process exclude each other as two processes do, and
  // closing another descriptor of the file leaves the range held.  Asked
  // in steps of 100 ms until the time-out; 4 while another holds it.
  EOSSTS Lock(unsigned long a_u64Offset, unsigned long a_u64Region, int a_iTimeoutMs, const char* a_szName,
              bool a_blLogWhenHeld);
  EOSSTS Unlock(unsigned long a_u64Offset, unsigned long a_u64Region);
  EOSSTS TestLock(unsigned long a_u64Offset, unsigned long a_u64Region);
  // The same kind of lock as Lock, asked in steps of 10 ms and without the
  // object's table of held ranges.  Answers as Lock and Unlock.
  EOSSTS LockOpenFile(unsigned long a_u64Offset, unsigned long a_u64Region, int a_iTimeoutMs, const char* a_szName,
                      bool a_blLogWhenHeld);
  EOSSTS UnlockOpenFile(unsigned long a_u64Offset, unsigned long a_u64Region);
  EOSSTS GetFileTimes(unsigned long* a_pu64Accessed, unsigned long* a_pu64Modified);
  EOSSTS GetFileTimes(OsTimeRecord* a_postrAccessed, OsTimeRecord* a_postrModified);
  EOSSTS SetFileTimes(const OsTimeRecord* a_postrAccessed, const OsTimeRecord* a_postrModified);
  static void CleanStatic();
  static void Shutdown();

  // Paths and directory search.
  static void PathNormalize(char* a_szPath, char a_cSeparator);
  static void PathSet(char* a_szBuffer, unsigned long a_u32Size, const char* a_szPath);
  static void PathAppend(char* a_szBuffer, unsigned long a_u32Size, const char* a_szComponent);
  static void PathSplit(char* a_szPath, unsigned long* a_pu32FolderLength, char** a_pszFile);
  static void PathRemoveTrailingSlash(char* a_szPath);
  static void PathAppendExe(char* a_szPath, unsigned long a_u32Size);
  static void PathAppendDll(char* a_szPath, unsigned long a_u32Size);
  static bool PathRedirection(bool a_blEnable);
  static EOSSTS PathAbsolute(char* a_szAbsolute, unsigned long a_u32Size, const char* a_szName);
  static EOSSTS GetCurrentDir(char* a_szBuffer, unsigned long a_u32Size);
  static EOSSTS SetCurrentDir(const char* a_szDirectory);
  static EOSSTS GetTempDir(char* a_szTempDir, unsigned long a_u32Size);
  // The file made to reserve the name stays (empty, 0600): callers write it
  // by name, and nobody else can claim the name meanwhile.
  static EOSSTS GetTempName(const char* a_szTempDir, char* a_szTempName, const char* a_szTempPrefix,
                            unsigned long a_u32Size);
  static EOSSTS GetLogTempName(const char* a_szSuffix, char* a_szResult, unsigned long a_u32Size);
  static void GetSafeFileName(char* a_szResult, unsigned long a_u32Size, const char* a_szText);
  // The record ends any earlier search on it first, so it must be zeroed (or
  // have served a search) before its first use.
  static EOSSTS FindFirst(const char* a_szFilename, OsFileInfo* a_posfileinfo);
  static EOSSTS FindNext(OsFileInfo* a_posfileinfo);
  static EOSSTS FindClose(OsFileInfo* a_posfileinfo);

  // Whole-file operations.
  static EOSSTS ReadFile(const char* a_szFilename, char** a_pszResult, bool a_blQuiet, unsigned long a_u64Size,
                         unsigned long* a_pu64Read, int a_iLockTimeoutMs);
  static EOSSTS WriteFile(const char* a_szFilename, const char* a_szData, bool a_blQuiet, bool a_blFlush,
                          int a_iLockTimeoutMs, unsigned long a_u64Length);
  static EOSSTS WaitForFile(const char* a_szFilename, int a_iTimeoutMs, int a_iPeriodMs, char** a_pszText,
                            unsigned long* a_pu64Size, const char* a_szOperator, unsigned long a_u64Value,
                            COsThread* a_posthread);
  static bool Exists(const char* a_szFilename);
  static EOSSTS Create(const char* a_szDirectory, const void* a_pvSecurityAttributes = nullptr);
  static EOSSTS Delete(const char* a_szFilename, EOSFILETYPE a_eosfiletype, EOSBOOL a_blRecursive,
                       bool a_blEveryMatch);
  static EOSSTS Copy(const char* a_szFilename, const char* a_szNewFilename);
  static EOSSTS ProtectedModeCopy(const char* a_szFilename, const char* a_szNewFilename);
  static EOSSTS Move(const char* a_szFilename, const char* a_szNewFilename);
  static EOSSTS CopyDirectory(const char* a_szSource, const char* a_szDestination, bool a_blRecursive,
                              OsFileCopyDirectoryCallback a_pfnCallback, void* a_pvArgument);
  static EOSSTS SetFileAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess, bool a_blRecursive,
                              int a_iDepth);
  static EOSSTS SetAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess);

  // Shared libraries.
  EOSSTS SharedLibraryLoad(const char* a_szLibrary, EOSFILEOPEN a_eosfileopen, const char* a_szAlternate,
                           unsigned int a_u32Flags);
  void* SharedLibraryGetProc(const char* a_szProcedure, void* a_pvHandle, EOSFILEMANGLE a_eosfilemangle);
  void SharedLibraryFree();
  bool SharedLibraryInUse();
  static bool SharedLibraryExists(const char* a_szFilename);

  // Watching one file or one folder: the callback runs once at the start,
  // then on the monitor thread after every change, and once with status
  // 257 when the watched path can no longer be watched.
  EOSSTS MonitorStart(const char* a_szName, const char* a_szPath, OsFileMonitorCallback a_pfnCallback,
                      void* a_pvArgument);
  EOSSTS MonitorStart(const char* a_szName, const char* a_szFolder, const char* a_szFilter,
                      OsFileMonitorCallback a_pfnCallback, void* a_pvArgument);
  void MonitorStop();
  EOSSTS MonitorGetInfo(bool* a_pblInitialCall, char* a_szPath, unsigned long a_u32Size, EOSSTS* a_peosstsStatus,
                        OsFileMonitorCallback* a_ppfnCallback, void** a_ppvArgument);
  bool SnapshotCompare(OsFileSnapshot** a_pposfilesnapshot);
  void SnapshotClean(OsFileSnapshot** a_pposfilesnapshot);
  EOSSTS Monitor(COsThread* a_posthread);

  // Sound and the processes that hold files open.
  EOSSTS Sound(const char* a_szSoundFile, int a_iTimeoutMs);
  static EOSSTS FilesInUse(const char** a_aszNames, OsFileAndProcess** a_pposfileandprocess, bool a_blOnePerProcess);
  static EOSSTS PressKey(int a_iKey, bool a_blShift, bool a_blControl, bool a_blAlt);
  static EOSSTS Print(const char* a_szPrinter, const void* a_pvData, unsigned long a_u32Length);

  // A console prompt with line editing and history when libedit loads.
  void EditLineInit();
  const char* EditLineRead(const char* a_szColor, const char* a_szPrompt, char* a_szBuffer, unsigned long a_u32Size);
  void EditLineDisplay(const char* a_szText);
  void EditLineCleanup();

  // Packages: a folder, a file or a pattern packed into (or appended to) a
  // package file, and a package extracted into a folder.
  EOSSTS Package(const char* a_szPackage, const char* a_szSource, bool a_blIncludeImages, EOSFILEPACKAGE a_eMode,
                 bool a_blRecursive, EOSFILECOMPRESSION a_eMethod, OsFilePackageCallback a_pfnCallback,
                 const char* a_szRootName);
  EOSSTS Unpackage(const char* a_szDestination, const char* a_szPackage, bool a_blKeepExisting,
                   OsFilePackageCallback a_pfnCallback, bool a_blDump);

  // The log package: everything is listed first, then written with progress
  // reports; files in use are retried, copied or replaced by a short text.
  EOSSTS PackageBegin(OsFilePackageDetails* a_pdetails, bool a_blIncludeImages, OsFilePackageCallback a_pfnCallback,
                      void* a_pvArgument);
  EOSSTS PackageAdd(OsFilePackageDetails* a_pdetails, const char* a_szSource, const char* a_szFolder,
                    bool a_blRecursive, bool a_blDeleteSource);
  EOSSTS PackageCreate(OsFilePackageDetails* a_pdetails, const char* a_szPackage, bool a_blReplace);
  void PackageEnd(OsFilePackageDetails* a_pdetails);

  // The body, for the layer's own code.
  COsFileImpl* Body() { return m_posfileimpl; }

 private:
  COsFileImpl* m_posfileimpl;
};

// A folder and a name joined with the path operations (PathSet, then
// PathAppend); false, and nothing joined, when the whole would not fit, so
// that a cut path never names another file.
bool OsFilePathJoin(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder, const char* a_szName);

// Whether a name from outside is one safe path component: not null, not
// empty, no '/' or backslash, no ':' as its second character, not "." or "..", no
// longer than a folder entry can be.  Every name meant as one folder or file
// of a path passes here before it is joined, and every name it passes is
// appended by PathAppend (and OsFilePathJoin) exactly as it is written.
bool OsFileIsSafeComponent(const char* a_szName);

// A name from outside as a log line shows it: each byte that is not
// printable ASCII, and each backslash, written as "\xNN", so that a name
// holding a line break or bytes that are no text stays on its one line.
std::string OsFileLogName(const char* a_szName);

// The longest serial number a device's data folder may be named by: the
// serial-number field of a DataEntry task holds this many bytes with its
// terminator, and a device with a longer one could never be addressed.
const unsigned long OS_SERIAL_NAME_SIZE = 128;

// Whether a serial number from outside (a host task, a device's report, a
// USB descriptor, a network announcement, a device list) may name a
// device's data folder: one safe path component (OsFileIsSafeComponent)
// that fits OS_SERIAL_NAME_SIZE, of printable ASCII characters without
// markup ('<', '>', '&') and without the wildcards of the directory search
// ('*', '?'; a device list writes '?' for each byte it cannot carry, so two
// devices would share a folder), not beginning with '.', as the device
// list skips such folders and would never list the device.  Every road
// that makes a device's folder from a serial number asks this one check.
bool OsFileIsSerialName(const char* a_szSerialNumber);

// Opens a file by name (relative names from the given folder's descriptor,
// or AT_FDCWD) for the open flags given, close-on-exec, without waiting on
// it, and keeps it only when it is a regular file: a FIFO, a device or a
// folder where a file was expected gives -1 (errno ENXIO or EISDIR).  It
// logs nothing, so the log may open its own file with it.
int OsFileOpenRegularAt(int a_iFolderFd, const char* a_szName, int a_iFlags, unsigned int a_u32Mode);
int OsFileOpenRegular(const char* a_szName, int a_iFlags, unsigned int a_u32Mode);

// Writes every byte to a descriptor, going on after signals and partial
// writes; false when the descriptor takes no more.  It logs nothing, so the
// log may write its own lines with it.
bool OsFileWriteAll(int a_iFd, const void* a_pvData, unsigned long a_u64Length);

// Replaces a file that this process alone writes and that others read,
// some under the byte-0 lock of ReadFile, some without a lock: the bytes
// go whole to a new file of the same folder, renamed over the name (the
// replace-whole writer of oscfgfiles) while byte 0 of the file it replaces
// is held, so that every reader sees the old file or the new one whole,
// never one emptied or half written.  A file that another writer writes in
// place under the lock must not take this road: its writes would go to a
// file no longer named.  0; the lock's status when byte 0 is not had
// within the time-out (-1: no lock); 1 when the bytes were not written
// whole, the name then as it was.
EOSSTS OsFileReplaceLocked(const char* a_szFilename, const char* a_pData, unsigned long a_u64Length,
                           int a_iLockTimeoutMs);

// The name every temporary of the replace-whole writer begins with (then
// six random characters), in the folder of the file it replaces.
#define OS_FILE_TEMPORARY_PREFIX ".tmp"

// Holds a file of ours that a killed process must not leave for good (a
// temporary until its rename, a named object's shared record while it is
// used): an open-file-description lock on its hold byte; a shared one is
// enough, as a sweep asks for an exclusive one, and lets the holder hold
// the file by more than one descriptor.  The lock lasts until the
// descriptor is closed.  False when the lock is not
// had, or the path no longer leads to the descriptor's file (a sweep took
// it first).
bool OsFileHold(int a_iFd, const char* a_szPath, bool a_blShared);

// mkostemp (close-on-exec, with the flags given) whose file is held
// (shared) from the moment it exists; the template's last six characters are "XXXXXX"
// and are replaced.  -1 (errno set) when no file could be made and held.
int OsFileMakeHeldTemporary(char* a_szTemplate, int a_iFlags);

// Removes the regular files of one folder whose names match one of the
// patterns (fnmatch, no flags: "rdf*", ".tmp??????") and that nobody holds: left by a writer that died.  A held file
// is never removed; symbolic links are never followed and subfolders never
// entered.  The count removed.
int OsFileSweepLeftBehind(const char* a_szFolder, const char* const* a_pszPatterns, unsigned long a_u32Count);
// The same for the replace-whole writer's temporaries.
int OsFileSweepTemporaries(const char* a_szFolder);
// The same for names a writer reserves as empty files, held until its
// product is renamed over them (a name handed out once the product is
// whole): only an empty one, which no product replaced, is removed; a
// product under the name is never taken.
int OsFileSweepUnfilled(const char* a_szFolder, const char* const* a_pszPatterns, unsigned long a_u32Count);

// The temporaries made in the log folder (then six random characters): the
// copy of a file in use that a package takes, the proxy text packaged in
// its place, and a decompressed image's rows.  Each is held by its writer
// from its making until it is removed.
#define OS_FILE_PACKAGE_COPY "copy.tmp."
#define OS_FILE_PACKAGE_PROXY "package.proxy."
#define OS_FILE_DECOMPRESSED_IMAGE "osi"
// The same for the log folder's temporaries, swept as the folder starts
// (configuration loading): a process killed while it packaged or
// decompressed left them.
int OsFileSweepLogTemporaries(const char* a_szLogFolder);

// The handle value of SharedLibraryGetProc that means "this object's library".
#define OS_FILE_THIS_LIBRARY ((void*)-1)

#endif
