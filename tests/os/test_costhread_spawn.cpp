// Child processes: start, read their output by lines or raw, cancel a read,
// wait, stop and kill them, and what they inherit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "os/os_cosmem.h"
#include "os/os_costhread.h"
#include "tests/support/support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts to whole milliseconds, so the lower bounds in the tests sit about 10 ms under the time-out
// they check.
long long MsSince(Clock::time_point a_start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - a_start).count();
}

// The line reader takes its buffer from the tracked allocator.
class SpawnTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: the child object goes first, while the allocator and
  // the temporary folder still exist.
  COsMem m_mem{OS_MEM_METHOD_MALLOC, 1};
  testsupport::TempDir m_temp;
  COsThread m_child;

  // "sh" is the child's argv[0], and the nullptr ends the variable argument list. The flag
  // connects the child's output to the pipe that the read calls use.
  EOSSTS Shell(const char* a_szScript) {
    return m_child.Spawn(OS_SPAWNFLAGS_PIPES, "/bin/sh", "sh", "-c", a_szScript, nullptr);
  }
  // Returns an empty string for any failure, so callers tell time-out, end and cancel apart by the
  // status. The count starts at 99 so that a success which leaves it unset gives a text padded
  // with zero bytes, which matches no expected line.
  std::string Line(EOSSTS* a_psts, int a_iTimeout = 5000, unsigned long a_size = 256) {
    std::string buf(a_size, '\0');
    unsigned long got = 99;
    *a_psts = m_child.SpawnReadLine(&buf[0], a_size, &got, a_iTimeout);
    return *a_psts == OS_STS_SUCCESS ? buf.substr(0, got) : std::string();
  }
  // The mode is set by chmod after writing, so the umask cannot alter the bits a test relies on.
  std::string Script(const std::string& a_name, const std::string& a_text, mode_t a_mode) {
    std::string path = m_temp / a_name;
    testsupport::WriteFileText(path, a_text);
    chmod(path.c_str(), a_mode);
    return path;
  }
};

}  // namespace

TEST_F(SpawnTest, LinesAreReadUpToTheEndOfTheChildsOutput) {
  // The 0.2 s pause splits "three" over two writes, while "ee" and "four" leave in one. "four" can
  // therefore already be buffered when "three" is returned.
  ASSERT_EQ(OS_STS_SUCCESS, Shell("echo one; echo two >&2; printf 'thr'; sleep 0.2; printf 'ee\\nfour\\n'; exit 3"));
  EOSSTS sts;
  EXPECT_EQ("one\n", Line(&sts));
  EXPECT_EQ("two\n", Line(&sts)) << "standard error comes through the same pipe";
  EXPECT_EQ("three\n", Line(&sts)) << "pieces are assembled into one line";
  auto start = Clock::now();
  EXPECT_EQ("four\n", Line(&sts, 60000)) << "a pending line comes without a wait";
  EXPECT_LT(MsSince(start), 30000);
  // The child's end of the pipe is closed in the parent, so the reader
  // sees the end of the output as soon as the child is gone.
  start = Clock::now();
  EXPECT_EQ("", Line(&sts, 60000));
  EXPECT_EQ(OS_STS_DIED, sts);
  EXPECT_LT(MsSince(start), 30000);
  // The end of the output only ends the reads; the exit code is checked after a successful wait.
  // From then on the process id reads 0, but the code stays available.
  EXPECT_EQ(OS_STS_SUCCESS, m_child.SpawnWait(5000));
  EXPECT_EQ(3, m_child.SpawnExitCode());
  EXPECT_EQ(0u, m_child.SpawnProcessId());
  EXPECT_FALSE(m_child.SpawnIsRunning());
}

TEST_F(SpawnTest, ALineLongerThanTheBufferStaysPending) {
  ASSERT_EQ(OS_STS_SUCCESS, Shell("echo hello world"));
  EOSSTS sts;
  // "hello world" and its newline are 12 bytes, so 13 is the smallest buffer that works. The
  // refused call must not consume the line, or the second read would find nothing.
  EXPECT_EQ("", Line(&sts, 5000, 12));
  EXPECT_EQ(OS_STS_FAIL, sts) << "12 bytes and the line's 12 leave no room for the terminator";
  EXPECT_EQ("hello world\n", Line(&sts, 5000, 13));
  EXPECT_EQ(OS_STS_SUCCESS, sts);
}

TEST_F(SpawnTest, ReadTimesOutAndACancelEndsEveryLaterRead) {
  // exec puts sleep in the shell's place, so the stop at the end signals sleep itself and no
  // grandchild is left holding the pipe.
  ASSERT_EQ(OS_STS_SUCCESS, Shell("exec sleep 30"));
  EOSSTS sts;
  auto start = Clock::now();
  Line(&sts, 150);
  EXPECT_EQ(OS_STS_TIMEOUT, sts);
  EXPECT_GE(MsSince(start), 140);

  // The 200 ms delay lets the main thread block in its read first. Nothing between here and the
  // join may return early, because destroying a joinable thread terminates the program.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_child.SpawnReadCancel();
  });
  start = Clock::now();
  Line(&sts, -1);
  canceller.join();
  EXPECT_EQ(OS_STS_CANCELLED, sts);
  Line(&sts, -1);
  EXPECT_EQ(OS_STS_CANCELLED, sts) << "a cancel stays in effect";
  char raw[16];
  // Starts non-zero, so the 0 checked below must have been written by the cancelled read.
  unsigned long got = 5;
  EXPECT_EQ(OS_STS_CANCELLED, m_child.SpawnRead(raw, sizeof raw, &got, 1000));
  EXPECT_EQ(0u, got);
  m_child.SpawnStop(1000);
}

// A pipe may deliver "abc" in pieces, so the bytes are collected until a read fails. Raw reads
// report the end of the output as OS_STS_CANCELLED, where the line reader reports OS_STS_DIED.
TEST_F(SpawnTest, RawReadGivesBytesThenEightAtTheEnd) {
  ASSERT_EQ(OS_STS_SUCCESS, Shell("printf abc"));
  char raw[16] = {};
  unsigned long got = 0;
  std::string all;
  EOSSTS sts;
  while ((sts = m_child.SpawnRead(raw, sizeof raw, &got, 5000)) == OS_STS_SUCCESS) all.append(raw, got);
  EXPECT_EQ("abc", all);
  EXPECT_EQ(OS_STS_CANCELLED, sts);
}

TEST_F(SpawnTest, WithoutPipesThereIsNothingToRead) {
  ASSERT_EQ(OS_STS_SUCCESS, m_child.Spawn(0, "/bin/sh", "sh", "-c", "exit 0", nullptr));
  char buf[8];
  EXPECT_EQ(OS_STS_FAIL, m_child.SpawnRead(buf, sizeof buf, nullptr, 0));
  EXPECT_EQ(OS_STS_FAIL, m_child.SpawnReadLine(buf, sizeof buf, nullptr, 0));
}

TEST_F(SpawnTest, ExitCodesAndWaits) {
  // 0 and 255 are the limits of an exit status; the script with the sleep makes the wait really
  // block.
  struct Case {
    const char* script;
    int code;
  } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"sleep 0.3; exit 4", 4}};
  for (const Case& c : cases) {
    COsThread child;
    ASSERT_EQ(OS_STS_SUCCESS, child.Spawn(0, "/bin/sh", "sh", "-c", c.script, nullptr)) << c.script;
    EXPECT_EQ(OS_STS_SUCCESS, child.SpawnWait(5000)) << c.script;
    EXPECT_EQ(c.code, child.SpawnExitCode()) << c.script;
    EXPECT_EQ(OS_STS_SUCCESS, child.SpawnWait(0)) << "no child any more";
  }
  COsThread running;
  ASSERT_EQ(OS_STS_SUCCESS, running.Spawn(0, "/bin/sleep", "sleep", "30", nullptr));
  EXPECT_NE(0u, running.SpawnProcessId());
  // The refused start must leave the first child alone, which the later time-outs and the running
  // check confirm.
  EXPECT_EQ(OS_STS_FAIL, running.Spawn(0, "/bin/sleep", "sleep", "1", nullptr)) << "one child per object";
  auto start = Clock::now();
  EXPECT_EQ(OS_STS_TIMEOUT, running.SpawnWait(0));
  EXPECT_LT(MsSince(start), 30000) << "no wait at all, not one without limit";
  EXPECT_EQ(OS_STS_TIMEOUT, running.SpawnWait(250));
  EXPECT_GE(MsSince(start), 240);
  EXPECT_TRUE(running.SpawnIsRunning());
  running.SpawnStop(1000);
  EXPECT_FALSE(running.SpawnIsRunning());
}

TEST_F(SpawnTest, StopAsksFirstAndKillsAChildThatWillNotEnd) {
  // A child that ends on SIGTERM is stopped without waiting out the time-out.
  ASSERT_EQ(OS_STS_SUCCESS, m_child.Spawn(0, "/bin/sleep", "sleep", "30", nullptr));
  auto start = Clock::now();
  m_child.SpawnStop(60000);
  EXPECT_LT(MsSince(start), 30000);
  EXPECT_FALSE(m_child.SpawnIsRunning());
  EXPECT_EQ(0u, m_child.SpawnProcessId());

  // One that ignores SIGTERM is killed once the time-out has passed.
  COsThread stubborn;
  ASSERT_EQ(OS_STS_SUCCESS, stubborn.Spawn(OS_SPAWNFLAGS_PIPES, "/bin/sh", "sh", "-c",
                                           "trap '' TERM; echo ready; while :; do sleep 0.05; done", nullptr));
  // "ready" is printed after the trap is set. Stopping before reading it could hit the shell while
  // SIGTERM still ends it, and the 590 ms lower bound would fail.
  char line[32];
  ASSERT_EQ(OS_STS_SUCCESS, stubborn.SpawnReadLine(line, sizeof line, nullptr, 5000));
  start = Clock::now();
  stubborn.SpawnStop(600);
  long long took = MsSince(start);
  EXPECT_GE(took, 590);
  EXPECT_FALSE(stubborn.SpawnIsRunning());

  // A time-out of 0 sends both signals without waiting.
  COsThread quick;
  ASSERT_EQ(OS_STS_SUCCESS, quick.Spawn(0, "/bin/sh", "sh", "-c", "trap '' TERM; while :; do sleep 0.05; done",
                                        nullptr));
  start = Clock::now();
  // The call does not wait for the child to go, so the loop below polls for up to 60 s before the
  // final check.
  quick.SpawnStop(0);
  EXPECT_LT(MsSince(start), 30000) << "no wait at all, not one without limit";
  while (quick.SpawnIsRunning() && MsSince(start) < 60000) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(quick.SpawnIsRunning());
}

TEST_F(SpawnTest, ChildGetsOnlyItsStandardDescriptors) {
  int leaky = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  // A number below 3 would be one of the child's own standard descriptors and prove nothing.
  ASSERT_GE(leaky, 3);
  // $$ is the shell's process id, so ls lists the shell's descriptors and not its own, which would
  // include the folder it is reading.
  std::string script = "ls /proc/$$/fd; test -e /proc/$$/fd/" + std::to_string(leaky) + " && echo leaked";
  ASSERT_EQ(OS_STS_SUCCESS, Shell(script.c_str()));
  std::string out;
  EOSSTS sts;
  // A blank output line would still hold its newline, so an empty string means a failed read. The
  // descriptor is closed only afterwards, so it is open throughout the start.
  for (std::string l; !(l = Line(&sts)).empty();) out += l;
  close(leaky);
  EXPECT_EQ(OS_STS_DIED, sts);
  EXPECT_EQ("0\n1\n2\n", out) << "the shell holds 0, 1 and 2 and nothing else";
}

TEST_F(SpawnTest, ProgramMustBeAnExecutableFile) {
  // 0644 is 0x1A4: masked with 0x555 it leaves 0x104, yet with the execute bits 0111 it leaves 0.
  // 0700 leaves 0100 and may run.
  std::string readable = Script("readable.sh", "#!/bin/sh\nexit 0\n", 0644);
  std::string runnable = Script("runnable.sh", "#!/bin/sh\nexit 5\n", 0700);
  struct Case {
    const char* program;
    const char* arg0;
    EOSSTS expected;
  } cases[] = {
      {nullptr, "x", OS_STS_FAIL},
      {"/bin/true", nullptr, OS_STS_FAIL},
      {"/no/such/program", "x", OS_STS_FAIL},
      {readable.c_str(), "x", OS_STS_FAIL},  // 0644 has bits of 0x555 but no execute bit
      {m_temp.path().c_str(), "x", OS_STS_FAIL},
      {runnable.c_str(), "x", OS_STS_SUCCESS},
  };
  for (const Case& c : cases) {
    COsThread child;
    // The conditional keeps a null pointer from being streamed as a C string. Exit code 5 below
    // shows that the script itself ran.
    EXPECT_EQ(c.expected, child.Spawn(0, c.program, c.arg0, nullptr)) << (c.program ? c.program : "(null)");
    if (c.expected == OS_STS_SUCCESS) {
      EXPECT_EQ(OS_STS_SUCCESS, child.SpawnWait(5000));
      EXPECT_EQ(5, child.SpawnExitCode());
    }
  }
}

TEST_F(SpawnTest, ArgumentsAndTheProgramsFolderAsLibraryPath) {
  // "$#" counts two arguments, "a b" and the empty one; "never" stays behind, so $3 is unset. For
  // a "#!" script the kernel replaces argv[0], so "unused" does not show up either.
  std::string program =
      Script("args.sh", "#!/bin/sh\necho \"$#:$1:$2:$3\"\necho \"lib=$LD_LIBRARY_PATH\"\n", 0755);
  testsupport::ScopedEnv keep("LD_LIBRARY_PATH", "/before");
  ASSERT_EQ(OS_STS_SUCCESS, m_child.Spawn(OS_SPAWNFLAGS_PIPES | OS_SPAWNFLAGS_ALTSEARCH, program.c_str(), "unused",
                                          "a b", "", "never", nullptr));
  EXPECT_STREQ("/before", getenv("LD_LIBRARY_PATH")) << "restored after the start";
  EOSSTS sts;
  EXPECT_EQ("2:a b::\n", Line(&sts)) << "an empty text ends the list and is passed";
  // The child sees the program's folder alone, without "/before" appended.
  EXPECT_EQ("lib=" + m_temp.path() + "\n", Line(&sts));
}
