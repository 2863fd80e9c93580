// The tasks a cache entry sends to a device library, and the records it
// writes: texts of the entry's own, with every outside value made safe.
#ifndef OS_COSMONITORCACHE_TASKS_H
#define OS_COSMONITORCACHE_TASKS_H

#include <string>

// A task in the envelope the library's entry fills in: one command
// element, its lines indented by tabs after their depth.
class OsMonitorCacheTask {
 public:
  explicit OsMonitorCacheTask(const char* a_szCommand);
  // An element holding others, and its end.
  OsMonitorCacheTask& Open(const char* a_szName);
  OsMonitorCacheTask& Close();
  // One leaf on one line; the safe forms wrap outside text in CDATA, or
  // replace what would be markup.
  OsMonitorCacheTask& Leaf(const char* a_szName, const char* a_szValue);
  OsMonitorCacheTask& LeafText(const char* a_szName, const char* a_szValue);
  OsMonitorCacheTask& LeafCdata(const char* a_szName, const char* a_szValue);
  OsMonitorCacheTask& Raw(const std::string& a_text);
  // The whole task; the command element closed.
  std::string& Text();

 private:
  std::string m_text;
  std::string m_open[4];
  int m_iDepth = 1;
  bool m_blDone = false;
};

// A command without children: its open and close tags on two lines.
std::string OsMonitorCacheEmptyTask(const char* a_szCommand);

// Appends the text escaped as a JSON string's content (RFC 8259).
void OsMonitorCacheJsonAppend(std::string* a_ptext, const char* a_szValue);

#endif
