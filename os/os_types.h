// Shared types of the platform-services layer: status codes, log flags,
// the export marker and the process-wide object pointers.
#ifndef OS_TYPES_H
#define OS_TYPES_H

#include <cstddef>
#include <cstdint>

// Marks what the library must export: the C entry points and the XML
// handlers found by their mangled names at run time.  Everything else stays
// hidden (the build sets -fvisibility=hidden).
#define OS_EXPORT __attribute__((visibility("default")))
#define OS_EXTERN_C extern "C" OS_EXPORT

// Status of every platform operation; 0 is success.
enum EOSSTS : int {
  OS_STS_SUCCESS = 0,
  OS_STS_FAIL = 1,
  OS_STS_BUFFER_TOO_SMALL = 2,
  OS_STS_BAD_ARGUMENT = 3,
  OS_STS_BUSY = 4,
  OS_STS_TIMEOUT = 5,
  OS_STS_NO_SUCH_ITEM = 6,          // no such node, attribute or item
  OS_STS_CONNECTION = 7,            // socket wait cancelled or connection failure
  OS_STS_CANCELLED = 8,             // progress callback, halt command, cancelled read
  OS_STS_LOCK_HELD = 9,             // this mapping holds its lock
  OS_STS_LOCK_NOT_HELD = 10,        // it does not
  OS_STS_DIED = 13,                 // peer or watched process died, child output ended
  OS_STS_NOT_FOUND = 14,
  OS_STS_PARSE = 18,                // a task that cannot be parsed
  OS_STS_FILE_NOT_FOUND = 257,
  OS_STS_ACCESS_DENIED = 258,
  OS_STS_IO_ERROR = 259,            // also a file or folder that cannot be created
  OS_STS_FILE_IN_USE = 260,
  OS_STS_ALREADY_EXISTS = 261,
  OS_STS_NOT_ATTEMPTED = 262,
};

// The platform layer's boolean argument: 0 false, anything else true.
typedef int EOSBOOL;

// Kind bits of a log message, and the memory kinds of allocation records.
enum EOSLOGFLAG : unsigned int {
  OS_LOG_NONE = 0,
  OS_LOG_ERROR = 0x1,
  OS_LOG_TRACE = 0x2,
  OS_LOG_INFO = 0x4,
  OS_LOG_DEVICE = 0x8,
  OS_LOG_FLUSH = 0x10,
  OS_LOG_LOOKUP = 0x20,
  OS_LOG_PROGRAM = 0x40,            // programming error
  OS_LOG_TASK = 0x80,               // task traffic and banners
  OS_LOG_MEM = 0x100,               // ordinary tracked memory
  OS_LOG_MEM_SHARED = 0x1100,       // shared mappings
  OS_LOG_MEM_NOTOWNER = 0x8000,     // added for memory the tracker does not own
};

// Kind of process, as the services description names it.
enum EOSCFGENTITY : int {
  OS_CFG_ENTITY_NONE = 0,
  OS_CFG_ENTITY_APPLICATION = 1,
  OS_CFG_ENTITY_DRIVER = 2,
  OS_CFG_ENTITY_UTILITY = 3,
  OS_CFG_ENTITY_APPUTILITY = 4,
  OS_CFG_ENTITY_DLL = 5,
};

// Fixed buffer sizes used across the system.
enum : unsigned long {
  OS_PATH_SIZE = 512,
  OS_NAME_SIZE = 64,
  OS_VALUE_SIZE = 4096,
};

class COsString;
class COsLog;
class COsMem;
class COsCfg;
class COsLocale;

// The process-wide objects: null while the services are stopped; every user
// tests the pointer first.
extern COsString* g_posstring;
extern COsLog* g_poslog;
extern COsMem* g_posmem;
extern COsCfg* g_poscfg;
extern COsLocale* g_poslocale;

#endif
