// The few file and child-process operations of the configuration sources
// that the file and thread classes do not offer in the form needed here.
// Everything else goes through COsFile, COsThread and COsTime.
#ifndef OS_COSCFGFILES_H
#define OS_COSCFGFILES_H

#include <sys/types.h>
#include <time.h>

#include <functional>
#include <string>

#include "os/os_types.h"

namespace oscfgfiles {

// Cuts a path at its last '/'; false (path unchanged) when it has none.
// Unlike COsFile::PathSplit it leaves the separators as they are.
bool CutLastComponent(char* a_szPath);
// The part after the last '/', or the whole text; for texts that must not
// change, which COsFile::PathSplit would normalise.
const char* LastComponent(const char* a_szPath);

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask();

// The whole content of a file, read until its end (so also the files of
// /proc, whose size reads as 0); false when it cannot be opened or read.
// COsFile::ReadFile needs tracked memory, which the directory set-up does
// not have before the services start, or a buffer the file must fit.
bool ReadWholeFile(const char* a_szPath, std::string* a_pText);
enum WriteResult { kWritten = 0, kNoTemporary = 1, kShortWrite = 2, kNotRenamed = 3 };
// The permission bits a file written whole under the name gets.  A regular
// file there keeps its own (st_mode & 0777: a setuid, setgid or sticky bit
// is never carried to the new file, which holds other bytes).  Nothing
// there, or a symbolic link (the rename replaces the link, not what it
// leads to): a_newMode within the process's umask.  The owner and group
// cannot be kept: the new file belongs to the process that writes it.
mode_t ReplacementMode(const char* a_szPath, mode_t a_newMode);
// Whether the folder is synced after the rename.  Its own type, so that no
// number or truth value given where a length or a mode was meant can
// choose it, or another overload, in silence.
enum class FolderSync { kNo, kYes };
// Replaces a file whole: a_write fills a temporary file of the same folder
// (".tmp" and six random characters, so that a name of any length the
// folder takes is taken, and so that the folder scans, which pass over
// names beginning with '.', never take it for an entry of theirs), which
// gets the bits ReplacementMode gives and is renamed over the name only
// when a_write and the flush to disk succeeded.  Otherwise the temporary
// file is removed and the name is as it was.  A file in a folder the
// process may not write cannot be replaced (kNoTemporary): a rename needs
// the folder.  COsFile::WriteFile rewrites a file in place, which a reader
// could see half written.  The temporary is held (OsFileHold) from its
// creation to its rename, so that a sweep of the folder removes it only
// once its writer has died.  With FolderSync::kYes the folder is synced
// after the rename, so that a write acknowledged to a host outlasts a
// power cut (a file system that cannot sync a folder is taken as it is).
WriteResult ReplaceWholeFile(const char* a_szPath, mode_t a_newMode, const std::function<bool(int a_fd)>& a_write,
                             FolderSync a_sync = FolderSync::kNo);
// ReplaceWholeFile with the bytes given.
WriteResult WriteWholeFile(const char* a_szPath, const std::string& a_text, mode_t a_newMode,
                           FolderSync a_sync = FolderSync::kNo);
WriteResult WriteWholeFile(const char* a_szPath, const char* a_pData, size_t a_length, mode_t a_newMode,
                           FolderSync a_sync = FolderSync::kNo);
// The folder of a path synced, so that a rename into it outlasts a power
// cut; true also where the file system cannot sync a folder.
bool SyncFolderOf(const char* a_szPath);
// The file's modification time, by name; false when it cannot be had.
// Every read of a cached INI file asks it: the file layer's times need the
// file opened on an object first.
bool ModificationTime(const char* a_szPath, struct timespec* a_ptime);

// Runs a program (argument vector, no shell) and keeps the first line of
// its output; false when it cannot be run or writes nothing.  Not
// COsThread::Spawn: a spawn publishes the services arguments, and during
// the load they are not yet composed, so it would overwrite what an
// interface open published for the children.
bool FirstLineOfProgram(const char* const* a_pszArgv, char* a_szLine, unsigned long a_u32Size);

}  // namespace oscfgfiles

#endif
