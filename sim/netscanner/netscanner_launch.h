// Starts the network scanner stand-in as a child process and reads the
// ports it listens on; its standard input stays open until Stop, which
// ends it.  Shared by the tests and the benchmarks.
#ifndef SIM_NETSCANNER_LAUNCH_H
#define SIM_NETSCANNER_LAUNCH_H

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/python_child.h"

class NetScannerProcess {
 public:
  // False when python3 or the script could not be started.
  bool Start(const std::string& a_script, std::vector<std::string> a_args) {
    m_ports = m_child.Start(a_script, a_args);
    return Port("lockout") > 0;
  }

  // The port of one pipe from the JSON line the scanner printed.
  int Port(const std::string& a_name) const {
    size_t at = m_ports.find("\"" + a_name + "\": ");
    return at == std::string::npos ? 0 : atoi(m_ports.c_str() + at + a_name.size() + 4);
  }

  const std::string& Ports() const { return m_ports; }

  void Stop() { m_child.Stop(); }

 private:
  PythonChild m_child;
  std::string m_ports;
};

#endif
