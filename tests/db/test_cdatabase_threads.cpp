// The settings database reached from two threads at once, as the host
// thread and the GUI dispatcher (or a device callback) reach it: each store
// with its rule pass holds the database's lock, every read takes it too,
// the configuration is read and written through the forwarders, and every
// store gets its pass.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "db/db_cdbnotify.h"
#include "tests/db/test_cdatabase_support.h"

namespace {

using dbobjtest::CountingRange;
using dbobjtest::DatabaseTest;

class DatabaseThreads : public DatabaseTest {};

const int kStores = 200;

void Store(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum, int a_iBase) {
  for (int i = 0; i < kStores; i++) {
    DbLock lock(a_pdatabase);
    a_pdbdatum->SetCurrentLong((a_iBase + i) % 100);
    a_pdatabase->FixCurrentAll(a_pdbdatum);
    a_pdatabase->ConfigSetNumber("sheetcount", i, DB_CONFIG_TARGET_ADF);
    a_pdatabase->ConfigEnumAdd("imageformat", i % 2 ? "bw" : "rgb_24", DB_CONFIG_TARGET_SCANNER);
    a_pdatabase->ConfigGetNumber("sheetcount", DB_CONFIG_TARGET_ADF);
  }
}

TEST_F(DatabaseThreads, HostAndSecondThreadSetValuesAtOnce) {
  CDatabase* db = Build();
  ASSERT_TRUE(db->IsConstructed());
  CountingRange* brightness = AddRange(DB_ID_BRIGHTNESS, 0x4);
  CountingRange* contrast = AddRange(DB_ID_CONTRAST, 0x8);
  std::thread second(Store, db, contrast, 1);
  Store(db, brightness, 0);
  second.join();
  // No pass was skipped because another was running.
  EXPECT_EQ(2 * kStores, brightness->iFixCurrent);
  EXPECT_EQ(2 * kStores, contrast->iFixCurrent);
  EXPECT_EQ(kStores - 1, db->ConfigGetNumber("sheetcount", DB_CONFIG_TARGET_ADF));
  db->RememberAll();
  std::thread restorer([db] { db->RestoreAll(); });
  db->FixAccessAll();
  restorer.join();
  EXPECT_EQ(2, brightness->iFixAccess);
}

// A reset replaces the storage of a list that grew past its inline items;
// a reader on another thread must never be left holding the old storage.
// Reads one at a time may see the list between two resets (an index past
// the end reads 3); a reader that holds the lock sees a whole list.
TEST_F(DatabaseThreads, ReaderWalksAListWhileAnotherThreadResetsIt) {
  const int kItems = 300;
  const int kResets = 4000;
  CDatabase* db = Build();
  ASSERT_TRUE(db->IsConstructed());
  CDbEnum* list = AddEnum(DB_ID_XRESOLUTION, kItems);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < kResets; i++) {
      DbLock lock(db);
      db->EnumDeleteAllItems(list);
      db->ResetCurrent(list);
    }
    done = true;
  });
  int walks = 0;
  int odd = 0;
  while (!done || walks < 8) {
    const int count = db->EnumGetItemCount(list);
    for (int i = 0; i < count; i++) {
      const int item = db->EnumGetItem(list, i);
      if (item != 3 && item != 1000 + i) odd++;
    }
    db->GetCurrentLong(list);
    for (CDbDatum* marked = db->NotifyGetFirst(DB_NOTIFY_CONSTRAINT); marked;
         marked = db->NotifyGetNext(DB_NOTIFY_CONSTRAINT, marked))
      db->GetAccess(marked);
    // A visit of the whole list holds the lock through it.
    std::vector<int> visited;
    EXPECT_TRUE(db->EnumVisitItems(
        list, false,
        [](void* a_pv, int a_iItem) {
          static_cast<std::vector<int>*>(a_pv)->push_back(a_iItem);
          return true;
        },
        &visited));
    if (!visited.empty() && (int)visited.size() != kItems) odd++;
    for (size_t i = 0; i < visited.size(); i++)
      if (visited[i] != 1000 + (int)i) odd++;
    if (++walks % 8 == 0) {
      DbLock lock(db);
      const int whole = db->EnumGetItemCount(list);
      if (whole != 0 && whole != kItems) odd++;
      for (int i = 0; i < whole; i++)
        if (db->EnumGetItem(list, i) != 1000 + i) odd++;
    }
  }
  writer.join();
  EXPECT_EQ(0, odd);
  EXPECT_EQ(kItems, db->EnumGetItemCount(list));
}

TEST_F(DatabaseThreads, DatabasesBuiltOneAfterAnotherOnTwoThreads) {
  std::thread other([this] {
    auto db = std::make_unique<CDatabase>();
    EXPECT_TRUE(db->IsConstructed());
  });
  other.join();
  CDatabase* db = Build();
  EXPECT_TRUE(db->IsConstructed());
}

// Each simulated model's database, built, loaded and given its model, then
// stored into from two threads and destroyed.
TEST_F(DatabaseThreads, SimulatedModelsTakeStoresFromTwoThreads) {
  UseLibrary();
  for (const char* model : {"simduplex", "simsimplex"}) {
    CDatabase* db = Build();
    ASSERT_TRUE(db->IsConstructed());
    ASSERT_EQ(DB_STS_SUCCESS, db->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
    ASSERT_TRUE(dbobjtest::MergeModel(db, model)) << model;
    CountingRange* brightness = AddRange(DB_ID_BRIGHTNESS, 0x4);
    CountingRange* contrast = AddRange(DB_ID_CONTRAST, 0x8);
    std::thread second(Store, db, contrast, 1);
    Store(db, brightness, 0);
    second.join();
    EXPECT_EQ(2 * kStores, brightness->iFixCurrent) << model;
    EXPECT_EQ(std::string(model) == "simduplex", db->ConfigExists("duplex", DB_CONFIG_TARGET_NONE));
    Destroy();
  }
}

}  // namespace
