// Playing a sound file through the machine's player, and listing the
// processes that hold given files open.  Both start their programs with an
// argument vector: a path never passes through a shell.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"

namespace {

// Plays a sound by writing a ".au" twin to the audio device or by running a player program, and
// finds the processes that hold files open by reading the output of lsof. Sound tries the twin
// first, then fills a command template, splits it into arguments and waits a limited time for the
// player. FilesInUse runs lsof once, passes each output line to FilesInUseMatchLine and sorts what
// was found. The player's thread object is kept in the file state between calls until SoundFree
// deletes it, while lsof gets one of its own.
const int kDefaultSoundTimeoutMs = 60000;
const int kPlayerStopMs = 5000;
const int kPlayerArguments = 5;
const unsigned long kCommandSize = 512;
const unsigned long kLsofOutputSize = 1048576;
// The limit applies to each read, not to the whole run.
const int kLsofReadMs = 60000;
const char* const kLsof = "/usr/bin/lsof";

// A sound with a ".au" twin is written raw to the audio device instead.
bool PlayAuTwin(const char* a_szPath) {
  char au[kCommandSize];
  if (COsString::SStrPrintf(au, sizeof au, "%s", a_szPath) < 0) return false;
  char* dot = strrchr(au, '.');
  if (!dot) return false;
  *dot = 0;
  if (COsString::SStrCatf(au, sizeof au, ".au") < 0 || !COsFile::Exists(au)) return false;
  char* data = nullptr;
  unsigned long size = 0;
  // From here on the answer is true even if the twin cannot be read or the device cannot be
  // opened: its existence alone decides that no player is started.
  if (COsFile::ReadFile(au, &data, true, 0, &size, -1) != OS_STS_SUCCESS || !data) return true;
  FILE* device = fopen("/dev/audio", "we");
  if (device) {
    if (fwrite(data, 1, size, device) != size) FILELOGDBG(OS_LOG_INFO, "fwrite sound failed...");
    fflush(device);
    fclose(device);
  }
  OsMemFree(data);
  return true;
}

// The player template with its "%s" replaced by the path.  The template is
// not used as a format: any other '%' in it stays as it is.
bool BuildCommand(char* a_szCommand, unsigned long a_u32Size, const char* a_szTemplate, const char* a_szPath) {
  const char* mark = strstr(a_szTemplate, "%s");
  if (!mark) return COsString::SStrPrintf(a_szCommand, a_u32Size, "%s", a_szTemplate) >= 0;
  // Copies the template up to the mark, then the path, then what follows the mark. In
  // "$/usr/bin/aplay$--quiet$%s" the mark stands at 24, so 24 characters come first. Only the
  // first "%s" is replaced.
  return COsString::SStrPrintf(a_szCommand, a_u32Size, "%.*s%s%s", (int)(mark - a_szTemplate), a_szTemplate,
                               a_szPath, mark + 2) >= 0;
}

// Splits at the command's first character into the program and at most
// five arguments; false when a sixth follows.
bool SplitCommand(char* a_szCommand, char** a_ppszProgram, const char* a_apszArgs[kPlayerArguments + 1]) {
  char separator = a_szCommand[0];
  char* cursor = a_szCommand + 1;
  *a_ppszProgram = cursor;
  int count = 0;
  for (char* next = strchr(cursor, separator); next; next = strchr(cursor, separator)) {
    *next = 0;
    cursor = next + 1;
    if (count == kPlayerArguments) {
      FILELOG(OS_LOG_PROGRAM, "command overflow...");
      return false;
    }
    a_apszArgs[count++] = cursor;
  }
  a_apszArgs[count] = nullptr;
  return true;
}

}  // namespace

namespace osfile {

void SoundFree(OsFileState* a_pstate) {
  if (!a_pstate->posthreadSound) return;
  FILELOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)a_pstate->posthreadSound);
  delete a_pstate->posthreadSound;
  a_pstate->posthreadSound = nullptr;
}

}  // namespace osfile

EOSSTS COsFile::Sound(const char* a_szSoundFile, int a_iTimeoutMs) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_PROGRAM, "m_posfileimpl is null...");
    return OS_STS_FAIL;
  }
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_szSoundFile) return OS_STS_BAD_ARGUMENT;
  // The twin is looked for before the file itself, so a twin is enough even when the named file
  // does not exist.
  if (PlayAuTwin(a_szSoundFile)) return OS_STS_SUCCESS;
  if (!Exists(a_szSoundFile)) return OS_STS_FILE_NOT_FOUND;

  const char* configured = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_PLAYSOUND) : nullptr;
  const char* pattern = configured ? configured : "";
  // The configured template wins. Without one the first installed player is taken, and with none
  // the command stays empty, which ends below as a success without sound.
  if (!*pattern) {
    if (Exists("/usr/bin/esdplay")) pattern = "$/usr/bin/esdplay$%s";
    else if (Exists("/usr/bin/aplay")) pattern = "$/usr/bin/aplay$--quiet$%s";
  }
  char command[kCommandSize];
  if (!BuildCommand(command, sizeof command, pattern, a_szSoundFile)) {
    FILELOG(OS_LOG_PROGRAM, "command overflow...");
    return OS_STS_FAIL;
  }
  FILELOGDBG(OS_LOG_INFO, "Sound: <%s>", command);
  if (!command[0]) return OS_STS_SUCCESS;

  char* program = nullptr;
  // Unused places stay null, so the arguments passed to Spawn end after the last one found.
  const char* args[kPlayerArguments + 1] = {};
  if (!SplitCommand(command, &program, args)) return OS_STS_FAIL;

  if (!st->posthreadSound) {
    st->posthreadSound = new (std::nothrow) COsThread;
    if (!st->posthreadSound) {
      FILELOG(OS_LOG_PROGRAM, "OsMemNew failed...");
      return OS_STS_FAIL;
    }
    FILELOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)st->posthreadSound, (int)sizeof(COsThread),
               "COsThread");
  }
  COsThread* child = st->posthreadSound;
  // A player that cannot be started is not reported as an error.
  if (child->Spawn(0, program, program, args[0], args[1], args[2], args[3], args[4], nullptr) != OS_STS_SUCCESS)
    return OS_STS_SUCCESS;
  // Holds the caller until the player ends or the time is up; 0 stands for the default of 60000
  // ms. A player still running then is stopped.
  if (child->SpawnWait(a_iTimeoutMs ? a_iTimeoutMs : kDefaultSoundTimeoutMs) == OS_STS_TIMEOUT)
    child->SpawnStop(kPlayerStopMs);
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Files in use

int CompareOsFileAndProcess(const void* a_pv1, const void* a_pv2) {
  return memcmp(a_pv1, a_pv2, sizeof(OsFileAndProcess));
}

namespace {

bool IsBlank(char a_c) { return a_c == ' ' || a_c == '\t'; }

// Where the name stands in the line as a word of its own after the first
// two characters, or null.
const char* FindName(const char* a_szLine, const char* a_szName) {
  size_t length = strlen(a_szLine);
  if (length < 3) return nullptr;
  // Starting at the third character means at[-1] is inside the line. A hit in the middle of a
  // longer path is passed over and the search resumes one character further on.
  for (const char* at = strstr(a_szLine + 2, a_szName); at; at = strstr(at + 1, a_szName))
    if (IsBlank(at[-1])) return at;
  return nullptr;
}

bool AlreadyListed(const OsFileAndProcess* a_plist, int a_iCount, unsigned long long a_u64Pid) {
  for (int i = 0; i < a_iCount; ++i)
    if (a_plist[i].u64Pid == a_u64Pid) return true;
  return false;
}

}  // namespace

// Writes at most one entry per line, for the first name that qualifies, at position a_iCount. The
// caller must have room there and raises the count itself when the result is true. The names end
// with a null or an empty one.
bool osfile::FilesInUseMatchLine(const char* a_szLine, const char** a_aszNames, OsFileAndProcess* a_plist, int a_iCount,
               bool a_blOnePerProcess) {
  char command[512] = "";
  char pid[32] = "";
  if (sscanf(a_szLine, "%511s %31s", command, pid) != 2) return false;
  char* end = nullptr;
  unsigned long long u64Pid = strtoull(pid, &end, 10);
  for (int i = 0; a_aszNames[i] && a_aszNames[i][0]; ++i) {
    const char* at = FindName(a_szLine, a_aszNames[i]);
    if (!at) continue;
    // The second word must be a number throughout and not 0, so a heading line with "PID" in that
    // place is dropped.
    if (*end || u64Pid == 0) continue;
    if (a_blOnePerProcess && AlreadyListed(a_plist, a_iCount, u64Pid)) continue;
    OsFileAndProcess& entry = a_plist[a_iCount];
    COsString::SStrCpy(entry.szCommand, sizeof entry.szCommand, command);
    COsString::SStrNcpy(entry.szMatch, sizeof entry.szMatch, at, sizeof entry.szMatch - 1);
    entry.u64Pid = u64Pid;
    return true;
  }
  return false;
}

namespace {

// lsof's whole output for the root file system, its errors included;
// false when it could not be had.
bool RunLsof(char* a_szOutput, unsigned long a_u32Size) {
  COsThread lsof;
  if (lsof.Spawn(OS_SPAWNFLAGS_PIPES, kLsof, kLsof, "/", nullptr) != OS_STS_SUCCESS) return false;
  unsigned long total = 0;
  // One byte is held back for the closing zero, so the size must be at least 1. A failed read or
  // one that brings nothing ends the loop, and what has arrived so far is used.
  while (total < a_u32Size - 1) {
    unsigned long got = 0;
    if (lsof.SpawnRead(a_szOutput + total, a_u32Size - 1 - total, &got, kLsofReadMs) != OS_STS_SUCCESS || !got)
      break;
    total += got;
  }
  a_szOutput[total] = 0;
  if (lsof.SpawnWait(kPlayerStopMs) == OS_STS_TIMEOUT) lsof.SpawnStop(kPlayerStopMs);
  if (!total) FILELOG(OS_LOG_ERROR, "fread failed...");
  return total > 0;
}

}  // namespace

// The caller receives the list and has to free it. It is allocated at full size and zeroed, so the
// first entry with process number 0 marks its end. If lsof cannot be run, the result is success
// with an empty list.
EOSSTS COsFile::FilesInUse(const char** a_aszNames, OsFileAndProcess** a_pposfileandprocess, bool a_blOnePerProcess) {
  if (!a_aszNames || !a_pposfileandprocess) {
    FILELOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_BAD_ARGUMENT;
  }
  const unsigned long listSize = OS_FILESINUSE_ENTRIES * sizeof(OsFileAndProcess);
  OsFileAndProcess* list =
      g_posmem ? (OsFileAndProcess*)g_posmem->Alloc(listSize, __FILE__, __LINE__, OS_LOG_MEM) : nullptr;
  *a_pposfileandprocess = list;
  if (!list) {
    FILELOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  memset(list, 0, listSize);
  if (!a_aszNames[0] || !a_aszNames[0][0]) return OS_STS_SUCCESS;

  char* output = (char*)OsMemAlloc(kLsofOutputSize);
  if (!output) {
    FILELOG(OS_LOG_ERROR, "OsMemQuickAlloc failed...");
    return OS_STS_SUCCESS;
  }
  int count = 0;
  if (RunLsof(output, kLsofOutputSize)) {
    char* cursor = nullptr;
    // Stopping one short of the capacity leaves the last entry zeroed as the end mark.
    for (char* line = strtok_r(output, "\r\n", &cursor); line && count < (int)OS_FILESINUSE_ENTRIES - 1;
         line = strtok_r(nullptr, "\r\n", &cursor))
      if (osfile::FilesInUseMatchLine(line, a_aszNames, list, count, a_blOnePerProcess)) ++count;
  }
  OsMemFree(output);
  // Sorts only the filled entries; the zeroed ones would otherwise move to the front.
  if (count >= 2) qsort(list, (size_t)count, sizeof(OsFileAndProcess), CompareOsFileAndProcess);
  return OS_STS_SUCCESS;
}

EOSSTS COsFile::PressKey(int, bool, bool, bool) {
  FILELOG(OS_LOG_PROGRAM, "PressKey() not implemented for Linux or Mac...");
  return OS_STS_FAIL;
}

EOSSTS COsFile::Print(const char*, const void*, unsigned long) { return OS_STS_SUCCESS; }
