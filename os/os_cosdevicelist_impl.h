// The devicelist writer's output: a fixed buffer that cuts what does not fit
// (as callers of CreateDeviceList expect), or a text that grows, for list
// files, which must never be written cut.
#ifndef OS_COSDEVICELIST_IMPL_H
#define OS_COSDEVICELIST_IMPL_H

#include <cstring>
#include <string>

#include "os/os_cosdevicelist.h"
#include "os/os_cosstring.h"

// What the device-list readers' handlers share.
namespace osdevicelist {

// The text of the element a handler is called for; empty without one.
inline const char* Content(OsXmlCallback* a_posxmlcallback) {
  return a_posxmlcallback && a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "";
}

// The text into its field when it fits (else logged and left as it was).
template <size_t N>
void Copy(char (&a_szField)[N], OsXmlCallback* a_posxmlcallback) {
  COsString::SStrCpy(a_szField, N, Content(a_posxmlcallback));
}

// A vendor or product id: hexadecimal with or without "0x", low 16 bits.
inline int32_t ReadId(OsXmlCallback* a_posxmlcallback) {
  return (int32_t)(COsString::StrToFastHex(Content(a_posxmlcallback)) & 0xFFFF);
}

// The groups and device types a device list may name.
inline bool IsKnownGroup(const char* a_szText) { return !strcmp(a_szText, "models") || !strcmp(a_szText, "flatbed"); }
inline bool IsKnownDeviceType(const char* a_szText) {
  return !strcmp(a_szText, "adf") || !strcmp(a_szText, "flatbedaccessory") || !strcmp(a_szText, "flatbedintegrated");
}

}  // namespace osdevicelist

struct OsDeviceListSink {
  char* szBuffer = nullptr;       // fixed mode
  unsigned long u32Size = 0;
  unsigned long u32Used = 0;      // length of the text in the fixed buffer
  std::string* pText = nullptr;   // growing mode
  bool blOverflow = false;        // something was cut

  // One line each, indented by tabs and ended by a line feed; a line that
  // does not fit a fixed buffer is cut at its end.
  void PutLine(int a_iTabs, const char* a_szText, bool a_blNewLine = true);
  void Printf(int a_iTabs, const char* a_szFormat, ...) __attribute__((format(printf, 3, 4)));
  // <name>value</name> with the value made safe.
  void Element(int a_iTabs, const char* a_szName, const char* a_szValue, bool a_blCdata);

 private:
  void Begin(int a_iTabs);
  void End(bool a_blNewLine);
  std::string m_line;             // the line being built, its memory reused
};

// Writes the list (or the one record) to the sink; the same walk as
// CreateDeviceList.
void OsDeviceListWrite(OsDeviceListSink* a_psink, COsDeviceList* a_poslist, bool a_blPnpList, OsUsbFind* a_posusbfind,
                       OsUsbFind* a_posusbfindFilter, bool a_blSkipFirstFolder, bool a_blHostnameMode,
                       COsDnsResolver* a_posdnsresolver, bool a_blStoredAddress, bool a_blProcessId);

// Appends outside text made safe for element content: control characters and
// broken UTF-8 become '?', and so does the '>' of a "]]>".  With cdata (or
// when the text holds '<' or '&') it is wrapped in a CDATA section.
void OsDeviceListAppendXmlText(std::string* a_ptext, const char* a_szText, bool a_blCdata);

#endif
