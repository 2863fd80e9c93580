// Starts the scanner web API stand-in (scannerweb.py beside this file) on
// 127.0.0.1 and reads its port.  Answers are scripted through the script
// file, long-poll events are files dropped into the events folder, and
// every request is logged as one JSON line; see scannerweb.py.
#ifndef SIM_SCANNERWEB_LAUNCH_H
#define SIM_SCANNERWEB_LAUNCH_H

#include <cstdlib>
#include <string>

#include "sim/python_child.h"

class ScannerWebProcess {
 public:
  // False when the stand-in could not be started.  The script and events
  // folder may be empty texts: every route then gives its default answer.
  bool Start(const std::string& a_script, const std::string& a_log, const std::string& a_events) {
    std::vector<std::string> args = {"--log", a_log};
    if (!a_script.empty()) args.insert(args.end(), {"--script", a_script});
    if (!a_events.empty()) args.insert(args.end(), {"--events", a_events});
    std::string line = m_child.Start(std::string(DRV_SOURCE_DIR) + "/sim/scannerweb/scannerweb.py", args);
    m_port = atoi(line.c_str());
    return m_port > 0;
  }
  int Port() const { return m_port; }
  // The address a scanner record carries.
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
  void Stop() { m_child.Stop(); }

 private:
  PythonChild m_child;
  int m_port = 0;
};

#endif
