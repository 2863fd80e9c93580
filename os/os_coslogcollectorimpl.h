// The log collector's body and the record of one accepted connection.
// Internal to the log collector's sources.
#ifndef OS_COSLOGCOLLECTORIMPL_H
#define OS_COSLOGCOLLECTORIMPL_H

#include <atomic>
#include <condition_variable>
#include <mutex>

class COsFile;
class COsLnk;
class COsSocket;
class COsSync;
class COsThread;
class COsLogCollectorImpl;

// One accepted connection, kept by value in the connection list.  The
// started flag is set by the data thread once it has its own copy.
struct LogCollector {
  COsLogCollectorImpl* owner;
  COsThread* thread;
  COsSocket* socket;
  COsSync* event;
  COsFile* file;
  bool started;
};

// The file that a connection's first read names in its header, when the
// name lies inside the given log root (an absolute path under it with no
// "." or ".." component); false for a missing or refused name.
bool OsLogCollectorHeaderFile(const char* a_szFirst, const char* a_szFolder, char* a_szName,
                              unsigned long a_u32Size);

class COsLogCollectorImpl {
 public:
  explicit COsLogCollectorImpl(const char* a_szLogFile);

  bool Start();
  void Stop();
  void Show();
  void Send(const char* a_szLogFile, const char* a_szData, unsigned long a_u32Size);
  void LogAccept();
  void LogData(LogCollector* a_plogcollector);

  char m_szAddress[256];
  char m_szPort[16];
  char m_szLogFile[512];
  COsThread* m_posthreadAccept = nullptr;
  COsSync* m_possyncStop = nullptr;
  COsLnk* m_poslnk = nullptr;
  COsSocket* m_possocketClient = nullptr;
  bool m_blHeaderSent = false;

 private:
  bool StartCollector();
  bool StartClient();
  bool ReadRendezvous();
  bool ConnectClient();
  void DestroyCollectorObjects();
  void RemoveFinished();
  bool FillRecord(LogCollector* a_plogcollector);
  bool Listen(COsSocket* a_possocket);
  bool OpenNamedFile(LogCollector* a_plogcollector, const char* a_szFirst);
  void SetReady(bool a_blAccepting);
  bool WaitForAccepting();

  // The folder that senders may name files in: the log root below which
  // the installation's processes make their log folders, taken when it
  // starts.
  char m_szFolder[512] = "";
  // What the accept thread made of its start: 0 not yet told, 1 accepting,
  // -1 failed.
  std::mutex m_mutexReady;
  std::condition_variable m_condReady;
  int m_iReady = 0;
  // The rendezvous file, held open (and its first byte locked) by the
  // accept thread while it accepts.
  int m_iRendezvous = -1;
  // Lets Stop end the accept thread's wait for a connection.
  std::mutex m_mutexListen;
  COsSocket* m_possocketListening = nullptr;
  std::atomic<bool> m_blStopping{false};
};

#endif
