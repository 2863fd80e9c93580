// Barcode sorting from the host: the driver's tasks on the duplex model
// whose device reports barcode sorting set and read the configuration
// through the sort manager, and a reply too long for the driver's task is
// a failure, never a report cut short.
#include <gtest/gtest.h>

#include <string>

#include "db/db_cdbsorter.h"
#include "os/os_cosmem.h"

#include "tests/db/test_sortinquiry.h"
#include "tests/drv/test_drv_model_support.h"

using drvtest::Element;
using drvtest::Status;
using testsupport::CountOf;

namespace {

class SortBarcodeDriverTest : public drvtest::ModelDispatchTest {
 protected:
  std::string Inquiry() override { return sortertest::kBarcodeInquiry; }

  static std::string Groups(int a_iGroups, int a_iRules) {
    std::string groups;
    for (int group = 0; group < a_iGroups; group++) {
      std::string rules;
      for (int rule = 0; rule < a_iRules; rule++)
        rules += "<sortbarcoderule><sortbarcodetype>qrcode</sortbarcodetype></sortbarcoderule>";
      groups += "<sortbarcoderulegroup><sortbarcodepaperdestination>lowertray</sortbarcodepaperdestination>" + rules +
                "</sortbarcoderulegroup>";
    }
    return "<sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable>" + groups + "</sortbarcodeconfig>";
  }
  std::string Send(const std::string& a_command) { return Command("<sortmgrsend>" + a_command + "</sortmgrsend>"); }
};

TEST_F(SortBarcodeDriverTest, TheHostSetsAndReadsTheConfigurationThroughTheSortManager) {
  const std::string set = Send("<sortmgrset>" + Groups(2, 3) + "</sortmgrset>");
  const std::string get = Send("<sortmgrget><sortbarcodeconfig></sortbarcodeconfig></sortmgrget>");
  for (const std::string& reply : {set, get}) {
    EXPECT_EQ("success", Status(reply)) << reply;
    EXPECT_EQ("completelist", Element(reply, "sortmgrreporttype"));
    EXPECT_EQ(2u, CountOf(reply, "<sortbarcoderulegroup>"));
    EXPECT_EQ(6u, CountOf(reply, "<sortbarcoderule>"));
    EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
  }
  char* device = m_database->GetDbSorter()->ReconstructXML(DB_SORTER_FEATURE_BARCODE, false);
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(2u, CountOf(device, "<sortbarcodepaperdestination>lowertray<"));
  OsMemFree(device);
}

// Ten groups of ten rules make a report longer than the driver's reply
// task: the host is told the reply failed rather than given part of it,
// and the next reply is whole again.
TEST_F(SortBarcodeDriverTest, AReportTooLongForTheReplyTaskFails) {
  const std::string reply = Send("<sortmgrset>" + Groups(10, 10) + "</sortmgrset>");
  EXPECT_EQ("fail", Status(reply));
  EXPECT_EQ(0u, CountOf(reply, "<sortbarcoderule>"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
  ASSERT_EQ("success", Status(Send("<sortmgrset>" + Groups(1, 2) + "</sortmgrset>")));
  const std::string get = Send("<sortmgrget><sortbarcodeconfig></sortbarcodeconfig></sortmgrget>");
  EXPECT_EQ(2u, CountOf(get, "<sortbarcoderule>"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, get)) << get;
}

}  // namespace
