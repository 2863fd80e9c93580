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

// Two tests set one sorter up on the main thread, then let three threads loop on it and on its
// database through shared raw pointers. In the first, two writers overwrite the same multifeed
// settings; in the second, edits of size, patch and barcode rules run beside multifeed writes. The
// written values differ by writer, so the reader can recognize a mixed text by content alone. The
// threads only count what goes wrong, and the counters and the final state are checked once all
// three have joined.
class SorterThreads : public SorterTest {};

// The first test loops this often in each thread; the second divides by 5, so 16 rounds, in which
// the GUI thread sends 13 commands each, 208 in all.
const int kRounds = 80;

// The arguments go into the XML unescaped, so pass plain words only. Switch and destination always
// travel together, which lets a reader check that both came from the same write.
std::string Block(const char* a_szEnable, const char* a_szDestination) {
  return std::string("<sortmultifeedconfig><sortmultifeedenable>") + a_szEnable +
         "</sortmultifeedenable><sortmultifeedpaperdestination>" + a_szDestination +
         "</sortmultifeedpaperdestination></sortmultifeedconfig>";
}

TEST_F(SorterThreads, HostGuiAndScanHistoryAtOnce) {
  CDbSorter* sorter = MakeMultifeed();
  CDatabase* db = m_database.get();
  // Host and GUI threads both increment this, so it has to be atomic.
  std::atomic<int> failures{0};
  // Even rounds write uppertray and odd ones lowertray, always with the switch true; the last
  // round, 79, writes lowertray.
  std::thread host([&] {
    for (int i = 0; i < kRounds; i++)
      if (!db->SorterSetXml(DB_GROUP_SORTALL, Block("true", i % 2 ? "lowertray" : "uppertray").c_str(), true))
        failures++;
  });
  // The GUI's block pairs false with rearexit, a destination the host never writes, so either
  // value betrays its writer.
  std::thread gui([&] {
    const std::string command = "<sortmgrset>" + Block("false", "rearexit") + "</sortmgrset>";
    for (int i = 0; i < kRounds; i++) {
      sorter->SetDrvSts(DRV_STS_SUCCESS);
      char* reply = sorter->ProcessSortmgrSend(command.c_str());
      if (!reply) failures++;
      // The caller owns the reply and frees it every round, as Take does for the scan thread.
      OsMemFree(reply);
    }
  });
  std::atomic<int> torn{0};
  std::thread scan([&] {
    for (int i = 0; i < kRounds; i++) {
      std::string text = Take(sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false));
      // With the switch true, rearexit must be absent. Otherwise the text needs rearexit as its
      // destination or uppertray somewhere; lowertray beside a switch that is not true counts as
      // torn, and so does the "(null)" that Take returns for no text.
      const bool whole = text.find("<sortmultifeedenable>true<") != std::string::npos
                             ? text.find("rearexit") == std::string::npos
                             : text.find("<sortmultifeedpaperdestination>rearexit<") != std::string::npos ||
                                   text.find("uppertray") != std::string::npos;
      if (!whole) torn++;
    }
  });
  // The lambdas hold references to locals of this test, and destroying a thread that is still
  // joinable ends the program. Keep assertions that return early out of the stretch between the
  // first thread's start and these joins.
  host.join();
  gui.join();
  scan.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0, torn.load());
  EXPECT_EQ(SORTER_CMD_NONE, sorter->GetCmdAction());
}

// The GUI edits barcode, patch and size rules while the host applies a
// profile's multifeed block and the scan history reads everything: each
// text read holds whole groups and rules.  (A replacement of the patch list itself while the
// GUI has a rule open would edit that rule, as the edit protocol says.)
TEST_F(SorterThreads, SortingEditsBesideHostAndScanHistory) {
  // All four features are reported by the inquiry, since the commands below edit three of them and
  // the host writes the fourth.
  CDbSorter* sorter = Make(std::string(sortertest::kMultifeedInquiry) + sortertest::kPatchInquiry +
                           sortertest::kSizeInquiry + sortertest::kBarcodeInquiry);
  CDatabase* db = m_database.get();
  const std::string patch = "<sortpatchconfig><sortpatchenable>true</sortpatchenable><sortpatchrule>"
                            "<sortpatchtype>patchtype1</sortpatchtype></sortpatchrule></sortpatchconfig>";
  ASSERT_TRUE(db->SorterSetXml(DB_GROUP_SORTALL, patch.c_str(), false));
  // Two groups, the first with one rule and the second empty. The scan thread's group count and
  // the final rule count both rest on this, so change them together.
  const std::string barcode = "<sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable><sortbarcoderulegroup>"
                              "<sortbarcoderule></sortbarcoderule></sortbarcoderulegroup><sortbarcoderulegroup>"
                              "</sortbarcoderulegroup></sortbarcodeconfig>";
  ASSERT_TRUE(db->SorterSetXml(DB_GROUP_SORTBARCODE, barcode.c_str(), false));
  std::atomic<int> failures{0};
  std::thread host([&] {
    for (int i = 0; i < kRounds / 5; i++)
      if (!db->SorterSetXml(DB_GROUP_SORTALL, Block("true", i % 2 ? "lowertray" : "uppertray").c_str(), true))
        failures++;
  });
  // The order matters: each begin is followed by its own end with cancel, with a setting change
  // between them except in the barcode add. The closing pair moves group 0 down and then group 1
  // up, which leaves the number of groups at two.
  std::thread gui([&] {
    const char* const commands[] = {
        "<sortmgraddbegin><sortsizeconfig><sortsizerule></sortsizerule></sortsizeconfig></sortmgraddbegin>",
        "<sortmgrsettingchanged><sortsizeconfig><sortsizerule><sortsizelength1>3000</sortsizelength1>"
        "</sortsizerule></sortsizeconfig></sortmgrsettingchanged>",
        "<sortmgraddend><sortsizeconfig><sortsizerule></sortsizerule></sortsizeconfig><cancel>true</cancel>"
        "</sortmgraddend>",
        "<sortmgrchangebegin><sortpatchconfig><sortpatchrule><sortmgrid>0</sortmgrid></sortpatchrule>"
        "</sortpatchconfig></sortmgrchangebegin>",
        "<sortmgrsettingchanged><sortpatchconfig><sortpatchrule><sortpatchtype>patchtype2</sortpatchtype>"
        "</sortpatchrule></sortpatchconfig></sortmgrsettingchanged>",
        "<sortmgrchangeend><sortpatchconfig><sortpatchrule><sortmgrid>0</sortmgrid></sortpatchrule>"
        "</sortpatchconfig><cancel>true</cancel></sortmgrchangeend>",
        "<sortmgraddbegin><sortbarcodeconfig><sortbarcoderulegroup><sortbarcoderule></sortbarcoderule>"
        "</sortbarcoderulegroup></sortbarcodeconfig></sortmgraddbegin>",
        "<sortmgraddend><sortbarcodeconfig><sortbarcoderulegroup><sortbarcoderule></sortbarcoderule>"
        "</sortbarcoderulegroup></sortbarcodeconfig><cancel>true</cancel></sortmgraddend>",
        "<sortmgrchangebegin><sortbarcodeconfig><sortbarcoderulegroup><sortmgrid>0</sortmgrid>"
        "<sortbarcoderule><sortmgrid>0</sortmgrid></sortbarcoderule></sortbarcoderulegroup></sortbarcodeconfig>"
        "</sortmgrchangebegin>",
        "<sortmgrsettingchanged><sortbarcodeconfig><sortbarcoderulegroup><sortmgrid>0</sortmgrid>"
        "<sortbarcoderule><sortmgrid>0</sortmgrid><sortbarcodetype>qrcode</sortbarcodetype></sortbarcoderule>"
        "</sortbarcoderulegroup></sortbarcodeconfig></sortmgrsettingchanged>",
        "<sortmgrchangeend><sortbarcodeconfig><sortbarcoderulegroup><sortmgrid>0</sortmgrid>"
        "<sortbarcoderule><sortmgrid>0</sortmgrid></sortbarcoderule></sortbarcoderulegroup></sortbarcodeconfig>"
        "<cancel>true</cancel></sortmgrchangeend>",
        "<sortmgrmovedown><sortbarcodeconfig><sortbarcoderulegroup><sortmgrid>0</sortmgrid>"
        "</sortbarcoderulegroup></sortbarcodeconfig></sortmgrmovedown>",
        "<sortmgrmoveup><sortbarcodeconfig><sortbarcoderulegroup><sortmgrid>1</sortmgrid>"
        "</sortbarcoderulegroup></sortbarcodeconfig></sortmgrmoveup>"};
    for (int i = 0; i < kRounds / 5; i++)
      for (const char* command : commands) {
        char* reply = sorter->ProcessSortmgrSend(command);
        // Replies are freed without being judged; the edits are checked through the scan thread's
        // texts and the state left at the end.
        OsMemFree(reply);
      }
  });
  std::atomic<int> torn{0};
  std::thread scan([&] {
    for (int i = 0; i < kRounds / 5; i++) {
      std::string text = Take(sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false));
      // Rule counts are only compared between opening and closing tags, because an edit may be
      // open during the read. The group count is fixed at two, as no command adds or removes a
      // group.
      if (testsupport::CountOf(text, "<sortpatchrule>") != testsupport::CountOf(text, "</sortpatchrule>") ||
          testsupport::CountOf(text, "<sortbarcoderulegroup>") != 2 ||
          testsupport::CountOf(text, "<sortbarcoderule>") != testsupport::CountOf(text, "</sortbarcoderule>") ||
          text.find("</sortsizeconfig>") == std::string::npos)
        torn++;
    }
  });
  host.join();
  gui.join();
  scan.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0, torn.load());
  // The check writes to a file in the test's directory and wraps the text in one root element,
  // since a report of several features has none of its own.
  EXPECT_TRUE(WellFormed(Take(sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, true))));
  // Every edit was cancelled: the rules are as the host left them.
  EXPECT_NE(std::string::npos, Take(sorter->ReconstructXML(DB_SORTER_FEATURE_PATCH, false))
                                   .find("<sortpatchtype>patchtype1<"));
  const std::string groups = Take(sorter->ReconstructXML(DB_SORTER_FEATURE_BARCODE, false));
  // The type qrcode comes only from the cancelled change, so finding it would mean the cancel did
  // not restore the rule. The single rule likewise shows that no cancelled add left one behind.
  EXPECT_EQ(std::string::npos, groups.find("qrcode"));
  EXPECT_EQ(1u, testsupport::CountOf(groups, "<sortbarcoderule>"));
  EXPECT_EQ(SORTER_CMD_NONE, sorter->GetCmdAction());
}

}  // namespace
