// The parser of the image-processing component's replies: the status word
// becomes a device status, a message or setup-end report goes to the
// component's message buffer of the database, an inquiry is kept as the
// component's inquiry of the half, and after every reply the current
// window goes back to the base window unless the cropping mode is fixed.
#ifndef DEV_CREPORTIMAGE_H
#define DEV_CREPORTIMAGE_H

#include "db/db_cdbconfig.h"
#include "dev/dev_types.h"
#include "os/os_cosxml.h"

class CDatabase;

class CReportImage {
 public:
  explicit CReportImage(CDatabase* a_pdatabase);
  ~CReportImage();
  CReportImage(const CReportImage&) = delete;
  CReportImage& operator=(const CReportImage&) = delete;

  // The argument is the database, for the replies whose messages are
  // kept, or null.  Returns the walk's result: 0, or the first non-zero
  // handler result (6 for the end of output).
  EOSSTS Process(const char* a_szReply, EDBID_FIRMWARE a_edbidfirmware, void* a_pvArgument);
  EDEVSTS GetStatus() const { return m_edevsts; }
  // The status word of a reply mapped as the parser maps it.
  EDEVSTS ProcessStatus(const char* a_szReply);

  EOSSTS EnterTask(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTask(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportstatus(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTaskReportstatus(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportstatusStatus(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportmessage(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportsetupend(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportinquiry(OsXmlCallback* a_posxmlcallback);

  static OS_EXPORT EOSSTS CReportImage_EnterTask(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CReportImage_ExitTask(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CReportImage_EnterTaskReportstatus(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CReportImage_ExitTaskReportstatus(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CReportImage_EnterTaskReportstatusStatus(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CReportImage_EnterTaskReportmessage(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CReportImage_EnterTaskReportsetupend(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CReportImage_EnterTaskReportinquiry(OsXmlCallback* a_posxmlcallback);

 private:
  EOSSTS KeepMessage(OsXmlCallback* a_posxmlcallback, const char* a_szFailure);

  CDatabase* m_pdatabase;
  COsXml* m_posxml;
  EDBID_FIRMWARE m_edbidfirmware;
  EDEVSTS m_edevsts;
};

#endif
