// Starts the network scanner stand-in as a child process and reads the
// ports it listens on; its standard input stays open until Stop, which
// ends it.  Shared by the tests and the benchmarks.
#ifndef SIM_NETSCANNER_LAUNCH_H
#define SIM_NETSCANNER_LAUNCH_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

class NetScannerProcess {
 public:
  ~NetScannerProcess() { Stop(); }

  // False when python3 or the script could not be started.
  bool Start(const std::string& a_script, std::vector<std::string> a_args) {
    Stop();
    m_ports.clear();
    std::vector<std::string> args = {"python3", a_script};
    args.insert(args.end(), a_args.begin(), a_args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) || pipe2(fromChild, O_CLOEXEC)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ)) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    m_stdin = toChild[1];
    char c;
    while (read(fromChild[0], &c, 1) == 1 && c != '\n') m_ports += c;
    close(fromChild[0]);
    return m_pid > 0 && Port("lockout") > 0;
  }

  // The port of one pipe from the JSON line the scanner printed.
  int Port(const std::string& a_name) const {
    size_t at = m_ports.find("\"" + a_name + "\": ");
    return at == std::string::npos ? 0 : atoi(m_ports.c_str() + at + a_name.size() + 4);
  }

  const std::string& Ports() const { return m_ports; }

  void Stop() {
    if (m_pid <= 0) return;
    close(m_stdin);
    kill(m_pid, SIGTERM);
    // A scanner that ignores the request is killed after a bounded wait.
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
  std::string m_ports;
};

#endif
