// A caller's wait for the scan's next entry, what cuts it short, and which
// scan a host's poll is for.  The host's entry point knows no device
// object: it counts here the commands that end or stop the scan from the
// moment they arrive until they are let in, and marks each host task's
// thread with the host scan that was the latest when the task arrived.
// Every wait of a caller on the output queue looks at those counts, so
// that no call left waiting survives into the next scan, and a poll that
// another thread's scan begin overtook answers for the scan it came for.
#ifndef DEV_OUTPUTWAIT_H
#define DEV_OUTPUTWAIT_H

// What an arriving command does to the polls waiting for the scan's
// output: an end (of the scan, the session or the interface) has them
// answer that the scan is over; a stop request, which lets the scan hand
// out what it holds, has them answer that nothing is ready yet.
enum EDEVOUTPUTEND : int {
  DEV_OUTPUTEND_STOP,
  DEV_OUTPUTEND_END,
};

// A command that ends or stops the scan has arrived and waits to be let
// in; it is let in.
void DevOutputEndArriving(EDEVOUTPUTEND a_edevoutputend);
void DevOutputEndLetIn(EDEVOUTPUTEND a_edevoutputend);

// Whether a command that ends the scan or the session, or one that stops
// it, waits to be let in.
bool DevOutputEndPending();
bool DevOutputStopPending();

// A host's task arrives on the calling thread and leaves it.
void DevOutputTaskArrives();
void DevOutputTaskLeaves();

// A host's scan begins: polls that arrived before it are for the scans
// before it, the calling task's own for it.
void DevOutputHostScanBegins();
// The number of the latest host scan begun (0 before the first).
unsigned long long DevOutputHostScan();
// Whether the calling thread's host task arrived before the host scan of
// that number began.
bool DevOutputArrivedBefore(unsigned long long a_u64HostScan);

// What a waiting caller looks at again has changed: counted, so that a
// caller that reads the count before it lets go of what it holds misses no
// change.  The wait returns on a change after the one seen, or at the time
// given.
unsigned long long DevOutputChanges();
void DevOutputAwaitChange(unsigned long long a_u64Seen, int a_iMilliseconds);

// Waits up to the time given, or until an end arrives or a scan thread
// ends, whichever is first.
void DevOutputWait(int a_iMilliseconds);

// A scan thread has queued its last entry and ended.
void DevOutputThreadEnded();

#endif
