/*
 * Reads a child's lines until one fits the caller's buffer, taking OS_STS_FAIL as a sign that the
 * line may be too long.
 */
#include "os/os_cosspawnline.h"

#include <new>

#include "os/os_coslog.h"
#include "os/os_costhread.h"

namespace {

// The child's own line buffer: a longer line is taken whole into this much.
const unsigned long kLongLineSize = 65536;

}  // namespace

EOSSTS OsSpawnReadWholeLine(COsThread* a_posthreadChild, char* a_szLine, unsigned long a_u32Size, int a_iMilliseconds,
                            const char* a_szWho) {
  for (;;) {
    unsigned long read = 0;
    a_szLine[0] = 0;
    EOSSTS sts = a_posthreadChild->SpawnReadLine(a_szLine, a_u32Size, &read, a_iMilliseconds);
    if (sts != OS_STS_FAIL) return sts;
    char* scratch = new (std::nothrow) char[kLongLineSize];
    // Each read gets the full a_iMilliseconds again, so skipping lines can make the call last
    // longer than that. A failed allocation ends the loop as OS_STS_FAIL.
    sts = scratch ? a_posthreadChild->SpawnReadLine(scratch, kLongLineSize, &read, a_iMilliseconds) : OS_STS_FAIL;
    delete[] scratch;
    if (sts != OS_STS_SUCCESS) return sts;
    OSLOG(OS_LOG_ERROR, "usbpnp>>> %s: line too long, skipped...%lu", a_szWho, read);
  }
}
