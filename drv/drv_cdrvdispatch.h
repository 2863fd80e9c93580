// The host-command dispatcher: parses a host task, walks it against the
// host-command grammar and calls the bound handlers in document order.  The
// handler of <task> is its own: it numbers the reply and asks the command
// state machine whether the command is allowed.
#ifndef DRV_CDRVDISPATCH_H
#define DRV_CDRVDISPATCH_H

#include "drv/drv_cdrvtaskcommands.h"
#include "os/os_cosxml.h"
#include "os/os_types.h"

class CDatabase;
class CDev;
class CDriver;
class CDrvCommandFsm;
class CDrvGui;
class CDrvProcessCommands;

class CDrvDispatchImpl {
 public:
  COsXml* posxml = nullptr;
  const char* szTemplate = nullptr;
  CDrvCommandFsm* pdrvcommandfsm = nullptr;
  CDrvProcessCommands* pdrvprocesscommands = nullptr;
  CDatabase* pdatabase = nullptr;
  // The task the document holds, and the commands it names.
  const char* szLoadedTask = nullptr;
  CDrvTaskCommands commands;
  // The state machine admitted the loaded task: its command handlers may
  // have run.
  bool blAdmitted = false;
  // Where the walk of the loaded task stopped: which of its commands ran.
  int iStopBranch = 0;

  EOSSTS EnterTask(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvDispatchImpl_EnterTask(OsXmlCallback* a_posxmlcallback);
};

class CDrvDispatch {
 public:
  CDrvDispatch();
  ~CDrvDispatch();
  CDrvDispatch(const CDrvDispatch&) = delete;
  CDrvDispatch& operator=(const CDrvDispatch&) = delete;

  EOSSTS Init(CDrvCommandFsm* a_pdrvcommandfsm, CDatabase* a_pdatabase, CDev* a_pdev, CDrvGui* a_pdrvgui,
              CDriver* a_pdriver);
  // Parses the task and names its commands; 18 when it cannot be parsed.
  EOSSTS Load(const char* a_szTask, CDrvTaskCommands* a_pcommands);
  // Walks the task of the last Load against the grammar.
  EOSSTS ProcessLoaded();
  // Load and walk in one.
  EOSSTS Process(const char* a_szTask);
  // What of the last task ran, for the state machine's move; it reads the
  // document, so it is used before the next Load.
  DrvTaskRun GetTaskRun();

  static const char ms_szGrammar[];

 private:
  EOSSTS Failed(EOSSTS a_eosstsStatus, const char* a_szTask);

  CDrvDispatchImpl* m_pdrvdispatchimpl;
};

#endif
