// The console prompt: the prompt function's widths, the plain fallback,
// and a real terminal session under tmux with libedit present and with
// libedit made unloadable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "os/os_cosfile.h"
#include "tests/os/test_cosfile_support.h"
#include "tests/support/support.h"

namespace {

using testsupport::CountOf;
using testsupport::ReadFileText;
using testsupport::RunProgram;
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

// The console host that the tmux tests drive: this program started again
// with the variable set runs only this case.
TEST(EditLineConsoleChild, Run) {
  const char* mode = getenv(kChildVariable);
  if (!mode) GTEST_SKIP() << "the console of EditLineTmux, started by it";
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

class EditLineTmux : public cosfiletest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
    m_socket = Path("tmux.sock");
  }
  void TearDown() override {
    if (!m_socket.empty()) Tmux({"kill-server"});
    FileTest::TearDown();
  }
  int Tmux(std::vector<std::string> a_args, std::string* a_pOutput = nullptr) {
    a_args.insert(a_args.begin(), {"/usr/bin/tmux", "-S", m_socket});
    std::string ignored;
    return RunProgram(a_args, a_pOutput ? a_pOutput : &ignored);
  }
  // Starts the console in a detached session; a_env is set for it.
  void StartConsole(const std::string& a_env) {
    char self[512] = "";
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string script = Path("console.sh");
    WriteFileText(script, "#!/bin/sh\nexport " + std::string(kChildVariable) + "=1 " + a_env + "\nexec '" + self +
                              "' --gtest_filter=EditLineConsoleChild.Run\n");
    ASSERT_EQ(Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "120", "-y", "40", "sh " + script}), 0);
  }
  std::string Screen() {
    std::string out;
    Tmux({"capture-pane", "-p", "-S", "-100"}, &out);
    return out;
  }
  // Waits until the screen shows the word a_count times (a loaded machine
  // may take seconds to start a sanitized console).
  bool WaitFor(const std::string& a_word, int a_count = 1) {
    for (int i = 0; i < 1500; ++i) {
      if (CountOf(Screen(), a_word) >= (size_t)a_count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void Keys(const std::vector<std::string>& a_keys) {
    std::vector<std::string> args = {"send-keys"};
    args.insert(args.end(), a_keys.begin(), a_keys.end());
    Tmux(args);
  }
  std::string m_socket;
};

TEST_F(EditLineTmux, LibeditEditsLinesAndKeepsAHistory) {
  StartConsole("");
  ASSERT_TRUE(WaitFor("drv>")) << Screen();
  Keys({"hello", "Enter"});
  ASSERT_TRUE(WaitFor("got<hello>")) << Screen();
  // Cursor movement inside the line.
  Keys({"wrld", "Left", "Left", "Left", "o", "Enter"});
  ASSERT_TRUE(WaitFor("got<world>")) << Screen();
  // An empty line enters nothing into the history: Up still finds "world".
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("got<>")) << Screen();
  Keys({"Up", "Enter"});
  ASSERT_TRUE(WaitFor("got<world>", 2)) << Screen();
  Keys({"quit", "Enter"});
  EXPECT_TRUE(WaitFor("console ends")) << Screen();
}

TEST_F(EditLineTmux, WithoutLibeditThePlainPromptServes) {
  // A "libedit.so" that cannot be loaded stands first on the search path.
  std::string fake = Path("fakelib");
  mkdir(fake.c_str(), 0755);
  WriteFileText(fake + "/libedit.so", "not a library");
  StartConsole("LD_LIBRARY_PATH='" + fake + "'");
  ASSERT_TRUE(WaitFor("drv>")) << Screen();
  Keys({"hello", "Enter"});
  ASSERT_TRUE(WaitFor("got<hello>")) << Screen();
  // No history here: Up sends its raw escape sequence as text.
  Keys({"Up", "Enter"});
  Keys({"after", "Enter"});
  ASSERT_TRUE(WaitFor("got<after>")) << Screen();
  EXPECT_EQ(CountOf(Screen(), "got<hello>"), 1u) << Screen();
  Keys({"quit", "Enter"});
  EXPECT_TRUE(WaitFor("console ends")) << Screen();
}

}  // namespace
