// The free-memory reply parser: its grammar and handlers with their
// exported twins.
#include "dev/dev_cpassthroughquorin.h"

#include <cstdlib>
#include <cstring>

#include "dev/dev_grammar.h"
#include "os/os_coslog.h"

namespace {

// The names after "this." are handler names, and each needs a twin from the macro list at the end
// of the file. A handler added or renamed here must be added or renamed there too.
const char kGrammar[] =
    "<task enter='this.EnterTask' exit='this.ExitTask'>\n"
    "\t<reportstatus enter='this.EnterTaskReportstatus' exit='this.ExitTaskReportstatus'>\n"
    "\t\t<status enter='this.EnterTaskReportstatusStatus'></status>\n"
    "\t</reportstatus>\n"
    "\t<reportfreememory enter='this.EnterTaskReportfreememory' exit='this.ExitTaskReportfreememory'>\n"
    "\t\t<freememory enter='this.EnterTaskReportfreememoryFreememory'></freememory>\n"
    "\t</reportfreememory>\n"
    "</task>";

// The element count comes from the type itself, so it follows a change of the array. The null
// pointer is not dereferenced, because sizeof does not evaluate its operand.
const unsigned int kListSize = sizeof(((OsMemList*)nullptr)->au64Size) / sizeof(((OsMemList*)nullptr)->au64Size[0]);

// Relies on pvObject being the object that the constructor registered through DevGrammarLoad.
CPassthroughQuorin* Self(OsXmlCallback* a_posxmlcallback) { return (CPassthroughQuorin*)a_posxmlcallback->pvObject; }

}  // namespace

// A null m_posxml makes DevGrammarLoad return false, and Process later turns it into OS_STS_FAIL.
CPassthroughQuorin::CPassthroughQuorin() : m_szGrammar(kGrammar), m_posxml(OsMemNew(COsXml)) {
  DevGrammarLoad(m_posxml, "CPassthroughQuorin", this, m_szGrammar, OS_LOG_ERROR);
}

CPassthroughQuorin::~CPassthroughQuorin() { OsMemDelete(m_posxml); }

// The list travels through the walk as the callbacks' pvArg, where the handlers fill it. After a
// failure it may hold the sizes read up to that point, so the caller must check the result first.
EOSSTS CPassthroughQuorin::Process(const char* a_szReply, OsMemList* a_posmemlist) {
  if (!m_posxml || !a_szReply || !a_posmemlist) return OS_STS_FAIL;
  EOSSTS sts = m_posxml->DocumentLoadAndDispatch(a_szReply, a_posmemlist);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "DispatchLoadAndDispatch failed...");
  return sts;
}

// Runs at the root element, ahead of the sizes, so a list used before starts again at zero. Old
// sizes beyond the new count stay in the array.
EOSSTS CPassthroughQuorin::EnterTask(OsXmlCallback* a_posxmlcallback) {
  ((OsMemList*)a_posxmlcallback->pvArg)->u32Count = 0;
  return OS_STS_SUCCESS;
}

EOSSTS CPassthroughQuorin::ExitTask(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CPassthroughQuorin::EnterTaskReportstatus(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CPassthroughQuorin::ExitTaskReportstatus(OsXmlCallback*) { return OS_STS_SUCCESS; }

// The comparison is exact and case-sensitive, so "Success" or a padded word fails the reply.
EOSSTS CPassthroughQuorin::EnterTaskReportstatusStatus(OsXmlCallback* a_posxmlcallback) {
  return strcmp(a_posxmlcallback->szContent, "success") == 0 ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS CPassthroughQuorin::EnterTaskReportfreememory(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CPassthroughQuorin::ExitTaskReportfreememory(OsXmlCallback*) { return OS_STS_SUCCESS; }

// A list holds sixteen sizes; a further one fails the reply rather than
// being written past the list.
EOSSTS CPassthroughQuorin::EnterTaskReportfreememoryFreememory(OsXmlCallback* a_posxmlcallback) {
  OsMemList* list = (OsMemList*)a_posxmlcallback->pvArg;
  if (list->u32Count >= kListSize) {
    OSLOG(OS_LOG_ERROR, "freememory: more than %u entries...", kListSize);
    return OS_STS_FAIL;
  }
  // The text is read as signed and stored as its 64-bit pattern: "-1" becomes the largest unsigned
  // value. Text without digits gives 0 and still takes a place.
  list->au64Size[list->u32Count++] = (unsigned long long)strtoll(a_posxmlcallback->szContent, nullptr, 10);
  return OS_STS_SUCCESS;
}

// The twins are static, so they have no object of their own and reach the member handler through
// Self.
#define PASSTHROUGHQUORIN_TWIN(handler)                                                   \
  EOSSTS CPassthroughQuorin::CPassthroughQuorin_##handler(OsXmlCallback* a_posxmlcallback) { \
    return Self(a_posxmlcallback)->handler(a_posxmlcallback);                              \
  }
PASSTHROUGHQUORIN_TWIN(EnterTask)
PASSTHROUGHQUORIN_TWIN(ExitTask)
PASSTHROUGHQUORIN_TWIN(EnterTaskReportstatus)
PASSTHROUGHQUORIN_TWIN(ExitTaskReportstatus)
PASSTHROUGHQUORIN_TWIN(EnterTaskReportstatusStatus)
PASSTHROUGHQUORIN_TWIN(EnterTaskReportfreememory)
PASSTHROUGHQUORIN_TWIN(ExitTaskReportfreememory)
PASSTHROUGHQUORIN_TWIN(EnterTaskReportfreememoryFreememory)
#undef PASSTHROUGHQUORIN_TWIN
