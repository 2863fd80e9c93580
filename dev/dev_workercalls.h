// The calls a calibration's or the diagnostics' worker thread makes into
// the device, as the begins see them.  While a worker is inside such a
// call the device is busy with it: nothing that would reach a device
// begins beside it, in its own open or another of the process (as with a
// thread left behind).  Once the session the worker served has ended, it
// makes no call more, and one it comes back from changes nothing: what it
// would still send or set belongs to a session that is over.
#ifndef DEV_WORKERCALLS_H
#define DEV_WORKERCALLS_H

#include <mutex>

class DevWorkerCalls {
 public:
  // A new run of the worker, for the session now open; the worker is
  // named in the refusals its calls cause.
  void Open(const char* a_szWhat);
  // The session is over: no call begins from now on, and one the worker
  // is inside changes nothing when it comes back.
  void Seal();
  // The owner is about to stop the worker to start another run: sealed as
  // above unless the worker is inside a call now (false, nothing changes:
  // the call is the earlier run's and ends it as it would).
  bool SealUnlessInside();
  // The worker is about to call the device: false when sealed (it calls
  // nothing and ends).
  bool Enter();
  // Whether the worker, inside a call or back from one, was sealed
  // meanwhile: it then touches nothing more and ends.
  bool Sealed();
  // The worker has done what it had to do after its calls.
  void Leave();
  // The worker's object went to the record of threads left behind, which
  // refuses the begins from now on; the worker itself never leaves.
  void Forget();
  // Inside a call for a session that is over: a stop has nothing to wait
  // for, as the worker changes nothing when it comes back.
  bool SealedInside();
  // What a worker of the process inside a device call now is doing; null
  // when none is.
  static const char* AnyInside();

 private:
  std::mutex m_mutex;
  const char* m_szWhat = "";
  bool m_blInside = false;
  bool m_blSealed = false;
};

#endif
