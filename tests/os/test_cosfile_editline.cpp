// The console prompt: the prompt function's widths, the plain fallback,
// and a real terminal session on a pseudo-terminal with libedit present and
// with libedit made unloadable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_cosfile.h"
#include "tests/os/test_cosfile_support.h"
#include "tests/support/support.h"

namespace {

using testsupport::CountOf;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

const char* const kChildVariable = "DRV_EDITLINE_CONSOLE";

// Runs one EditLineRead on an empty standard input, with standard output
// going to a file; returns what was printed.
std::string PlainRead(COsFile* a_pfile, const char* a_szColor, const char* a_szPrompt, const std::string& a_out) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  close(fds[1]);
  fflush(stdout);
  int savedIn = dup(0), savedOut = dup(1);
  int out = open(a_out.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  dup2(fds[0], 0);
  dup2(out, 1);
  clearerr(stdin);
  char buffer[64];
  const char* line = a_pfile->EditLineRead(a_szColor, a_szPrompt, buffer, sizeof buffer);
  fflush(stdout);
  dup2(savedIn, 0);
  dup2(savedOut, 1);
  clearerr(stdin);
  close(savedIn);
  close(savedOut);
  close(out);
  close(fds[0]);
  EXPECT_EQ(line, nullptr);
  EXPECT_EQ(buffer[0], 0);
  return ReadFileText(a_out);
}

class EditLineTest : public cosfiletest::FileTest {};

TEST_F(EditLineTest, PromptWidthsAndThePlainPrompt) {
  COsFile file;
  const struct {
    const char* color;
    const char* prompt;
    std::string printed;
    std::string invisible;
  } cases[] = {
      {"", "abcd", "abcd", "\033[0m"},                   // width 4: too narrow
      {"", "abcde", "abcde", "\033[00m"},                // width 5
      {"\033[32m", "drv>", "\033[32mdrv>\033[0m ", "\033[00m"},  // 4 + the blank
      {"\033[1m", "0123456789abcde", "\033[1m0123456789abcde\033[0m ", "\033[0000000000000m"},  // 16
      {"\033[1m", "0123456789abcdef", "\033[1m0123456789abcdef\033[0m ", "\033[0m"},            // 17
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainRead(&file, c.color, c.prompt, Path("out.txt")), c.printed) << c.prompt;
    // The prompt was printed once; libedit's later calls print nothing.
    std::string invisible = EditLinePrompt(nullptr);
    EXPECT_EQ(invisible, c.invisible) << c.prompt;
  }
  file.EditLineDisplay("");
  file.EditLineCleanup();
}

// The console host that the terminal tests drive: this program started again
// with the variable set runs only this case.
TEST(EditLineConsoleChild, Run) {
  const char* mode = getenv(kChildVariable);
  if (!mode) GTEST_SKIP() << "the console of EditLineTerminal, started by it";
  COsFile file;
  file.EditLineInit();
  char buffer[256];
  for (;;) {
    const char* line = file.EditLineRead("\033[32m", "drv>", buffer, sizeof buffer);
    if (!line) break;
    std::string text = buffer;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text == "quit") break;
    file.EditLineDisplay(("got<" + text + ">\n").c_str());
  }
  file.EditLineDisplay("console ends\n");
}

// The console run on a pseudo-terminal that the test opens itself: the
// console's standard streams are the terminal's slave side and the test
// types and reads on the master side.  Every step waits for what the
// console shows, with a generous bound, never for a fixed time.
class ConsoleOnTerminal {
 public:
  ~ConsoleOnTerminal() { Stop(); }

  // Starts this test program again, running only the console case, with
  // the extra environment entries given.
  bool Start(const std::vector<std::string>& a_env) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return false;
    const char* slave = ptsname(m_master);
    if (!slave) return false;
    m_slavePath = slave;
    struct winsize size = {};
    size.ws_row = 40;
    size.ws_col = 120;
    if (ioctl(m_master, TIOCSWINSZ, &size) != 0) return false;
    char self[512] = "";
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = 0;
    // Everything the child needs is made before the fork: between the fork
    // and the exec it only makes calls that are safe there.
    std::vector<std::string> args = {self, "--gtest_filter=EditLineConsoleChild.Run"};
    // The terminal library keeps what it set up until the process ends, and
    // its blocks show as lost once it is unloaded: the console's exit status
    // tells only of the console itself.
    std::vector<std::string> env = {std::string(kChildVariable) + "=1", "TERM=xterm", "ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e)
      if (strncmp(*e, "TERM=", 5) && strncmp(*e, "LD_LIBRARY_PATH=", 16) && strncmp(*e, "ASAN_OPTIONS=", 13))
        env.push_back(*e);
    env.insert(env.end(), a_env.begin(), a_env.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
      // A new session whose controlling terminal is the slave side.
      setsid();
      int fd = open(m_slavePath.c_str(), O_RDWR);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    return true;
  }

  // Waits until the screen has shown a_word a_count times.
  bool WaitFor(const std::string& a_word, size_t a_count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (CountOf(m_screen, a_word) < a_count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p = {m_master, POLLIN, 0};
      int ready = poll(&p, 1, (int)left.count());
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char buffer[4096];
      ssize_t got = read(m_master, buffer, sizeof buffer);
      // EIO: every slave descriptor is closed, the console has gone.
      if (got <= 0) return CountOf(m_screen, a_word) >= a_count;
      m_screen.append(buffer, (size_t)got);
    }
    return true;
  }

  // Types a line: waits first for the prompt of that line, so that no key
  // reaches the console while it is not reading.
  bool TypeLine(size_t a_line, const std::string& a_keys) {
    if (!WaitFor("drv>", a_line)) return false;
    const std::string keys = a_keys + "\r";
    return write(m_master, keys.data(), keys.size()) == (ssize_t)keys.size();
  }

  // Waits for the console to end by itself; returns its exit status.
  int WaitForExit() {
    for (int i = 0; i < 12000; ++i) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      // Draining the terminal lets a console that still writes go on.
      pollfd p = {m_master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buffer[4096];
        ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got > 0) m_screen.append(buffer, (size_t)got);
      }
    }
    return -1;
  }

  const std::string& Screen() const { return m_screen; }

 private:
  void Stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      for (int i = 0; i < 500 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) usleep(10000);
      if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
      }
      m_pid = -1;
    }
    if (m_master >= 0) close(m_master);
    m_master = -1;
  }

  int m_master = -1;
  pid_t m_pid = -1;
  std::string m_slavePath;
  std::string m_screen;
};

const char kUp[] = "\033[A", kLeft[] = "\033[D";

class EditLineTerminal : public cosfiletest::FileTest {};

TEST_F(EditLineTerminal, LibeditEditsLinesAndKeepsAHistory) {
  ConsoleOnTerminal console;
  ASSERT_TRUE(console.Start({}));
  ASSERT_TRUE(console.TypeLine(1, "hello")) << console.Screen();
  ASSERT_TRUE(console.WaitFor("got<hello>")) << console.Screen();
  // Cursor movement inside the line.
  ASSERT_TRUE(console.TypeLine(2, std::string("wrld") + kLeft + kLeft + kLeft + "o")) << console.Screen();
  ASSERT_TRUE(console.WaitFor("got<world>")) << console.Screen();
  // An empty line enters nothing into the history: Up still finds "world".
  ASSERT_TRUE(console.TypeLine(3, "")) << console.Screen();
  ASSERT_TRUE(console.WaitFor("got<>")) << console.Screen();
  ASSERT_TRUE(console.TypeLine(4, kUp)) << console.Screen();
  ASSERT_TRUE(console.WaitFor("got<world>", 2)) << console.Screen();
  ASSERT_TRUE(console.TypeLine(5, "quit")) << console.Screen();
  EXPECT_TRUE(console.WaitFor("console ends")) << console.Screen();
  EXPECT_EQ(console.WaitForExit(), 0) << console.Screen();
}

TEST_F(EditLineTerminal, WithoutLibeditThePlainPromptServes) {
  // A "libedit.so" that cannot be loaded stands first on the search path.
  std::string fake = Path("fakelib");
  mkdir(fake.c_str(), 0755);
  WriteFileText(fake + "/libedit.so", "not a library");
  ConsoleOnTerminal console;
  ASSERT_TRUE(console.Start({"LD_LIBRARY_PATH=" + fake}));
  ASSERT_TRUE(console.TypeLine(1, "hello")) << console.Screen();
  ASSERT_TRUE(console.WaitFor("got<hello>")) << console.Screen();
  // No history here: Up reaches the console as its raw escape sequence.
  ASSERT_TRUE(console.TypeLine(2, kUp)) << console.Screen();
  ASSERT_TRUE(console.WaitFor(std::string("got<") + kUp + ">")) << console.Screen();
  ASSERT_TRUE(console.TypeLine(3, "after")) << console.Screen();
  ASSERT_TRUE(console.WaitFor("got<after>")) << console.Screen();
  EXPECT_EQ(CountOf(console.Screen(), "got<hello>"), 1u) << console.Screen();
  ASSERT_TRUE(console.TypeLine(4, "quit")) << console.Screen();
  EXPECT_TRUE(console.WaitFor("console ends")) << console.Screen();
  EXPECT_EQ(console.WaitForExit(), 0) << console.Screen();
}

}  // namespace
