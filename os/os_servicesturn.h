// One call at a time through the platform services' start and stop.  The
// exports OsServicesStart, OsServicesStop and OsServicesProcessInterfaceOpen
// each take the turn for their call.  The library's own entries that decide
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

#endif
