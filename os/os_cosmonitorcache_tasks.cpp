/*
 * Builds the XML text of a task in one string, and separately escapes text for JSON. A task starts
 * from the envelope with its command element open, and each chained call appends at the current
 * depth. Text closes what is left open and ends the task, so it must come last.
 */
#include "os/os_cosmonitorcache_tasks.h"

#include <cstdio>

#include "os/os_cosdevicelist_impl.h"

namespace {

const char kEnvelope[] =
    "<task bytes='00000000000000000000' id='00000000000000000000' reply='00000000000000000000'>\n";

}  // namespace

OsMonitorCacheTask::OsMonitorCacheTask(const char* a_szCommand) : m_text(kEnvelope) {
  // Depth 0 puts the command in slot 0 behind one tab; its children then start at depth 1 with two
  // tabs.
  m_iDepth = 0;
  Open(a_szCommand);
}

OsMonitorCacheTask& OsMonitorCacheTask::Open(const char* a_szName) {
  m_text.append((size_t)m_iDepth + 1, '\t');
  m_text += "<";
  m_text += a_szName;
  m_text += ">\n";
  if (m_iDepth < 4) m_open[m_iDepth] = a_szName;
  ++m_iDepth;
  return *this;
}

OsMonitorCacheTask& OsMonitorCacheTask::Close() {
  if (m_iDepth <= 0) return *this;
  --m_iDepth;
  m_text.append((size_t)m_iDepth + 1, '\t');
  m_text += "</";
  m_text += m_open[m_iDepth < 4 ? m_iDepth : 3];
  m_text += ">\n";
  return *this;
}

OsMonitorCacheTask& OsMonitorCacheTask::Leaf(const char* a_szName, const char* a_szValue) {
  m_text.append((size_t)m_iDepth + 1, '\t');
  m_text += "<";
  m_text += a_szName;
  m_text += ">";
  m_text += a_szValue ? a_szValue : "";
  m_text += "</";
  m_text += a_szName;
  m_text += ">\n";
  return *this;
}

OsMonitorCacheTask& OsMonitorCacheTask::LeafText(const char* a_szName, const char* a_szValue) {
  std::string safe;
  // Leaf copies a value as it comes, so outside text must be made safe before it gets there.
  OsDeviceListAppendXmlText(&safe, a_szValue, false);
  return Leaf(a_szName, safe.c_str());
}

OsMonitorCacheTask& OsMonitorCacheTask::LeafCdata(const char* a_szName, const char* a_szValue) {
  std::string safe;
  OsDeviceListAppendXmlText(&safe, a_szValue, true);
  return Leaf(a_szName, safe.c_str());
}

OsMonitorCacheTask& OsMonitorCacheTask::Raw(const std::string& a_text) {
  m_text += a_text;
  return *this;
}

std::string& OsMonitorCacheTask::Text() {
  // The flag keeps a second call from adding another end tag.
  if (!m_blDone) {
    while (m_iDepth > 0) Close();
    m_text += "</task>";
    m_blDone = true;
  }
  return m_text;
}

std::string OsMonitorCacheEmptyTask(const char* a_szCommand) {
  std::string text = kEnvelope;
  text += "\t<";
  text += a_szCommand;
  text += ">\n\t</";
  text += a_szCommand;
  text += ">\n</task>";
  return text;
}

void OsMonitorCacheJsonAppend(std::string* a_ptext, const char* a_szValue) {
  // Read unsigned, so that bytes from 0x80 up pass unchanged instead of counting as negative and
  // below 0x20.
  for (const unsigned char* p = (const unsigned char*)(a_szValue ? a_szValue : ""); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      *a_ptext += '\\';
      *a_ptext += (char)*p;
    } else if (*p < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", *p);
      *a_ptext += escape;
    } else {
      *a_ptext += (char)*p;
    }
  }
}
