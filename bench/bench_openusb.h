// The duplex model's scanner attached over the OpenUSB stand-in, for the
// benchmarks whose pages the device-manager stand-in reads through the
// driver's device access: the stand-in installed where device access loads
// it (needs root), a device table naming the scanner, and the switches that
// make the device-manager stand-in open its scanner.
#ifndef BENCH_OPENUSB_H
#define BENCH_OPENUSB_H

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

extern "C" char** environ;

namespace benchusb {

// Runs the installer with an argument vector; true when it succeeded.
inline bool Install(const std::string& a_library) {
  std::string script = DRV_SOURCE_DIR "/tools/install-openusb.sh", library = a_library;
  char bash[] = "bash";
  char* argv[] = {bash, &script[0], &library[0], nullptr};
  pid_t pid = 0;
  int status = 0;
  return posix_spawnp(&pid, "bash", nullptr, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The OpenUSB stand-in of the build folder installed and a_table written
// with the duplex model's scanner on it; what failed, or null.
inline const char* AttachScanner(const std::string& a_buildFolder, const std::string& a_table) {
  if (geteuid() != 0) return "installing the OpenUSB stand-in in /usr/local/lib needs root";
  if (!Install(a_buildFolder + "/sim/openusb/libopenusb.so")) return "the OpenUSB stand-in could not be installed";
  std::ofstream(a_table) << "device 0040 0201\nmfg Simulated\nproduct simduplex\nserial SIM00000009\n"
                            "xfer 4096 1048576 64 0\ninterface 0 0\nendpoint 82 2 512\nendpoint 03 2 512\n";
  setenv("OPENUSB_SIM_DEVICES", a_table.c_str(), 1);
  setenv("VSQ_FORCEPROBE", "0", 1);
  setenv("DEVICELIB_DEVICEACCESS", "1", 1);
  return nullptr;
}

}  // namespace benchusb

#endif
