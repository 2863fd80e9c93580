// The few path, file, time and child-process operations that the
// configuration layer needs, in their least form.  Private to the
// configuration sources; each one stands in for the file, time or process
// service of the platform layer until the configuration calls that service.
#ifndef OS_COSCFGFILES_H
#define OS_COSCFGFILES_H

#include <sys/types.h>
#include <time.h>

#include <string>

#include "os/os_types.h"

namespace oscfgfiles {

// Cuts a path at its last '/'; false (path unchanged) when it has none.
bool CutLastComponent(char* a_szPath);
// The part after the last '/', or the whole text.
const char* LastComponent(const char* a_szPath);

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask();

// The whole content of a file; false when it cannot be opened or read.
bool ReadWholeFile(const char* a_szPath, std::string* a_pText);
enum WriteResult { kWritten = 0, kNoTemporary = 1, kShortWrite = 2, kNotRenamed = 3 };
// Replaces a file whole: the text goes to a temporary file in the same
// folder, which is renamed over the old one only when every byte was
// written.  The new file gets the given mode.
WriteResult WriteWholeFile(const char* a_szPath, const std::string& a_text, mode_t a_mode);
// The file's modification time; false when it cannot be had.
bool ModificationTime(const char* a_szPath, struct timespec* a_ptime);

// Runs a program (argument vector, no shell) and keeps the first line of
// its output; false when it cannot be run or writes nothing.
bool FirstLineOfProgram(const char* const* a_pszArgv, char* a_szLine, unsigned long a_u32Size);

}  // namespace oscfgfiles

#endif
