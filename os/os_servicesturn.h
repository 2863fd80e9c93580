// One call at a time through the platform services' start and stop.  The
// exports OsServicesStart, OsServicesStop and OsServicesProcessInterfaceOpen
// each take the turn for their call, and so do the entries' calls, briefly,
// as they arrive and return.  The library's own entries that decide
// about the services (the reference count of the task entries, the log
// collector's own start) take it around the whole decision and call the
// workers below, which do the exports' work without taking it again.
// OsServicesSetArguments never takes it: a monitor thread sets arguments
// while the stop may be waiting for that thread; the arguments text has a
// turn of its own, taken after this one wherever both are held.
#ifndef OS_SERVICESTURN_H
#define OS_SERVICESTURN_H

class OsServicesTurn {
 public:
  OsServicesTurn();
  ~OsServicesTurn();
  OsServicesTurn(const OsServicesTurn&) = delete;
  OsServicesTurn& operator=(const OsServicesTurn&) = delete;
};

// The exports' work, for a caller that holds the turn.
void OsServicesStartInTurn(const char* a_szArguments);
void OsServicesStopInTurn();
void OsServicesProcessInterfaceOpenInTurn(const char* a_szTask, bool a_blClear);

// Who holds the services (os_servicesholds.cpp), for a caller that holds
// the turn.  A host's start and stop are one hold; the library's entries
// take holds of their own and count their calls in progress.  Once nothing
// holds them and no call is in progress, the services stop.
bool OsServicesRunningInTurn();
// The services run and the library holds them or has a call in progress:
// a host's start only joins them, a host's stop only lets go of the host's
// hold, and nothing is changed under them.
bool OsServicesLibraryUsesInTurn();
void OsServicesHoldInTurn();
void OsServicesReleaseInTurn();
void OsServicesHostHoldsInTurn(bool a_blHolds);

// An entry's call from its arrival to its return: the services it finds
// running are not stopped under it.  Takes the turn at each end only.
class OsServicesCall {
 public:
  OsServicesCall();
  ~OsServicesCall();
  OsServicesCall(const OsServicesCall&) = delete;
  OsServicesCall& operator=(const OsServicesCall&) = delete;
};

#endif
