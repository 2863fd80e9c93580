// The command object: creation, links, destruction, the status words of
// database results, and the exported twins of every handler.
#include "drv/drv_cdrvprocesscommands.h"

#include <cstring>
#include <new>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvoverride.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

CDrvProcessCommands::CDrvProcessCommands() : m_pbody(nullptr) {
  // The body holds plain records only: zero is its empty state.
  m_pbody = static_cast<DrvProcessCommandsBody*>(operator new(sizeof(DrvProcessCommandsBody), std::nothrow));
  // Without a body the object still exists but does nothing: HasBody is false, Init fails and
  // every twin returns OS_STS_FAIL.
  if (!m_pbody) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  memset(static_cast<void*>(m_pbody), 0, sizeof *m_pbody);
  m_pbody->poverride = OsMemNew(COverride);
  m_pbody->posxmlReply = OsMemNew(COsXml);
}

// Releases what the body owns before the body itself, since the pointers live in it. The objects
// linked by Init are not released here: they belong to the caller. The body came from plain
// operator new, so it goes back through operator delete with no destructor run.
CDrvProcessCommands::~CDrvProcessCommands() {
  if (!m_pbody) return;
  OsMemFree(m_pbody->commandarea.szSetValue);
  m_pbody->commandarea.szSetValue = nullptr;
  OsMemFree(m_pbody->pszTwainDirectTask);
  m_pbody->pszTwainDirectTask = nullptr;
  OsMemFree(m_pbody->pszImageReport);
  m_pbody->pszImageReport = nullptr;
  OsMemDelete(m_pbody->posxmlReply);
  OsMemDelete(m_pbody->poverride);
  operator delete(m_pbody);
  m_pbody = nullptr;
}

// Keeps the pointers as given, without taking ownership. A null database is accepted here and
// leaves the debug and simulation records null too.
EOSSTS CDrvProcessCommands::Init(CDrvCommandFsm* a_pdrvcommandfsm, CDatabase* a_pdatabase, CDev* a_pdev,
                                 CDrvGui* a_pdrvgui, CDriver* a_pdriver) {
  OS_BODY_OR_RETURN(m_pbody, OS_LOG_PROGRAM, "m_pbody is null...", OS_STS_FAIL);
  m_pbody->pdrvcommandfsm = a_pdrvcommandfsm;
  m_pbody->pdatabase = a_pdatabase;
  m_pbody->pdev = a_pdev;
  m_pbody->pdrvgui = a_pdrvgui;
  m_pbody->pdriver = a_pdriver;
  m_pbody->pdbdebug = a_pdatabase ? a_pdatabase->GetDebug() : nullptr;
  m_pbody->pdbsimulation = a_pdatabase ? a_pdatabase->GetSimulation() : nullptr;
  return OS_STS_SUCCESS;
}

// Three results have a word of their own; any other value, including one added later, is answered
// as "fail".
const char* CDrvProcessCommands::GetLexiconStatusFromEdbsts(EDBSTS a_edbsts) {
  switch (a_edbsts) {
    case DB_STS_SUCCESS:
      return "success";
    case DB_STS_BADVALUE:
      return "badvalue";
    case DB_STS_NOTAVAILABLE:
      return "notavailable";
    default:
      return "fail";
  }
}

// Uses the body and its database unchecked, so both must be present; PendingCommand tests them
// before it calls.
void CDrvProcessCommands::ReplyStatus(const char* a_szStatus) {
  m_pbody->pdatabase->CreateTaskReportStatus(a_szStatus, nullptr, true);
}

// The failure is returned even when there is no database to write the reply into.
EOSSTS CDrvProcessCommands::PendingCommand(OsXmlCallback* a_posxmlcallback) {
  OSLOG(OS_LOG_ERROR, "command not carried out...<%s>", a_posxmlcallback ? a_posxmlcallback->szName : "");
  if (m_pbody && m_pbody->pdatabase) ReplyStatus("fail");
  return OS_STS_FAIL;
}

// Succeeds so that dispatch goes on to the command's own handler, which gives the one answer.
EOSSTS CDrvProcessCommands::PendingArgument(OsXmlCallback*) { return OS_STS_SUCCESS; }

// Each twin calls the member of its name on the object the grammar bound.
// A command object without a body runs no handler: the task stops.
#define DRV_DEFINE_TWIN(name, kind)                                                              \
  EOSSTS CDrvProcessCommands::CDrvProcessCommands_##name(OsXmlCallback* a_posxmlcallback) {      \
    CDrvProcessCommands* self = static_cast<CDrvProcessCommands*>(a_posxmlcallback->pvObject);   \
    OS_BODY_OR_RETURN(self->m_pbody, OS_LOG_PROGRAM, "m_pbody is null...", OS_STS_FAIL);         \
    return self->name(a_posxmlcallback);                                                          \
  }
// The header declares the handlers from this same list, so a name added there gets its declaration
// and its twin together, but still needs a member body.
DRV_HANDLERS_ALL(DRV_DEFINE_TWIN)
#undef DRV_DEFINE_TWIN
