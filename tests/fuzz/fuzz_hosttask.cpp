// Host tasks through the driver's admission and the dispatcher with the
// host-command grammar loaded: arbitrary bytes are scanned and parsed for
// their commands, admitted by the state machine (as the same commands sent
// one task each would be) and walked against the grammar, whose handlers
// read and store what a task gives them; the machine moves as the same
// commands sent one task each would move it, up to the one that stopped
// the task.  The reply they write, which DriverEntry hands to the host,
// must be well-formed XML, also when it carries what an earlier task left.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvdispatch.h"
#include "drv/drv_cdrvgui.h"
#include "drv/drv_cdrvtaskcommands.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Driver {
  CDev dev;
  CDatabase database;
  CDrvGui gui{&database, &dev, nullptr};
  CDrvCommandFsm fsm{&gui};
  CDrvDispatch dispatch;
  Driver() { dispatch.Init(&fsm, &database, &dev, &gui, nullptr); }
};

// A machine in the state, with the UI overlay when asked: an <uibegin>
// lays it and a reset keeps it.
void Start(CDrvCommandFsm* a_pfsm, EDRVSTATE a_state, bool a_blUiMode) {
  a_pfsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
  a_pfsm->ChangeStateBy(a_blUiMode ? DRV_COMMAND_UIBEGIN : DRV_COMMAND_UIEND, OS_STS_SUCCESS);
  a_pfsm->ResetCommandFsm(a_state);
}

// Sends one command as a task of its own: admitted or not, then moved as
// its run went.
bool SendAlone(CDrvCommandFsm* a_pfsm, const std::string& a_name, bool a_blPass) {
  const std::string task = "<task><" + a_name + "/></task>";
  CDrvTaskCommands one;
  one.Parse(task.c_str());
  const bool admitted = a_pfsm->CheckValidState(&one, nullptr);
  COsXml xml;
  xml.DocumentLoad(task.c_str());
  a_pfsm->ChangeState({&xml, a_blPass ? -1 : 1});
  return admitted;
}

// Whether a machine in the state admits the commands named, sent one task
// each in turn.
bool AdmittedOneByOne(EDRVSTATE a_start, const std::vector<std::string>& a_names) {
  CDrvCommandFsm fsm(nullptr);
  Start(&fsm, a_start, false);
  for (const std::string& name : a_names)
    if (!SendAlone(&fsm, name, true)) return false;
  return true;
}

// The element names right below the task's root, every element counted.
bool TaskNames(const std::string& a_text, std::vector<std::string>* a_pnames) {
  COsXml xml;
  if (xml.DocumentLoad(a_text.c_str()) != OS_STS_SUCCESS) return false;
  CDrvTaskCommands::VisitCommands(&xml, [&](const char* a_szName) { a_pnames->push_back(a_szName); });
  return true;
}

// The state machine admits a task from a state exactly when its commands,
// sent one task each to a machine in that state, would all be admitted,
// and so would the first command of the table that it names, alone.
void ExpectWalkAsOneByOne(const std::string& a_text, const CDrvTaskCommands& a_parsed) {
  std::vector<std::string> names;
  if (!TaskNames(a_text, &names)) return;
  const DrvCommand* first = nullptr;
  const bool named = CDrvCommandFsm::GetDrvCommandFromTask(&a_parsed, &first);
  for (EDRVSTATE start : {DRV_STATE_CLOSED, DRV_STATE_INITIALIZED}) {
    const bool apart = AdmittedOneByOne(start, names) &&
                       (!named || AdmittedOneByOne(start, {CDrvTaskCommands::Name(first->edrvcommand)}));
    CDrvCommandFsm fsm(nullptr);
    fsm.ResetCommandFsm(start);
    if (fsm.CheckValidState(&a_parsed, nullptr) != apart) {
      fprintf(stderr, "the task is %s from state %d, unlike its commands one by one:\n%s\n",
              apart ? "refused" : "admitted", (int)start, a_text.c_str());
      abort();
    }
  }
}

// After the task the driver's machine stands where the commands that ran,
// sent one task each from where the task met the machine, leave it: each
// passed up to the one that stopped the task, which failed; a refused
// task moved nothing.
void ExpectMoveAsOneByOne(const std::string& a_text, EDRVSTATE a_start, bool a_blUiMode, bool a_blAdmitted,
                          int a_iStopBranch, CDrvCommandFsm* a_pfsm) {
  CDrvCommandFsm apart(nullptr);
  Start(&apart, a_start, a_blUiMode);
  std::vector<std::string> names;
  if (a_blAdmitted && TaskNames(a_text, &names)) {
    for (int branch = 1; branch <= (int)names.size() && (a_iStopBranch < 0 || branch <= a_iStopBranch); ++branch) {
      const std::string& name = names[branch - 1];
      // Only a name the state machine knows is a command of its own.
      if (CDrvTaskCommands::StateCommand(CDrvTaskCommands::CommandOf(name.c_str())) == DRV_COMMAND_NONE) continue;
      if (!SendAlone(&apart, name, branch != a_iStopBranch)) {
        fprintf(stderr, "the admitted task's command <%s> is refused sent alone:\n%s\n", name.c_str(),
                a_text.c_str());
        abort();
      }
    }
  }
  CDrvCommandFsm& fsm = *a_pfsm;
  if (fsm.GetCurrentState() != apart.GetCurrentState() || fsm.GetUiMode() != apart.GetUiMode()) {
    fprintf(stderr, "the task left state %d (UI %d) from %d, its commands one by one %d (UI %d):\n%s\n",
            (int)fsm.GetCurrentState(), (int)fsm.GetUiMode(), (int)a_start, (int)apart.GetCurrentState(),
            (int)apart.GetUiMode(), a_text.c_str());
    abort();
  }
}

// One host task as DriverEntry meets it: the first byte picks the state the
// task meets, the rest is the task.
void RunTask(Driver* a_pdriver, const std::string& a_text) {
  CDrvTaskCommands scanned, parsed;
  scanned.Scan(a_text.c_str());
  if (parsed.Parse(a_text.c_str()) == OS_STS_SUCCESS) ExpectWalkAsOneByOne(a_text, parsed);
  const EDRVSTATE start = !a_text.empty() && (a_text[0] & 1) ? DRV_STATE_INITIALIZED : DRV_STATE_CLOSED;
  a_pdriver->fsm.ResetCommandFsm(start);
  const bool uiMode = a_pdriver->fsm.GetUiMode();
  a_pdriver->database.GetXmlTask()->Clear();
  CDrvTaskCommands commands;
  EOSSTS sts = a_pdriver->dispatch.Load(a_text.c_str(), &commands);
  if (sts == OS_STS_SUCCESS) {
    a_pdriver->dispatch.ProcessLoaded();
    const DrvTaskRun run = a_pdriver->dispatch.GetTaskRun();
    const bool admitted = a_pdriver->fsm.ChangeState(run);
    ExpectMoveAsOneByOne(a_text, start, uiMode, admitted, run.iStopBranch, &a_pdriver->fsm);
  }
  FuzzExpectWellFormed(a_pdriver->database.GetXmlTask()->GetTaskBuffer());
}

}  // namespace

// An input holds one task, or several separated by a line of four dashes
// (as the stand-in host reads its task files), run in turn: what one task
// leaves in the driver, the next one meets, so that one input can show a
// fault that takes a conversation.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static const std::string kSeparator = "\n----\n";
  FuzzServices::Get();
  static Driver* driver = new Driver();
  const std::string input(reinterpret_cast<const char*>(a_data), a_size);
  size_t start = 0;
  for (size_t end; (end = input.find(kSeparator, start)) != std::string::npos; start = end + kSeparator.size())
    RunTask(driver, input.substr(start, end - start));
  RunTask(driver, input.substr(start));
  return 0;
}
