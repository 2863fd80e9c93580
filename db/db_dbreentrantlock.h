// The database's lock.  A thread that holds it re-enters it with a look at
// the holder and a count, without a call into the thread library: a report
// holds it for its walk while each of its hundreds of reads takes it again.
#ifndef DB_DBREENTRANTLOCK_H
#define DB_DBREENTRANTLOCK_H

#include <atomic>
#include <mutex>
#include <thread>

class DbReentrantLock {
 public:
  void lock() {
    const std::thread::id self = std::this_thread::get_id();
    // Only the holder stores its own id here, and clears it before it lets
    // go, so a thread that reads its own id holds the lock.
    if (m_idHolder.load(std::memory_order_relaxed) == self) {
      ++m_u32Depth;
      return;
    }
    m_mutex.lock();
    m_idHolder.store(self, std::memory_order_relaxed);
    m_u32Depth = 1;
  }
  void unlock() {
    if (--m_u32Depth) return;
    m_idHolder.store(std::thread::id(), std::memory_order_relaxed);
    m_mutex.unlock();
  }

 private:
  std::mutex m_mutex;
  std::atomic<std::thread::id> m_idHolder{};
  unsigned int m_u32Depth = 0;  // the holder's alone
};

#endif
