// The independent scan history reader (tools/hstread.py) as the tests use
// it: Python expressions over what it makes of a file, all in one run.
#ifndef TEST_HISTORY_SUPPORT_H
#define TEST_HISTORY_SUPPORT_H

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace historytest {

inline const std::string kPythonReader = std::string(DRV_SOURCE_DIR) + "/tools/hstread.py";

// Python expressions over what the independent reader makes of a file
// (the history as h), evaluated in one run; texts stay as they are,
// anything else is given as JSON.  Empty when the reader refused the file.
inline std::vector<std::string> PythonRead(const std::string& a_path, const std::vector<std::string>& a_expressions) {
  static const char kEvaluate[] =
      "import json,sys\n"
      "sys.dont_write_bytecode=True\n"
      "sys.path.insert(0,sys.argv[1])\n"
      "import hstread\n"
      "h=hstread.read_history(open(sys.argv[2],'rb').read())\n"
      "for e in sys.argv[3:]:\n"
      "  v=eval(e)\n"
      "  print(v if isinstance(v,str) else json.dumps(v,sort_keys=True))\n";
  std::vector<std::string> args = {"python3", "-c", kEvaluate, std::string(DRV_SOURCE_DIR) + "/tools", a_path};
  args.insert(args.end(), a_expressions.begin(), a_expressions.end());
  std::string out;
  if (testsupport::RunProgram(args, &out) != 0) return {};
  std::vector<std::string> values;
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    values.push_back(out.substr(at, end - at));
  return values;
}
// The reader as a program: true when it takes the file.
inline bool PythonAccepts(const std::string& a_path) {
  std::string out;
  return testsupport::RunProgram({"python3", kPythonReader, a_path}, &out) == 0 &&
         out.find("\"records\"") != std::string::npos;
}

}  // namespace historytest

#endif
