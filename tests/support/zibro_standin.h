// The image-processing component stand-in (zibro.so) and its helper
// program (quorin), as the build made them, installed where the device
// layer looks for them: SystemDirectory/<model folder>/lib.  The
// stand-in's switches go into zibro.ini there, and the commands it received
// can be read back from zibro.tasks.
#ifndef TEST_ZIBRO_STANDIN_H
#define TEST_ZIBRO_STANDIN_H

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace testsupport {

// The folder the build put the stand-ins in (beside libdrv.so).
inline std::string ZibroBuildFolder() {
  std::string lib = DRV_LIBRARY_PATH;
  return lib.substr(0, lib.rfind('/')) + "/sim/zibro";
}

// Copies zibro.so, and quorin when asked, into the model folder's "lib"
// (both folders made as needed); returns that folder, empty on failure.
inline std::string InstallZibro(const std::string& a_systemFolder, const std::string& a_modelFolder, bool a_blQuorin) {
  std::string model = a_systemFolder + "/" + a_modelFolder;
  std::string lib = model + "/lib";
  mkdir(a_systemFolder.c_str(), 0755);
  mkdir(model.c_str(), 0755);
  mkdir(lib.c_str(), 0755);
  std::string library = ReadFileText(ZibroBuildFolder() + "/zibro.so");
  if (library.empty()) return "";
  WriteFileText(lib + "/zibro.so", library);
  if (a_blQuorin) {
    std::string program = ReadFileText(ZibroBuildFolder() + "/quorin");
    if (program.empty()) return "";
    WriteFileText(lib + "/quorin", program);
    if (chmod((lib + "/quorin").c_str(), 0755) != 0) return "";
  }
  return lib;
}

// The stand-in's switches, one "key=value" a line.
inline void SetZibroSwitches(const std::string& a_libFolder, const std::string& a_switches) {
  WriteFileText(a_libFolder + "/zibro.ini", a_switches);
}

// The commands the stand-in received, in order.
inline std::vector<std::string> ZibroTasks(const std::string& a_libFolder) {
  std::vector<std::string> commands;
  std::istringstream lines(ReadFileText(a_libFolder + "/zibro.tasks"));
  for (std::string line; std::getline(lines, line);) commands.push_back(line);
  return commands;
}

}  // namespace testsupport

#endif
