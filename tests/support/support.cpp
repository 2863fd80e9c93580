/*
 * Gives tests scratch folders, child programs, checks on files and logs, and bounded waits.
 * RunProgram blocks and gathers standard output through a pipe, while ChildProcess leaves its
 * program running and WaitForOutput polls the output file through ReadFileText. TempDir, ScopedEnv
 * and ChildProcess undo their work in their destructors. The bounded waits add up their own sleeps
 * rather than read a clock, so slow steps between sleeps stretch them past the stated figure.
 */
#include "tests/support/support.h"

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

// A test process whose layout is not rooted in a temporary folder would
// write under the system's /var.  Every test program starts with the
// relocation pointing at a folder that does not exist, so such a layout
// fails to start at once (and says which root it could not use) instead of
// writing there quietly; a fixture that roots its layout overrides it.
const bool s_blLayoutGuard = [] {
  // The final 0 keeps a value that is already in the environment, so a root set by the caller
  // wins.
  setenv("VSQ_SHGETFOLDERPATH", "/nonexistent/tests-must-root-the-layout-in-a-temporary-folder", 0);
  return true;
}();

}  // namespace

namespace testsupport {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/drvtest.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a null.
  // If it fails, m_path stays empty and Remove has nothing to do.
  buf.push_back(0);
  if (mkdtemp(buf.data())) m_path = buf.data();
}

static int RemoveEntry(const char* a_path, const struct stat*, int, struct FTW*) {
  return remove(a_path);
}

TempDir::~TempDir() { Remove(); }

void TempDir::Remove() {
  // FTW_DEPTH visits contents before their folder, since remove fails on a folder that still has
  // entries. FTW_PHYS hands over a link itself, not its target.
  if (!m_path.empty()) nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  // An empty path makes a second call, such as the destructor's after an explicit Remove, do
  // nothing.
  m_path.clear();
}

int RunProgram(const std::vector<std::string>& a_args, std::string* a_pOutput,
               const std::vector<std::string>& a_env) {
  int pipefd[2];
  // Both ends close on exec; the child keeps only the copy that dup2 puts on descriptor 1, which
  // does not carry the flag.
  if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  std::vector<char*> argv;
  for (const auto& a : a_args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  for (const auto& e : a_env) envStore.push_back(e);
  // Pointers are taken only once envStore is complete, because a growing vector moves its strings.
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, the read loop would never see end of file.
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    return -1;
  }
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, n);
  close(pipefd[0]);
  int status = 0;
  // Reaped only after the pipe is drained: a child with more output than the pipe holds would
  // block, and waiting first would hang both.
  waitpid(pid, &status, 0);
  if (a_pOutput) *a_pOutput = out;
  // Death by a signal gives -1, as does a failure to start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFileText(const std::string& a_path) {
  std::string text;
  FILE* f = fopen(a_path.c_str(), "rbe");
  if (!f) return text;
  // Room for the whole of a regular file at once (tests read files of tens
  // of megabytes); files whose size says nothing, as under /proc, are read
  // to their end all the same.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && st.st_size > 0) text.reserve((size_t)st.st_size);
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  fclose(f);
  return text;
}

void WriteFileText(const std::string& a_path, const std::string& a_text) {
  std::ofstream out(a_path, std::ios::binary | std::ios::trunc);
  out << a_text;
}

std::string MakeFolderOfLength(const std::string& a_base, size_t a_length) {
  std::string path = a_base;
  mkdir(path.c_str(), 0755);
  while (path.size() < a_length) {
    // Components of at most 200 characters; never a last one of none.
    size_t remaining = a_length - path.size();
    // Each round uses take + 1 characters, counting the slash. With 202 left, taking 200 would
    // leave 1, room for a slash but no name; taking 199 leaves 2, which becomes "/p".
    size_t take = remaining > 201 ? (remaining == 202 ? 199 : 200) : remaining - 1;
    path += "/" + std::string(take, 'p');
    mkdir(path.c_str(), 0755);
  }
  return path;
}

bool FileExists(const std::string& a_path) {
  struct stat st;
  // lstat makes a dangling link count as existing.
  return lstat(a_path.c_str(), &st) == 0;
}

size_t CountOf(const std::string& a_text, const std::string& a_what) {
  size_t count = 0;
  for (size_t at = a_text.find(a_what); at != std::string::npos; at = a_text.find(a_what, at + 1)) ++count;
  return count;
}

bool TrackedObjectDeleted(const std::string& a_log, const std::string& a_class) {
  const std::string made = "new " + a_class;
  for (size_t at = a_log.find(made); at != std::string::npos; at = a_log.find(made, at + 1)) {
    // Skips a longer class name that merely begins with this one, as "new FooBar" when looking for
    // "new Foo".
    if (isalnum((unsigned char)a_log[at + made.size()])) continue;
    const size_t addr = a_log.rfind("addr:", at);
    if (addr == std::string::npos) return false;
    const std::string address = a_log.substr(addr, a_log.find(' ', addr) - addr);
    // The search starts at the creation, so an earlier object's deletion at the same address does
    // not count.
    return a_log.find(address + " delete-object", at) != std::string::npos;
  }
  return false;
}

unsigned int ModeOf(const std::string& a_path) {
  struct stat st;
  return lstat(a_path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

unsigned int CurrentUmask() {
  // The mask can only be read by setting it, so 022 is in force for the whole process until the
  // next call.
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

bool ChildProcess::Start(const std::vector<std::string>& a_args, const std::string& a_outputPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, a_outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Descriptor 2 copies 1 after the file is opened there, so both streams share one file offset
  // and do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const auto& a : a_args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  m_pid = pid;
  return true;
}

void ChildProcess::Stop() {
  // The guard matters beyond saving work: kill with -1 would signal every process it may reach.
  // Each path below resets m_pid after reaping, as the number may then be reused.
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < 5000; waited += 10) {
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return;
    }
    usleep(10000);
  }
  kill(m_pid, SIGKILL);
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

bool ChildProcess::WaitForOutput(const std::string& a_outputPath, const std::string& a_text, int a_iTimeoutMs) const {
  // The text is looked for before each sleep, so a time-out of 0 still checks once and 20 checks
  // three times, at 0, 10 and 20.
  for (int waited = 0; waited <= a_iTimeoutMs; waited += 10) {
    if (ReadFileText(a_outputPath).find(a_text) != std::string::npos) return true;
    usleep(10000);
  }
  return false;
}

ScopedEnv::ScopedEnv(const char* a_name, const char* a_value) : m_name(a_name) {
  const char* old = getenv(a_name);
  m_had = old != nullptr;
  // Copied before the variable changes, since setenv or unsetenv may invalidate the pointer from
  // getenv. m_had tells an unset variable from an empty one.
  if (old) m_old = old;
  if (a_value) setenv(a_name, a_value, 1); else unsetenv(a_name);
}

ScopedEnv::~ScopedEnv() {
  if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1); else unsetenv(m_name.c_str());
}

bool EndsWithoutAWriterOf(const std::function<void()>& a_work, const std::string& a_fifo) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    a_work();
    done = true;
  });
  for (int waited = 0; waited < 30000 && !done; waited += 10) usleep(10000);
  // Recorded before any writer is opened, so work that ends only through the release still counts
  // as hung.
  const bool ended = done;
  while (!done) {
    // With O_NONBLOCK this fails at once while nobody has the FIFO open for reading, instead of
    // blocking here. The loop repeats because the work may reach the FIFO later or open it again.
    int fd = open(a_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
    usleep(50000);
  }
  // The worker uses done and a_work by reference, so it must finish before this function returns.
  worker.join();
  return ended;
}

bool AwaitThreadGone(unsigned long long a_u64Tid, int a_iTimeoutMs) {
  const std::string task = "/proc/self/task/" + std::to_string(a_u64Tid);
  for (int waited = 0; access(task.c_str(), F_OK) == 0; ++waited) {
    if (waited >= a_iTimeoutMs) return false;
    usleep(1000);
  }
  return true;
}

}  // namespace testsupport
