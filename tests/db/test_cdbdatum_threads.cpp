// The database state word and the change marks are written by the host
// thread, the GUI dispatcher, the scan thread and device callbacks at once.
// Built under ThreadSanitizer by "make tsan".
#include <gtest/gtest.h>

#include <thread>

#include "tests/db/test_dbcatalogue_support.h"

namespace {

class DbThreads : public dbtest::CatalogueTest {};

// Each thread owns one state and sets and clears it many times; no bit of
// another thread is lost and none stays set.
TEST_F(DbThreads, StateBitsAreNeitherLostNorStuck) {
  const int states[] = {DB_STATE_HOSTCOMMAND, DB_STATE_GUIDISPATCHER, DB_STATE_SCAN, DB_STATE_DEVICEUPDATE};
  CDbDatum::SetDbState(DB_STATE_SENDCONFIG);  // held throughout by nobody in the race
  std::vector<std::thread> threads;
  for (int state : states)
    threads.emplace_back([state] {
      for (int i = 0; i < 20000; i++) {
        CDbDatum::SetDbState(state);
        if (!CDbDatum::TestDbState(state)) ADD_FAILURE() << "lost " << state;
        CDbDatum::ClearDbState(state);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(1u << DB_STATE_SENDCONFIG, CDbDatum::ms_pdatumcommon->u32State.load());
}

// Marks set and cleared by several threads keep the counts equal to the
// entries, and walks in parallel see only datums that were marked.
TEST_F(DbThreads, MarksAndCountsStayConsistent) {
  std::vector<CDbDatum*> camera;
  for (CDbDatum* d : m_datums)
    if (d->GetWindow() == 0 && d->GetBin() >= DB_BIN_BITONAL_FRONT && d->GetAccess() != DB_ACCESS_UNDEFINED)
      camera.push_back(d);
  ClearMarks();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 500; round++)
        for (size_t i = t; i < camera.size(); i += 2) {
          Notify()->Set(DB_NOTIFY_SIDES | DB_NOTIFY_IMAGES | DB_NOTIFY_VALUE, camera[i]);
          if (round % 2) Notify()->Reset(DB_NOTIFY_SIDES | DB_NOTIFY_IMAGES, camera[i]);
        }
    });
  threads.emplace_back([&] {
    for (int round = 0; round < 500; round++)
      for (CDbDatum* d = Notify()->GetFirst(DB_NOTIFY_VALUE); d; d = Notify()->GetNext(DB_NOTIFY_VALUE, d))
        if (d->GetBin() < DB_BIN_BITONAL_FRONT) ADD_FAILURE() << "unmarked datum seen";
  });
  for (std::thread& t : threads) t.join();
  unsigned int sides = 0;
  for (CDbDatum* d = Notify()->GetFirst(DB_NOTIFY_SIDES); d; d = Notify()->GetNext(DB_NOTIFY_SIDES, d)) sides++;
  EXPECT_EQ(sides, Notify()->GetSidesCount());
  unsigned int images = 0;
  for (CDbDatum* d = Notify()->GetFirst(DB_NOTIFY_IMAGES); d; d = Notify()->GetNext(DB_NOTIFY_IMAGES, d)) images++;
  EXPECT_EQ(images, Notify()->GetImagesCount());
}

}  // namespace
