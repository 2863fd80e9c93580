// The locked linked list: placement, walking, removal and the pool.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "os/os_coslnk.h"
#include "os/os_cosmem.h"

namespace {

class LnkTest : public ::testing::Test {
 protected:
  COsMem m_mem{OS_MEM_METHOD_MALLOC, 1};

  // The items of a list in walking order.
  static std::vector<int> Walk(COsLnk* a_plnk) {
    std::vector<int> out;
    for (void* p = a_plnk->GetFirstAndLock(__func__, __FILE__, __LINE__, true); p; p = a_plnk->GetNext(p))
      out.push_back(*static_cast<int*>(p));
    a_plnk->Unlock();
    return out;
  }
};

}  // namespace

TEST_F(LnkTest, PlacementAppendNewHeadAndAfter) {
  COsLnk lnk(sizeof(int), 4);
  int v[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(lnk.Add(&v[0]));
  ASSERT_TRUE(lnk.Add(&v[1]));
  void* first = lnk.GetFirstAndLock(__func__, __FILE__, __LINE__, true);
  lnk.AddAndLock(&v[2], nullptr, false, true);  // new head, lock held by the walk
  lnk.AddAndLock(&v[3], first, false, false);   // after the item 1
  int missing = 99;
  lnk.AddAndLock(&v[4], &missing, false, false);  // not in the list: appended
  lnk.Unlock();
  EXPECT_EQ((std::vector<int>{3, 1, 4, 2, 5}), Walk(&lnk));
}

TEST_F(LnkTest, NewHeadIntoEmptyListAndEmptyWalkKeepsLock) {
  COsLnk lnk(sizeof(int), 2);
  EXPECT_EQ(nullptr, lnk.GetFirstAndLock("f", "file", 1, true));
  lnk.Unlock();  // a null result still leaves the lock held
  EXPECT_EQ(nullptr, lnk.GetFirstAndLock("f", "file", 0, true)) << "line 0 is refused without locking";
  EXPECT_TRUE(lnk.IsEmpty());  // would spin forever if the lock had been taken
  int v = 7;
  EXPECT_TRUE(lnk.Add(&v, nullptr, true));
  EXPECT_EQ((std::vector<int>{7}), Walk(&lnk));
}

TEST_F(LnkTest, FindRemoveAndRemoveAll) {
  COsLnk lnk(sizeof(int), 3);
  for (int i = 0; i < 7; ++i) lnk.Add(&i);
  int key = 4;
  int* found = static_cast<int*>(lnk.FindAndLock("f", "file", 1, &key));
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(4, *found);
  lnk.Unlock();
  EXPECT_EQ(nullptr, lnk.FindAndLock("f", "file", 1, nullptr));
  EXPECT_FALSE(lnk.IsEmpty()) << "a null key leaves the lock free";
  lnk.Remove(&key, false, true);
  key = 0;
  lnk.Remove(&key, false, true);  // the head
  EXPECT_EQ((std::vector<int>{1, 2, 3, 5, 6}), Walk(&lnk));
  lnk.Remove(nullptr, true, true);
  EXPECT_TRUE(lnk.IsEmpty());
  int again = 42;
  EXPECT_TRUE(lnk.Add(&again));
  EXPECT_EQ((std::vector<int>{42}), Walk(&lnk));
}

TEST_F(LnkTest, PoolGrowsAndGivesBackABlockLazily) {
  COsLnk lnk(sizeof(int), 4);
  for (int i = 0; i < 5; ++i) lnk.Add(&i);  // the fifth needs a second block
  int key = 4;
  lnk.Remove(&key, false, true);  // second block free, but no spare slot in the first
  for (int k : {0, 1}) lnk.Remove(&k, false, true);
  EXPECT_EQ((std::vector<int>{2, 3}), Walk(&lnk));
  for (int i = 10; i < 16; ++i) lnk.Add(&i);  // reuses free slots first, in slot order
  EXPECT_EQ((std::vector<int>{2, 3, 10, 11, 12, 13, 14, 15}), Walk(&lnk));
}

TEST_F(LnkTest, CompareIsUnsignedBytewise) {
  unsigned char item = 0x80, key = 0x01;
  EXPECT_EQ(1, OsLnkCompareCallback(&item, &key, 1));
  EXPECT_EQ(-1, OsLnkCompareCallback(&key, &item, 1));
  EXPECT_EQ(0, OsLnkCompareCallback(&key, &item, 0));
  EXPECT_EQ(-999, OsLnkCompareCallback(nullptr, &item, 1));
}

TEST_F(LnkTest, ConcurrentAddsAndRemovesKeepTheListWhole) {
  COsLnk lnk(sizeof(int), 8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&lnk, t] {
      for (int i = 0; i < 500; ++i) {
        int v = t * 1000 + i;
        lnk.Add(&v);
        if (i % 2) lnk.Remove(&v, false, true);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(4u * 250u, Walk(&lnk).size());
}
