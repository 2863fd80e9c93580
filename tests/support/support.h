// Helpers shared by the tests: private temporary folders, running programs
// and reading files.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed (without
// following symbolic links) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  // Removes the folder now; for a process that will not run its destructors.
  void Remove();
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& a_name) const { return m_path + "/" + a_name; }

 private:
  std::string m_path;
};

// Runs a program with an argument vector; returns its exit status and
// collects its standard output.
int RunProgram(const std::vector<std::string>& a_args, std::string* a_pOutput,
               const std::vector<std::string>& a_env = {});
std::string ReadFileText(const std::string& a_path);
void WriteFileText(const std::string& a_path, const std::string& a_text);
bool FileExists(const std::string& a_path);
// How often a_what stands in a_text, overlapping places counted.
size_t CountOf(const std::string& a_text, const std::string& a_what);
// The text of the first element of the name in an XML text, "" when it has
// none.
inline std::string Element(const std::string& a_text, const std::string& a_name) {
  const std::string open = "<" + a_name + ">", close = "</" + a_name + ">";
  size_t start = a_text.find(open);
  if (start == std::string::npos) return "";
  start += open.size();
  const size_t end = a_text.find(close, start);
  return end == std::string::npos ? "" : a_text.substr(start, end - start);
}
// The text with every element of the name taken out.
inline std::string Without(std::string a_text, const std::string& a_name) {
  const std::string open = "<" + a_name + ">", close = "</" + a_name + ">";
  for (size_t at = a_text.find(open); at != std::string::npos; at = a_text.find(open, at)) {
    const size_t end = a_text.find(close, at);
    if (end == std::string::npos) break;
    a_text.erase(at, end + close.size() - at);
  }
  return a_text;
}
// The status word of a reply.
inline std::string Status(const std::string& a_reply) { return Element(a_reply, "status"); }
// Whether a debug log shows the first object of the class that the tracked
// allocator made ("mem>>> addr:... new CLASS") deleted again; false also
// when none was made.
bool TrackedObjectDeleted(const std::string& a_log, const std::string& a_class);
// Makes a chain of folders below a_base (which may not exist yet) whose
// whole path is a_length characters long, and returns that path.
std::string MakeFolderOfLength(const std::string& a_base, size_t a_length);
// The permission bits of the entry itself (a link is not followed); 0 when
// it does not exist.
unsigned int ModeOf(const std::string& a_path);
// The process's file-creation mask, left as it was.
unsigned int CurrentUmask();
// Runs a_work on a thread of its own and tells whether it ended within
// 30 s.  Should it hang on the FIFO a_fifo after all, a writer opened and
// closed on the FIFO releases it, so that the test ends either way.
bool EndsWithoutAWriterOf(const std::function<void()>& a_work, const std::string& a_fifo);
// Waits up to the time-out until the thread of this process with that
// kernel id is gone from /proc: a thread that has returned, been joined or
// left detached still runs its last steps (and counts as alive) until the
// kernel has reaped it.
bool AwaitThreadGone(unsigned long long a_u64Tid, int a_iTimeoutMs = 60000);

// A program running beside the test, its standard output and error going to
// a file; stopped with SIGTERM (then SIGKILL after a bounded wait) when the
// object goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  bool Start(const std::vector<std::string>& a_args, const std::string& a_outputPath);
  void Stop();
  int pid() const { return m_pid; }
  // Waits up to the time-out for the output file to contain the text.
  bool WaitForOutput(const std::string& a_outputPath, const std::string& a_text, int a_iTimeoutMs) const;

 private:
  int m_pid = -1;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* a_name, const char* a_value);
  ~ScopedEnv();

 private:
  std::string m_name;
  bool m_had;
  std::string m_old;
};

}  // namespace testsupport

#endif
