// The devicelist writer's output: a fixed buffer that cuts what does not fit
// (as callers of CreateDeviceList expect), or a text that grows, for list
// files, which must never be written cut.
#ifndef OS_COSDEVICELIST_IMPL_H
#define OS_COSDEVICELIST_IMPL_H

#include <string>

#include "os/os_cosdevicelist.h"

struct OsDeviceListSink {
  char* szBuffer = nullptr;       // fixed mode
  unsigned long u32Size = 0;
  unsigned long u32Used = 0;      // length of the text in the fixed buffer
  std::string* pText = nullptr;   // growing mode
  bool blOverflow = false;        // something was cut or left out

  // A formatted line, cut at the end of a fixed buffer.
  void PutLine(int a_iTabs, const std::string& a_text, bool a_blNewLine = true);
};

// Writes the list (or the one record) to the sink; the same walk as
// CreateDeviceList.
void OsDeviceListWrite(OsDeviceListSink* a_psink, COsDeviceList* a_poslist, bool a_blPnpList, OsUsbFind* a_posusbfind,
                       OsUsbFind* a_posusbfindFilter, bool a_blSkipFirstFolder, bool a_blHostnameMode,
                       COsDnsResolver* a_posdnsresolver, bool a_blStoredAddress, bool a_blProcessId);

// Outside text made safe for element content: control characters and broken
// UTF-8 become '?', and so does the '>' of a "]]>".  With cdata (or when the
// text holds '<' or '&') it is wrapped in a CDATA section.
std::string OsDeviceListXmlText(const char* a_szText, bool a_blCdata);

#endif
