// The commands one host task names: the elements right below its <task>
// element, read from the parsed task.  Every decision taken on a task's
// command (which locks it takes, whether it ends the driver, which row of
// the state machine it takes, whether the state admits each in turn) is
// made from these, so that text inside a value (a CDATA section holding
// "<interfaceclose>", an argument holding "<action>status") never counts as
// a command.
#ifndef DRV_CDRVTASKCOMMANDS_H
#define DRV_CDRVTASKCOMMANDS_H

#include <cstdint>

#include <cstring>

#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvcommandwalk.h"
#include "os/os_cosxml.h"
#include "os/os_types.h"

// The grammar's commands that the state machine does not know, numbered
// after its own (EDRVCOMMAND 1 to 55).
enum EDRVTASKCOMMAND : int {
  DRV_TASKCOMMAND_ECDOCUSTOMLEARNVARIABILITY = DRV_COMMAND_LAST,
  DRV_TASKCOMMAND_GETCONSUMABLEMETERS,
  DRV_TASKCOMMAND_RESETCONSUMABLEMETER,
  DRV_TASKCOMMAND_SETCONSUMABLEMETER,
  DRV_TASKCOMMAND_RENAME,
  DRV_TASKCOMMAND_SETMANY,
  // Not grammar commands: the driver object answers them itself.
  DRV_TASKCOMMAND_RESOURCELOCK,
  DRV_TASKCOMMAND_RESOURCEUNLOCK,
  DRV_TASKCOMMAND_LAST,
};

class CDrvTaskCommands {
 public:
  // Parses the text with a document of its own; 18 when it cannot be
  // parsed (no command is then named).
  EOSSTS Parse(const char* a_szTask);
  // Reads a document already loaded; its cursor is left on the root.
  EOSSTS Read(COsXml* a_posxml);
  // Names the commands of a text without a document, for the entry points
  // that must decide before the platform services (and their memory) run.
  // It tells only which commands the task names (not the export's action
  // nor the get's id); 18 when the text ends inside an element.
  EOSSTS Scan(const char* a_szTask);
  // The scan itself: a_pfnVisit(name, length, argument) for each element
  // right below the root <task>, in text order, CDATA sections and quoted
  // attribute values passed over.
  typedef void (*NameVisitor)(const char* a_szName, size_t a_u32Length, void* a_pvArg);
  static EOSSTS ScanNames(const char* a_szTask, NameVisitor a_pfnVisit, void* a_pvArg);
  void Clear();

  // a_iCommand is an EDRVCOMMAND or an EDRVTASKCOMMAND.  A <setmany> also
  // names <set>, whose elements it holds.
  bool Has(int a_iCommand) const;
  // The lowest command from a_iFirst up to (not including) a_iLast that
  // the task names; DRV_COMMAND_NONE when there is none.
  int FirstOf(int a_iFirst, int a_iLast) const;
  // The state machine walked through the task's commands in their order,
  // repeated ones included; a <setmany> steps as one <set>.
  const CDrvCommandWalk& Walk() const { return m_walk; }
  // An <export> whose <action> begins with "status".
  bool IsExportStatus() const { return m_blExportStatus; }
  // A <get> whose <id> is "eventlist".
  bool IsEventListPoll() const { return m_blEventListPoll; }

  // The element name of a command, without its brackets; null when unknown.
  static const char* Name(int a_iCommand);

  // The command of that element name (an EDRVCOMMAND or an
  // EDRVTASKCOMMAND), or DRV_COMMAND_NONE.
  static int CommandOf(const char* a_szName);
  // The state machine's command that a command is taken for: a <setmany>
  // for <set>, whose elements it holds; DRV_COMMAND_NONE for the grammar's
  // commands the machine does not know.
  static EDRVCOMMAND StateCommand(int a_iCommand);

  // Calls a_visit(name) with the cursor on each element right below the
  // root <task> of a loaded document, in document order; the cursor is
  // left on the root.  An element whose name is too long for a command is
  // visited with an empty name, so that a visit counts every element.  18
  // when nothing is loaded; a root of another name names no command.
  template <class Visit>
  static EOSSTS VisitCommands(COsXml* a_posxml, Visit a_visit) {
    if (!a_posxml || a_posxml->NodeRewind() != OS_STS_SUCCESS) return OS_STS_PARSE;
    char name[kNameSize];
    if (a_posxml->NodeGetName(name, sizeof name) != OS_STS_SUCCESS || strcmp(name, "task") != 0)
      return OS_STS_SUCCESS;
    for (EOSSTS sts = a_posxml->NodeChild(); sts == OS_STS_SUCCESS; sts = a_posxml->NodeSibling())
      a_visit(a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS ? name : "");
    a_posxml->NodeRewind();
    return OS_STS_SUCCESS;
  }

 private:
  // A command name is at most this long; longer elements name no command.
  static const int kNameSize = 32;

  // The command of that element name, or DRV_COMMAND_NONE.
  static int CommandOf(const char* a_szName, size_t a_u32Length);
  void NameCommand(int a_iCommand);
  void ReadCommand(COsXml* a_posxml, const char* a_szName);

  uint64_t m_u64Commands = 0;
  CDrvCommandWalk m_walk;
  bool m_blExportStatus = false;
  bool m_blEventListPoll = false;
};

#endif
