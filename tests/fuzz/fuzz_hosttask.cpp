// Host tasks through the driver's admission and the dispatcher with the
// host-command grammar loaded: arbitrary bytes are scanned and parsed for
// their commands, admitted by the state machine (as the same commands sent
// one task each would be) and walked against the grammar, whose handlers
// read and store what a task gives them.  The reply they write, which
// DriverEntry hands to the host, must be well-formed XML, also when it
// carries what an earlier task left.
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

// Whether a machine in the state admits the commands named, sent one task
// each in turn.
bool AdmittedOneByOne(EDRVSTATE a_start, const std::vector<std::string>& a_names) {
  CDrvCommandFsm fsm(nullptr);
  fsm.ResetCommandFsm(a_start);
  for (const std::string& name : a_names) {
    CDrvTaskCommands one;
    one.Parse(("<task><" + name + "/></task>").c_str());
    const bool admitted = fsm.CheckValidState(&one, nullptr);
    fsm.ChangeState(OS_STS_SUCCESS);
    if (!admitted) return false;
  }
  return true;
}

// The state machine admits a task from a state exactly when its commands,
// sent one task each to a machine in that state, would all be admitted,
// and so would the first command of the table that it names, alone.
void ExpectWalkAsOneByOne(const std::string& a_text, const CDrvTaskCommands& a_parsed) {
  COsXml xml;
  if (xml.DocumentLoad(a_text.c_str()) != OS_STS_SUCCESS) return;
  std::vector<std::string> names;
  CDrvTaskCommands::VisitCommands(&xml, [&](const char* a_szName) { names.push_back(a_szName); });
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

// One host task as DriverEntry meets it: the first byte picks the state the
// task meets, the rest is the task.
void RunTask(Driver* a_pdriver, const std::string& a_text) {
  CDrvTaskCommands scanned, parsed;
  scanned.Scan(a_text.c_str());
  if (parsed.Parse(a_text.c_str()) == OS_STS_SUCCESS) ExpectWalkAsOneByOne(a_text, parsed);
  a_pdriver->fsm.ResetCommandFsm(!a_text.empty() && (a_text[0] & 1) ? DRV_STATE_INITIALIZED : DRV_STATE_CLOSED);
  a_pdriver->database.GetXmlTask()->Clear();
  CDrvTaskCommands commands;
  EOSSTS sts = a_pdriver->dispatch.Load(a_text.c_str(), &commands);
  if (sts == OS_STS_SUCCESS) sts = a_pdriver->dispatch.ProcessLoaded();
  a_pdriver->fsm.ChangeState(sts);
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
