// One whole line of a child's output: a line longer than the reader's
// buffer is taken into a large scratch buffer and dropped, so that a
// runaway line never stalls the reader.
#ifndef OS_COSSPAWNLINE_H
#define OS_COSSPAWNLINE_H

#include "os/os_types.h"

class COsThread;

// The status of COsThread::SpawnReadLine for the next line that fits;
// over-long lines are logged with a_szWho and skipped.
EOSSTS OsSpawnReadWholeLine(COsThread* a_posthreadChild, char* a_szLine, unsigned long a_u32Size, int a_iMilliseconds,
                            const char* a_szWho);

#endif
