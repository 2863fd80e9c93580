// The XML layer of the system's dialect.  The text-search operations and
// the task-envelope readers are static: they need no loaded document.
#ifndef OS_COSXML_H
#define OS_COSXML_H

#include <cwchar>

#include "os/os_types.h"

class COsXml {
 public:
  // Text search on raw XML (no parsing).
  static bool GetContent(const char* a_szSource, const char* a_szOpen, const char* a_szClose, char* a_szDst,
                         unsigned long a_u32Size, bool a_blStripCdata);
  static bool GetContent(const wchar_t* a_szSource, const wchar_t* a_szOpen, const wchar_t* a_szClose,
                         wchar_t* a_szDst, unsigned long a_u32Size, bool a_blStripCdata);
  static bool ReplaceContent(char* a_szText, unsigned long a_u32Size, const char* a_szOpen, const char* a_szClose,
                             const char* a_szNew);
  static EOSSTS FindBlock(const char** a_pszStart, unsigned long* a_pu32Length, const char* a_szText,
                          const char* a_szList, const char* a_szItem, const char* a_szKey,
                          const char* a_szKeyValue, const char* a_szRequired);
  static bool CheckForCommand(const char* a_szText, const char* a_szCommand, int a_iN);
  static bool CheckForCommandAndArgument(const char* a_szText, const char* a_szCommand, const char* a_szArgument,
                                         int a_iN);
  static bool GetTaskPropertyId(const char* a_szXml, unsigned long* a_pu64Id);
  static bool GetTaskPropertyReply(const char* a_szXml, unsigned long* a_pu64Reply);
  static bool GetTaskPropertyBytes(const char* a_szXml, unsigned long* a_pu64Bytes);
};

#endif
