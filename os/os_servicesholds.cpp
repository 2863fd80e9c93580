// Who holds the running platform services.  A host's own start and stop
// are one hold among the library's: the count of the task entries, the log
// collector's hold and the resource compiler's, and every entry's call in
// progress.  The services stop when the last of them lets go, so that no
// stop frees what another caller still uses.  Everything here runs under
// the services' turn, taken only for the decision: no entry's call runs
// under it.
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_servicesturn.h"

namespace {

// The library's holds: each a start of its own or a join of services that
// ran already.
int s_iHolds = 0;
// The entries' calls between their arrival and their return.
int s_iCalls = 0;
// The host started the services (or joined the library's) and has not
// stopped them.
bool s_blHostHolds = false;

// Services that nobody holds any more stop, unless a call is still in
// progress: the last call to return stops them then.
void StopUnheld() {
  if (OsServicesRunningInTurn() && !s_blHostHolds && s_iHolds == 0 && s_iCalls == 0) OsServicesStopInTurn();
}

}  // namespace

bool OsServicesRunningInTurn() { return g_poslog || g_posmem || g_poscfg; }

bool OsServicesLibraryUsesInTurn() { return OsServicesRunningInTurn() && (s_iHolds > 0 || s_iCalls > 0); }

void OsServicesHoldInTurn() { ++s_iHolds; }

void OsServicesReleaseInTurn() {
  if (s_iHolds > 0) --s_iHolds;
  StopUnheld();
}

void OsServicesHostHoldsInTurn(bool a_blHolds) { s_blHostHolds = a_blHolds; }

OsServicesCall::OsServicesCall() {
  OsServicesTurn turn;
  ++s_iCalls;
}

OsServicesCall::~OsServicesCall() {
  OsServicesTurn turn;
  --s_iCalls;
  StopUnheld();
}
