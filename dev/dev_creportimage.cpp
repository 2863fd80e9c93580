// The component's reply parser: its grammar, the status table and the
// handlers with their exported twins.
#include "dev/dev_creportimage.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_grammar.h"
#include "dev/dev_status.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

const char kGrammar[] =
    "<task enter='this.EnterTask' exit='this.ExitTask'>\n"
    "\t<reportstatus enter='this.EnterTaskReportstatus' exit='this.ExitTaskReportstatus'>\n"
    "\t\t<status enter='this.EnterTaskReportstatusStatus'></status>\n"
    "\t</reportstatus>\n"
    "\t<reportmessage enter='this.EnterTaskReportmessage'></reportmessage>\n"
    "\t<reportsetupend enter='this.EnterTaskReportsetupend'></reportsetupend>\n"
    "\t<reportinquiry enter='this.EnterTaskReportinquiry'></reportinquiry>\n"
    "</task>";

// The result of the status handler for each status of the component's
// five words: the end of output, no memory and a failed learning end the
// walk with a value of their own.
EOSSTS HandlerResult(EDEVSTS a_edevsts) {
  switch (a_edevsts) {
    case DEV_STS_SUCCESS:
    case DEV_STS_ENDOFMESSAGES:
      return OS_STS_SUCCESS;
    case DEV_STS_ENDOFJOB:
      return OS_STS_NO_SUCH_ITEM;
    case DEV_STS_LOWMEMORY:
      return OS_STS_BUFFER_TOO_SMALL;
    case DEV_STS_ECDOCUSTOMLEARNFAIL:
      return (EOSSTS)15;
    default:
      return OS_STS_FAIL;
  }
}

CReportImage* Self(OsXmlCallback* a_posxmlcallback) { return (CReportImage*)a_posxmlcallback->pvObject; }

}  // namespace

CReportImage::CReportImage(CDatabase* a_pdatabase)
    : m_pdatabase(a_pdatabase), m_posxml(OsMemNew(COsXml)), m_edbidfirmware(DB_FIRMWARE_NONE), m_edevsts(DEV_STS_SUCCESS) {
  DevGrammarLoad(m_posxml, "CReportImage", this, kGrammar, OS_LOG_PROGRAM);
}

CReportImage::~CReportImage() { OsMemDelete(m_posxml); }

EOSSTS CReportImage::Process(const char* a_szReply, EDBID_FIRMWARE a_edbidfirmware, void* a_pvArgument) {
  if (!a_szReply) {
    OSLOG(OS_LOG_ERROR, "Xml task is empty");
    return OS_STS_FAIL;
  }
  if (!m_posxml) return OS_STS_FAIL;
  m_edbidfirmware = a_edbidfirmware;
  EOSSTS sts = m_posxml->DocumentLoadAndDispatch(a_szReply, a_pvArgument);
  if (sts != OS_STS_SUCCESS && sts != OS_STS_NO_SUCH_ITEM) OSLOG(OS_LOG_ERROR, "DispatchLoadAndDispatch failed...%d", (int)sts);
  return sts;
}

EDEVSTS CReportImage::ProcessStatus(const char* a_szReply) {
  char word[64];
  if (!COsXml::GetContent(a_szReply ? a_szReply : "", "<status>", "</status>", word, sizeof word, false)) word[0] = 0;
  // None of the component's words stands for a plain failure.
  m_edevsts = DevStatusFromZibroWord(word);
  if (m_edevsts == DEV_STS_FAIL) OSLOG(OS_LOG_ERROR, "unrecognized zibro status...<%s>", word);
  return m_edevsts;
}

EOSSTS CReportImage::EnterTask(OsXmlCallback*) { return OS_STS_SUCCESS; }

// After every reply the base window is current again, unless the cropping
// mode fixes the window.
EOSSTS CReportImage::ExitTask(OsXmlCallback*) {
  if (m_pdatabase && m_pdatabase->GetCurrentLongFromId(DB_ID_CROPPINGMODE) != DB_ID_CROPPINGMODE_ENUM_FIXED)
    m_pdatabase->SetCurrentLongFromId(DB_ID_WINDOW, 0, false);
  return OS_STS_SUCCESS;
}

EOSSTS CReportImage::EnterTaskReportstatus(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CReportImage::ExitTaskReportstatus(OsXmlCallback*) { return OS_STS_SUCCESS; }

EOSSTS CReportImage::EnterTaskReportstatusStatus(OsXmlCallback* a_posxmlcallback) {
  m_edevsts = DevStatusFromZibroWord(a_posxmlcallback->szContent);
  if (m_edevsts == DEV_STS_FAIL)
    OSLOG(OS_LOG_ERROR, "EnterTaskReportstatusStatus failed...%s", a_posxmlcallback->szContent);
  return HandlerResult(m_edevsts);
}

// A message kept for the caller: only a command that hands the database
// along has a place for it.
EOSSTS CReportImage::KeepMessage(OsXmlCallback* a_posxmlcallback, const char* a_szFailure) {
  CDatabase* database = (CDatabase*)a_posxmlcallback->pvArg;
  if (!database) return OS_STS_SUCCESS;
  if (database->SetData(a_posxmlcallback->szContent, true) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "%s", a_szFailure);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CReportImage::EnterTaskReportmessage(OsXmlCallback* a_posxmlcallback) {
  return KeepMessage(a_posxmlcallback, "Fail to set the <reportmessage>");
}

EOSSTS CReportImage::EnterTaskReportsetupend(OsXmlCallback* a_posxmlcallback) {
  return KeepMessage(a_posxmlcallback, "Fail to set the <reportsetupend>");
}

EOSSTS CReportImage::EnterTaskReportinquiry(OsXmlCallback* a_posxmlcallback) {
  if (m_pdatabase)
    m_pdatabase->ConfigLoadReportInquiry(a_posxmlcallback->szContent, 0, true, true, m_edbidfirmware);
  return OS_STS_SUCCESS;
}

#define REPORTIMAGE_TWIN(handler) \
  EOSSTS CReportImage::CReportImage_##handler(OsXmlCallback* a_posxmlcallback) { return Self(a_posxmlcallback)->handler(a_posxmlcallback); }
REPORTIMAGE_TWIN(EnterTask)
REPORTIMAGE_TWIN(ExitTask)
REPORTIMAGE_TWIN(EnterTaskReportstatus)
REPORTIMAGE_TWIN(ExitTaskReportstatus)
REPORTIMAGE_TWIN(EnterTaskReportstatusStatus)
REPORTIMAGE_TWIN(EnterTaskReportmessage)
REPORTIMAGE_TWIN(EnterTaskReportsetupend)
REPORTIMAGE_TWIN(EnterTaskReportinquiry)
#undef REPORTIMAGE_TWIN
