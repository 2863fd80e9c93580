// Host tasks through the driver's admission and the dispatcher with the
// host-command grammar loaded: arbitrary bytes are scanned and parsed for
// their commands, admitted by the state machine and walked against the
// grammar, whose handlers read and store what a task gives them.  The
// reply they write, which DriverEntry hands to the host, must be
// well-formed XML.
#include <cstdint>
#include <string>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvdispatch.h"
#include "drv/drv_cdrvgui.h"
#include "drv/drv_cdrvtaskcommands.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  static Driver* driver = new Driver();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  CDrvTaskCommands scanned, parsed;
  scanned.Scan(text.c_str());
  parsed.Parse(text.c_str());
  // The first byte picks the state the task meets.
  driver->fsm.ResetCommandFsm(a_size && (a_data[0] & 1) ? DRV_STATE_INITIALIZED : DRV_STATE_CLOSED);
  driver->database.GetXmlTask()->Clear();
  CDrvTaskCommands commands;
  EOSSTS sts = driver->dispatch.Load(text.c_str(), &commands);
  if (sts == OS_STS_SUCCESS) sts = driver->dispatch.ProcessLoaded();
  driver->fsm.ChangeState(sts);
  FuzzExpectWellFormed(driver->database.GetXmlTask()->GetTaskBuffer());
  return 0;
}
