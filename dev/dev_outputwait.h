// A caller's wait for the scan's next entry, and what cuts it short: the
// end of a scan thread, and a host command that ends the scan or the
// session arriving while the wait holds the host's entry point.  The
// host's entry point counts such commands from the moment they arrive
// until they are let in; every wait of a caller on the output queue looks
// at that count, so that no call left waiting survives into the next scan.
#ifndef DEV_OUTPUTWAIT_H
#define DEV_OUTPUTWAIT_H

// A command that ends the scan or the session has arrived and waits to
// be let in; it is let in.
void DevOutputEndArriving();
void DevOutputEndLetIn();

// Whether a command that ends the scan or the session waits to be let in.
bool DevOutputEndPending();

// Waits up to the time given, or until an end arrives or a scan thread
// ends, whichever is first.
void DevOutputWait(int a_iMilliseconds);

// A scan thread has queued its last entry and ended.
void DevOutputThreadEnded();

#endif
