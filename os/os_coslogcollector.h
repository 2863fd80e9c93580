// The cross-process log collector: one process listens on the loopback
// port and appends what other processes send to the files they name; the
// same class is the sending side when it is given a log file name.
#ifndef OS_COSLOGCOLLECTOR_H
#define OS_COSLOGCOLLECTOR_H

class COsLogCollectorImpl;

class COsLogCollector {
 public:
  // No name (null or empty): the collector.  A name: a client.
  explicit COsLogCollector(const char* a_szLogFile);
  ~COsLogCollector();
  COsLogCollector(const COsLogCollector&) = delete;
  COsLogCollector& operator=(const COsLogCollector&) = delete;

  bool Start();
  void Stop();
  void Show();
  void Send(const char* a_szLogFile, const char* a_szData, unsigned long a_u32Size);

 private:
  COsLogCollectorImpl* m_poslogcollectorimpl;
};

#endif
