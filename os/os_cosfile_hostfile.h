// Files that a task names from outside (a host's export or import file, a
// history's output): used without blocking and only when they are regular
// files.  An open of a FIFO waits for its other end, without a bound, and a
// folder or a device is no file a host can mean; a file written whole goes
// to a new file in its folder that is renamed over the name, so that a
// symbolic link at the name is replaced, not written through, and a reader
// never sees half a file.
#ifndef OS_COSFILE_HOSTFILE_H
#define OS_COSFILE_HOSTFILE_H

#include <string>

#include "os/os_types.h"

// Whether a rename may put a new file at the name: nothing is there, or a
// regular file, or a symbolic link (the link goes, whatever it leads to
// stays).  A folder, FIFO, socket or device is refused with an error line.
bool OsFileMayReplace(const char* a_szPath);
// The text written whole under the name: a new file in the same folder,
// renamed over the name once every byte is written.  A regular file there
// keeps its permission bits; a new one, or one in a link's place, gets 0644
// within the umask (oscfgfiles::ReplaceWholeFile).  Success, or a failure
// after an error line; the name is then as it was.
EOSSTS OsFileReplaceWhole(const char* a_szPath, const std::string& a_text);
// A descriptor (close-on-exec) open for reading on a regular file, without
// waiting on a FIFO; -1 after an error line when the name is missing or is
// no regular file.
int OsFileOpenRegularForRead(const char* a_szPath);

#endif
