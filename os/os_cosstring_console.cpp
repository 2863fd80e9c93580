// Console input: reading a line and telling whether input is waiting.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosstring_table.h"

namespace {

// The byte that SStrIsPendingStdin looked at and put back; -1 when none.
// Standard input is read with read(2) one byte at a time, so nothing beyond
// this byte is held back from the next reader.
std::atomic<int> s_iPushedBack{-1};

// 1 a byte, 0 end of input, -1 a read error.
int ReadStdinByte(char* a_pc) {
  int pushed = s_iPushedBack.exchange(-1);
  if (pushed >= 0) {
    *a_pc = (char)pushed;
    return 1;
  }
  for (;;) {
    ssize_t n = read(STDIN_FILENO, a_pc, 1);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? 1 : (n == 0 ? 0 : -1);
  }
}

}  // namespace

char* COsString::SStrGet(char* a_szBuf, unsigned long a_u32Size) {
  if (!a_szBuf || !a_u32Size) {
    STRLOG(OS_LOG_PROGRAM, "SStrGet failed...%p %u", (void*)a_szBuf, (unsigned)a_u32Size);
    return nullptr;
  }
  if (a_u32Size == 1) return a_szBuf;
  a_szBuf[0] = 0;
  for (unsigned long used = 0; used < a_u32Size - 1;) {
    char c;
    if (ReadStdinByte(&c) <= 0) return nullptr;
    if (c == '\n' || c == '\r') {
      a_szBuf[used] = 0;
      return a_szBuf;
    }
    a_szBuf[used++] = c;
    a_szBuf[used] = 0;
  }
  return a_szBuf;
}

// Does not wait: true when input is waiting now and, with a set of characters,
// when the next waiting character is one of them (it stays unread).
bool COsString::SStrIsPendingStdin(const char* a_szChars, bool) {
  if (s_iPushedBack.load() < 0) {
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    int ready;
    do ready = poll(&pfd, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0 || !(pfd.revents & POLLIN)) return false;
  }
  if (!a_szChars || !*a_szChars) return true;
  char c;
  if (ReadStdinByte(&c) <= 0) return false;
  s_iPushedBack.store((unsigned char)c);
  return c != 0 && strchr(a_szChars, c) != nullptr;
}
