// The database's re-entrant lock: one holder at a time however deep each
// thread nests it, taken again by its holder without waiting, and handed
// on only when the holder has let go of every level.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "db/db_dbreentrantlock.h"

namespace {

// Takes the lock a_iDepth times, counts once at the innermost level (a
// plain count: the lock alone keeps the threads apart), lets go of each.
void CountNested(DbReentrantLock& a_lock, int a_iDepth, long* a_plCount) {
  if (a_iDepth == 0) {
    ++*a_plCount;
    return;
  }
  a_lock.lock();
  // Each level sees the count it left, whatever the other threads do.
  const long seen = *a_plCount;
  CountNested(a_lock, a_iDepth - 1, a_plCount);
  EXPECT_EQ(seen + 1, *a_plCount);
  a_lock.unlock();
}

struct Case {
  int iThreads;
  int iDepth;
};

TEST(DbReentrantLockThreads, NestedHoldersCountWithoutLosingAny) {
  const int kRounds = 2000;
  for (const Case& c : {Case{2, 1}, Case{2, 3}, Case{4, 2}, Case{8, 5}}) {
    DbReentrantLock lock;
    long count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < c.iThreads; t++)
      threads.emplace_back([&] {
        for (int i = 0; i < kRounds; i++) CountNested(lock, c.iDepth, &count);
      });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ((long)c.iThreads * kRounds, count) << c.iThreads << " threads, depth " << c.iDepth;
  }
}

// A second thread gets the lock only after the holder let go of its last
// level; the holder re-enters while the second thread waits for it.
TEST(DbReentrantLockThreads, SecondThreadWaitsForTheLastLevel) {
  for (int depth : {1, 2, 4}) {
    DbReentrantLock lock;
    std::atomic<bool> waiting{false}, taken{false};
    for (int i = 0; i < depth; i++) lock.lock();
    std::thread second([&] {
      waiting = true;
      lock.lock();
      taken = true;
      lock.unlock();
    });
    while (!waiting) std::this_thread::yield();
    // Re-entered and left again while the other thread waits.
    lock.lock();
    lock.unlock();
    for (int i = 1; i < depth; i++) {
      lock.unlock();
      EXPECT_FALSE(taken) << "depth " << depth << ", level " << i;
    }
    lock.unlock();
    second.join();
    EXPECT_TRUE(taken) << depth;
    // Once free, this thread takes it anew.
    lock.lock();
    lock.unlock();
  }
}

}  // namespace
