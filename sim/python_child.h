// A Python stand-in run as a child process: it prints one line (its ports)
// when it is ready and runs until its standard input closes, which Stop
// does before a bounded wait and, for a child that ignores it, SIGKILL.
// Shared by the stand-ins' launchers, the tests and the benchmarks.
#ifndef SIM_PYTHON_CHILD_H
#define SIM_PYTHON_CHILD_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class PythonChild {
 public:
  ~PythonChild() { Stop(); }

  // The child's first line, or an empty text when python3 or the script
  // could not be started.
  std::string Start(const std::string& a_script, std::vector<std::string> a_args) {
    Stop();
    std::vector<std::string> args = {"python3", a_script};
    args.insert(args.end(), a_args.begin(), a_args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC)) return "";
    if (pipe2(fromChild, O_CLOEXEC)) {
      close(toChild[0]);
      close(toChild[1]);
      return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ)) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    m_stdin = toChild[1];
    std::string line;
    char c;
    while (read(fromChild[0], &c, 1) == 1 && c != '\n') line += c;
    close(fromChild[0]);
    return m_pid > 0 ? line : std::string();
  }

  void Stop() {
    if (m_stdin >= 0) close(m_stdin);
    m_stdin = -1;
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    for (int waited = 0; waited < 5000; waited += 10) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = 0;
        return;
      }
      usleep(10000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
  }

 private:
  pid_t m_pid = 0;
  int m_stdin = -1;
};

#endif
