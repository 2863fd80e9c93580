// The value road from several threads at once: the host, the GUI
// dispatcher and device callbacks set values together, and each set's rule
// pass must see the value its own set stored, never one that another
// thread slipped in between the store and the pass.  The feeder-loaded
// cache is read from several threads too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/db/test_dbroad_support.h"

namespace {

using dbroad::kMachine;

thread_local int t_iStored = -1;
std::atomic<int> g_iMismatches{0};
std::atomic<int> g_iPasses{0};

// A rule that checks, inside the pass, the value of the setting whose
// change started it.
class WatchingRange : public CDbRange {
 public:
  EOSSTS FixCurrent() override {
    CDbDatum* modified = CDbDatum::GetModified();
    if (modified && modified->GetId() == DB_ID_ALARMVOLUME) {
      g_iPasses++;
      if (modified->GetCurrentLongNoCallback() != t_iStored) g_iMismatches++;
    }
    return OS_STS_SUCCESS;
  }
};

// The device is asked; its answer is already in place.
std::atomic<int> g_iFeederAsked{0};
EOSSTS FeederLoaded(void*) {
  g_iFeederAsked++;
  return OS_STS_SUCCESS;
}

class ValueRoadThreads : public dbroad::RoadTest {};

TEST_F(ValueRoadThreads, EachPassSeesItsOwnStore) {
  Range(DB_ID_ALARMVOLUME, kMachine, DB_ACCESS_READWRITE, 0, 1000, 1, 0);
  CDbDatum*& cell = Cell(DB_ID_BATCHCOUNT, DB_BIN_MACHINE);
  delete cell;
  cell = nullptr;
  WatchingRange* rule = new WatchingRange;
  rule->InitRangeLong(DB_ID_BATCHCOUNT, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 0, 0, 10, 1, 0, 0, 10, 1);
  rule->InitCDbDatum(DB_ID_BATCHCOUNT, DB_BIN_MACHINE, rule);
  m_datums.push_back(rule);
  CDbDatum* datum = At(0, DB_ID_ALARMVOLUME, DB_BIN_MACHINE);
  const int kThreads = 3, kSets = 60;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSets; i++) {
        int value = 1 + t + kThreads * i;
        t_iStored = value;
        EXPECT_EQ(DB_STS_SUCCESS, m_db->SetCurrentLong(datum, value, false));
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, g_iMismatches.load());
  EXPECT_EQ(kThreads * kSets, g_iPasses.load());
}

TEST_F(ValueRoadThreads, FeederLoadedCacheReadTogether) {
  Enum(DB_ID_FEEDERLOADED, kMachine, DB_ACCESS_READWRITE, {1, 2}, 2);
  At(0, DB_ID_FEEDERLOADED, DB_BIN_MACHINE)->RegisterCallback(DB_CALLBACK_GETLONG, FeederLoaded, nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> loaded{0};
  for (int t = 0; t < 3; t++)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; i++)
        if (m_db->GetFeederLoaded() == 2) loaded++;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(150, loaded.load());
  // Within two seconds the device is asked by only a few of the 150 reads.
  EXPECT_GE(g_iFeederAsked.load(), 1);
  EXPECT_LE(g_iFeederAsked.load(), 3);
}

}  // namespace
