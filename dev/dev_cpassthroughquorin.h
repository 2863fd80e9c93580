// The parser of the helper program's free-memory reply: each freememory
// element appends one signed 64-bit size to the caller's list.
#ifndef DEV_CPASSTHROUGHQUORIN_H
#define DEV_CPASSTHROUGHQUORIN_H

#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

class CPassthroughQuorin {
 public:
  CPassthroughQuorin();
  ~CPassthroughQuorin();
  CPassthroughQuorin(const CPassthroughQuorin&) = delete;
  CPassthroughQuorin& operator=(const CPassthroughQuorin&) = delete;

  // 0, or the first non-zero handler result: 1 for a status other than
  // success or a seventeenth size, which the list has no room for.
  EOSSTS Process(const char* a_szReply, OsMemList* a_posmemlist);

  EOSSTS EnterTask(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTask(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportstatus(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTaskReportstatus(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportstatusStatus(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportfreememory(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTaskReportfreememory(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportfreememoryFreememory(OsXmlCallback* a_posxmlcallback);

  static OS_EXPORT EOSSTS CPassthroughQuorin_EnterTask(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CPassthroughQuorin_ExitTask(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CPassthroughQuorin_EnterTaskReportstatus(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CPassthroughQuorin_ExitTaskReportstatus(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CPassthroughQuorin_EnterTaskReportstatusStatus(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CPassthroughQuorin_EnterTaskReportfreememory(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CPassthroughQuorin_ExitTaskReportfreememory(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CPassthroughQuorin_EnterTaskReportfreememoryFreememory(OsXmlCallback* a_posxmlcallback);

 private:
  const char* m_szGrammar;
  COsXml* m_posxml;
};

#endif
