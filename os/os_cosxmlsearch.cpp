// Text search on raw XML and the task-envelope readers.
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

bool COsXml::GetContent(const char* a_szSource, const char* a_szOpen, const char* a_szClose, char* a_szDst,
                        unsigned long a_u32Size, bool a_blStripCdata) {
  if (!a_szSource || !a_szOpen || !a_szClose || !a_szDst) return false;
  const bool inPlace = a_szDst == a_szSource;
  if (!inPlace) a_szDst[0] = 0;
  const char* start = strstr(a_szSource, a_szOpen);
  const char* end = start ? strstr(start + strlen(a_szOpen), a_szClose) : nullptr;
  if (!start || !end) {
    if (inPlace) a_szDst[0] = 0;
    return false;
  }
  start += strlen(a_szOpen);
  if ((a_blStripCdata || inPlace) && strncmp(start, "<![CDATA[", 9) == 0 && end - start >= 12) {
    start += 9;
    end -= 3;
  }
  long length = end - start;
  if (a_u32Size && length >= (long)a_u32Size) {
    if (g_poslog)
      g_poslog->Message(__FILE__, __LINE__, OS_LOG_PROGRAM, "data overflow: %s %s", a_szOpen, a_szSource);
    else
      COsLog::Assert();
    a_szDst[0] = 0;
    return false;
  }
  if (length < 1) {
    a_szDst[0] = 0;
    return !inPlace;
  }
  memmove(a_szDst, start, length);
  a_szDst[length] = 0;
  return true;
}
