// The sorter reached from three threads at once, as the host thread (a
// profile's sorter block), the GUI dispatcher (sort-manager commands) and
// the scan thread (the scan history's copy) reach it: each operation runs
// whole, so every text read is one of the configurations written.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/db/test_cdbsorter_support.h"

namespace {

using sortertest::SorterTest;

class SorterThreads : public SorterTest {};

const int kRounds = 150;

std::string Block(const char* a_szEnable, const char* a_szDestination) {
  return std::string("<sortmultifeedconfig><sortmultifeedenable>") + a_szEnable +
         "</sortmultifeedenable><sortmultifeedpaperdestination>" + a_szDestination +
         "</sortmultifeedpaperdestination></sortmultifeedconfig>";
}

TEST_F(SorterThreads, HostGuiAndScanHistoryAtOnce) {
  CDbSorter* sorter = MakeMultifeed();
  CDatabase* db = m_database.get();
  std::atomic<int> failures{0};
  std::thread host([&] {
    for (int i = 0; i < kRounds; i++)
      if (!db->SorterSetXml(DB_GROUP_SORTALL, Block("true", i % 2 ? "lowertray" : "uppertray").c_str(), true))
        failures++;
  });
  std::thread gui([&] {
    const std::string command = "<sortmgrset>" + Block("false", "rearexit") + "</sortmgrset>";
    for (int i = 0; i < kRounds; i++) {
      sorter->SetDrvSts(DRV_STS_SUCCESS);
      char* reply = sorter->ProcessSortmgrSend(command.c_str());
      if (!reply) failures++;
      OsMemFree(reply);
    }
  });
  std::atomic<int> torn{0};
  std::thread scan([&] {
    for (int i = 0; i < kRounds; i++) {
      std::string text = Take(sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false));
      const bool whole = text.find("<sortmultifeedenable>true<") != std::string::npos
                             ? text.find("rearexit") == std::string::npos
                             : text.find("<sortmultifeedpaperdestination>rearexit<") != std::string::npos ||
                                   text.find("uppertray") != std::string::npos;
      if (!whole) torn++;
    }
  });
  host.join();
  gui.join();
  scan.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0, torn.load());
  EXPECT_EQ(SORTER_CMD_NONE, sorter->GetCmdAction());
}

}  // namespace
