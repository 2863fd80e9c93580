// The rule that binds the one-component check to the joiner, shared by the
// seeded loop of the path tests and the fuzz target: every name that
// OsFileIsSafeComponent passes is joined to a folder exactly as it is
// written, after the folder as PathSet leaves it and one '/' (none when the
// folder already ends in one), or the join is refused, and then only
// because folder, separator and name do not fit the buffer.
#ifndef TEST_OS_COSFILE_PATHJOIN_PROPERTY_H
#define TEST_OS_COSFILE_PATHJOIN_PROPERTY_H

#include <cstring>
#include <string>
#include <vector>

#include "os/os_cosfile.h"

namespace pathjoin {

// The folder as PathSet leaves it, in a buffer that holds any folder.
inline std::string FolderSet(const std::string& a_folder) {
  std::vector<char> buffer(a_folder.size() + 1);
  COsFile::PathSet(buffer.data(), buffer.size(), a_folder.c_str());
  return buffer.data();
}

// "" when the rule holds for the folder, the name and a buffer of the
// size; else what broke it.  Names the check refuses are not the rule's.
inline std::string Violation(const std::string& a_folder, const std::string& a_name, unsigned long a_u32Size) {
  if (!OsFileIsSafeComponent(a_name.c_str())) return "";
  std::vector<char> path(a_u32Size + 1, 'Z');
  const bool joined = OsFilePathJoin(path.data(), a_u32Size, a_folder.c_str(), a_name.c_str());
  if (path[a_u32Size] != 'Z') return "written past the buffer's " + std::to_string(a_u32Size) + " bytes";
  const bool fits = a_folder.size() + 1 + a_name.size() < a_u32Size;
  if (!joined) return fits ? "refused, though folder, '/' and name fit" : "";
  const std::string folder = FolderSet(a_folder);
  const std::string expected = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + a_name;
  if (expected != path.data()) return "joined as <" + std::string(path.data()) + ">, not <" + expected + ">";
  return "";
}

}  // namespace pathjoin

#endif
