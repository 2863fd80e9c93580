// The driver's side of a UI program's two one-way channels, as the GUI and
// the driver assistant both run them: the two endpoints and their
// description for the program, the wait for the model the program shows,
// the three channel threads with the two accepts, the undoing of a start
// that failed, and the reader's loop that cuts the byte stream into tasks.
// The object holds only the three records and names; it is made where it
// is used.
#ifndef DRV_CDRVCHANNELPAIR_H
#define DRV_CDRVCHANNELPAIR_H

#include <atomic>
#include <cstddef>
#include <functional>

#include "os/os_cossocket.h"
#include "os/os_types.h"

class CDatabase;
class COsThread;
class CDrvTaskMgr;

// How a program's channels are called: in the log, to the endpoints and to
// the three threads.
struct DrvChannelNames {
  const char* szProgram;     // "GUI", "Driver Assistant"
  const char* szWriter;      // the driver-to-program endpoint, "DRV2GUI"
  const char* szReader;      // the program-to-driver endpoint, "GUI2DRV"
  const char* szReaderTag;   // the reader's log tag, "g2drv"
  const char* szDispatcherThread;
  const char* szWriterThread;
  const char* szReaderThread;
};

// The three thread procedures, each given the program's object.
struct DrvChannelProcs {
  void* (*pfnDispatcher)(void*);
  void* (*pfnWriter)(void*);
  void* (*pfnReader)(void*);
  void* pvArg;
};

class CDrvChannelPair {
 public:
  CDrvChannelPair(CDrvTaskMgr* a_pwriter, CDrvTaskMgr* a_preader, CDrvTaskMgr* a_pdispatcher,
                  const DrvChannelNames& a_names);

  // Fresh endpoints of the two kinds, listening, described in
  // VSQ_UISOCKETS for the program at a_szPath; the description is left in
  // the buffer.
  EOSSTS OpenEndpoints(EOSSOCKETTYPE a_eWriter, EOSSOCKETTYPE a_eReader, const char* a_szPath, char* a_szUiSockets,
                       unsigned long a_u32Size);
  // The program shows the model: true once the database knows it, false
  // when the wait ran out or the start is to stop.  The name the wait saw
  // is left in the buffer.
  bool WaitForModel(CDatabase* a_pdatabase, COsThread* a_pstart, const std::atomic<bool>& a_blStopping,
                    char* a_szModel, size_t a_u64Size);
  // Starts the three threads and accepts the program on both endpoints,
  // each thread let go and waited for in turn.  A stop of a_pacceptCancel
  // (may be null) ends an accept early.
  EOSSTS Connect(COsThread* a_pstart, const DrvChannelProcs& a_procs, COsThread* a_pacceptCancel);
  // What a failed start leaves behind: waits cancelled, the three threads
  // stopped, both endpoints closed.
  void Undo();

  // The reader thread's work until its channel ends.  a_take gets each
  // whole task with the ring slot it may fill and says whether to read on;
  // a_lost is told of a failed read.  The endpoint is closed on the way out.
  void Read(COsThread* a_posthread, const std::function<bool(const char*, size_t, unsigned)>& a_take,
            const std::function<void()>& a_lost);

 private:
  bool WaitReady(CDrvTaskMgr* a_pdrvtaskmgr, COsThread* a_pstart);
  bool WaitFor(CDrvTaskMgr* a_pdrvtaskmgr, COsThread* a_pstart, const std::function<bool()>& a_reported);
  bool TakeMessages(COsThread* a_posthread, size_t* a_pu64Held, unsigned* a_puSlot,
                    const std::function<bool(const char*, size_t, unsigned)>& a_take);

  CDrvTaskMgr* m_pwriter;
  CDrvTaskMgr* m_preader;
  CDrvTaskMgr* m_pdispatcher;
  DrvChannelNames m_names;
};

#endif
