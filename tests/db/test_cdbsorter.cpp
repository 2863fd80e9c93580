// The sorter: features made from the inquiry, the capability store, the
// data of each datatype and the checks the features use.
#include <gtest/gtest.h>

#include "db/db_cdatabase.h"
#include "db/db_cdbsortmultifeed.h"
#include "os/os_cosxmltask.h"
#include "tests/db/test_cdbsorter_support.h"

namespace {

using sortertest::SorterTest;

// Builds sorters from inquiry text and checks what they then offer, accept and give back. The
// inquiry decides which features exist, the capability store decides which values pass, and
// settings go in through the database and come back as device text. The text checks tell an empty
// string, where there is nothing to give, from "(null)", where the request could not be met. Whole
// blocks are compared character by character, so the tabs and line feeds in the expected text
// matter.
const char kDefaultDevice[] =
    "<sortmultifeedconfig>\n\t<sortmultifeedenable>false</sortmultifeedenable>\n"
    "\t<sortmultifeedpaperdestination>uppertray</sortmultifeedpaperdestination>\n</sortmultifeedconfig>\n";

TEST_F(SorterTest, InquiryWithoutSortBlocksLeavesEveryFeatureAbsent) {
  CDbSorter* sorter = Make("");
  for (int feature = 1; feature <= 4; feature++) EXPECT_FALSE(sorter->FeatureExists((EDB_SORTER_FEATURE)feature));
  // Asking for all features gives an empty text when there are none, while asking for one absent
  // feature gives "(null)" and a log entry.
  EXPECT_EQ("", Take(sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false)));
  EXPECT_EQ("(null)", Take(sorter->ReconstructXML(DB_SORTER_FEATURE_BARCODE, false)));
  EXPECT_TRUE(Logged("Sorter Barcode class not initialized..."));
  COsXmlTask task(nullptr, 0x1000);
  task.StartTask(0, 0, nullptr);
  sorter->UpdateReportInquiry(&task);
  // The task has to be started before the sorter writes to it and finalized before its buffer is
  // read.
  task.FinalizeTask();
  EXPECT_EQ(std::string::npos, std::string(task.GetTaskBuffer()).find("sort"));
  EXPECT_EQ("", Take(const_cast<char*>(m_database->SorterGetXml(DB_GROUP_SORTALL, false))));
}

TEST_F(SorterTest, NamesAndDatatypeChecks) {
  CDbSorter* sorter = Make("");
  EXPECT_EQ(nullptr, CDbSorter::GetFeatureName((EDB_SORTER_FEATURE)0));
  // Features are numbered 1 to 4, so 0 and 5 test the values just outside both ends.
  EXPECT_EQ(nullptr, CDbSorter::GetFeatureName((EDB_SORTER_FEATURE)5));
  EXPECT_TRUE(Logged("Unrecognized Sorter Feature...5"));
  EXPECT_STREQ("multifeed", CDbSorter::GetFeatureName(DB_SORTER_FEATURE_MULTIFEED));
  EXPECT_STREQ("sortmgr", CDbSorter::GetStringList());
  // The log shows the datatype as its number: 4 for the profile here, 2 for the default below.
  EXPECT_EQ("(null)", Take(sorter->Get(DB_SORTER_FEATURE_BARCODE, DB_SORTER_DATATYPE_PROFILE, false)));
  EXPECT_TRUE(Logged("Get() is only supported for 'current'. You asked for <4>..."));
  EXPECT_EQ("(null)", Take(sorter->GetAll(DB_SORTER_DATATYPE_DEFAULT, false)));
  EXPECT_TRUE(Logged("GetAll() is only supported for 'current'. You asked for <2>..."));
  // The match is exact, so capitals, digits, a trailing blank and an empty text all fail. The
  // result is a status, with 1 for failure and 0 for success.
  for (const char* bad : {"True", "1", "true ", ""}) EXPECT_EQ(1, sorter->ValidateTrueFalse("x", bad)) << bad;
  EXPECT_EQ(1, sorter->ValidateTrueFalse("x", nullptr));
  EXPECT_EQ(0, sorter->ValidateTrueFalse("x", "true"));
  EXPECT_EQ(0, sorter->ValidateTrueFalse("x", "false"));
  EXPECT_TRUE(Logged("Validation failed: 'x' is neither 'true' nor 'false'..."));
}

TEST_F(SorterTest, SetCommonCutsTheFirstElementOrLeavesTheTarget) {
  CDbSorter* sorter = Make("");
  char* target = nullptr;
  // The text before the element and the second element are dropped, and the tags stay in the cut.
  EXPECT_EQ(0, sorter->SetCommon("x<a>1</a><a>2</a>", "<a>", "</a>", &target));
  EXPECT_STREQ("<a>1</a>", target);
  // An opening tag without its closing tag gives 1 and a missing opening tag gives 14. In both
  // cases the target keeps the earlier cut.
  EXPECT_EQ(1, sorter->SetCommon("<a>open only", "<a>", "</a>", &target));
  EXPECT_STREQ("<a>1</a>", target);
  EXPECT_EQ(14, sorter->SetCommon("</a> no open", "<a>", "</a>", &target));
  EXPECT_STREQ("<a>1</a>", target);
  EXPECT_TRUE(Logged("Sub-string not found (<a>)..."));
  // A null source counts as success and clears the target, unlike the failures above.
  EXPECT_EQ(0, sorter->SetCommon(nullptr, "<a>", "</a>", &target));
  EXPECT_EQ(nullptr, target);
}

TEST_F(SorterTest, CapabilityStoreHoldsTheReportedAndTheFixedItems) {
  CDbSorter* sorter = MakeMultifeed();
  CDbConfig* store = sorter->GetSorterConfig();
  ASSERT_NE(nullptr, store);
  EXPECT_EQ(1, store->RangeGetMin("sortbarcodecomparenumberdigits", DB_CONFIG_TARGET_SCANNER));
  // Nine digits is also the longest compare number the barcode rules accept.
  EXPECT_EQ(9, store->RangeGetMax("sortbarcodecomparenumberdigits", DB_CONFIG_TARGET_SCANNER));
  for (const char* id : {"sortbarcodeenable", "sortbarcodeuserotatedimage", "sortmultifeedenable", "sortsizeenable",
                         "sortpatchenable"}) {
    // The order is part of the check: "false" comes first and "true" is the value that follows it.
    EXPECT_STREQ("false", store->EnumGetFirst(id, DB_CONFIG_TARGET_SCANNER)) << id;
    EXPECT_STREQ("true", store->EnumGetNext(id, "false", DB_CONFIG_TARGET_SCANNER)) << id;
  }
  EXPECT_TRUE(store->EnumExists("sortbarcodeside", "rear", DB_CONFIG_TARGET_SCANNER));
  // Returns true for a value the store holds, the opposite sense to ValidateTrueFalse, where 0
  // means valid.
  EXPECT_TRUE(sorter->ValidateEnum("sortmultifeedpaperdestination", "rearexit"));
  EXPECT_FALSE(sorter->ValidateEnum("sortmultifeedpaperdestination", "sidetray"));
  // A second inquiry reloads the store: what the scanner no longer reports
  // is gone, the fixed items stay.
  ASSERT_TRUE(sorter->FeatureExists(DB_SORTER_FEATURE_MULTIFEED));
  // Emptying the scanner's multifeed entry plays the part of an inquiry that no longer reports it.
  // The reload then has to drop the reported trays.
  m_database->ConfigSetString("sortmultifeed", "", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ(DB_STS_SUCCESS, sorter->LoadSorterDbConfig());
  // The store is fetched again after the reload, so the check does not rest on the earlier
  // pointer.
  EXPECT_FALSE(sorter->GetSorterConfig()->EnumExists("sortmultifeedpaperdestination", "rearexit",
                                                     DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(9, sorter->GetSorterConfig()->RangeGetMax("sortbarcodecomparenumberdigits", DB_CONFIG_TARGET_SCANNER));
}

TEST_F(SorterTest, BarcodeMaskMakesAtMostTheBarcodeFeature) {
  CDbSorter* sorter = Make("");
  // Both blocks are in the text, so the group mask alone decides which features are made.
  const char* inquiry = "<reportinquiry><sortbarcode></sortbarcode><sortmultifeed></sortmultifeed></reportinquiry>";
  EXPECT_EQ(DB_STS_SUCCESS, sorter->Set(DB_GROUP_SORTBARCODE, DB_SORTER_DATATYPE_INQUIRY, inquiry));
  EXPECT_FALSE(sorter->FeatureExists(DB_SORTER_FEATURE_MULTIFEED));
  EXPECT_TRUE(sorter->FeatureExists(DB_SORTER_FEATURE_BARCODE));
  // The same text with the full mask adds the multifeed feature to the same sorter.
  EXPECT_EQ(DB_STS_SUCCESS, sorter->Set(DB_GROUP_SORTALL, DB_SORTER_DATATYPE_INQUIRY, inquiry));
  EXPECT_TRUE(sorter->FeatureExists(DB_SORTER_FEATURE_MULTIFEED));
}

TEST_F(SorterTest, ProfileRoadSetsSavesComparesAndClears) {
  CDbSorter* sorter = MakeMultifeed();
  EXPECT_FALSE(sorter->IsProfileModified());
  EXPECT_EQ(kDefaultDevice, Take(sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false)));
  const char* block =
      "<sortmultifeedconfig><sortmultifeedenable>true</sortmultifeedenable>"
      "<sortmultifeedpaperdestination>rearexit</sortmultifeedpaperdestination></sortmultifeedconfig>";
  // Goes in through the database and answers true or false, unlike the sorter's own calls, which
  // return a status.
  EXPECT_TRUE(m_database->SorterSetXml(DB_GROUP_SORTALL, block, false));
  EXPECT_TRUE(sorter->IsProfileModified());
  const std::string device = Take(sorter->ReconstructXML(DB_SORTER_FEATURE_MULTIFEED, false));
  EXPECT_NE(std::string::npos, device.find("<sortmultifeedpaperdestination>rearexit<"));
  // The current text is the element itself, without the line feed after it.
  EXPECT_EQ(device.substr(0, device.size() - 1), sorter->Get(DB_SORTER_FEATURE_MULTIFEED, DB_SORTER_DATATYPE_CURRENT));
  // Saving makes the current settings the new basis for comparison, so the modified mark goes away
  // although no value changed.
  EXPECT_EQ(DB_STS_SUCCESS, sorter->SaveProfile());
  EXPECT_FALSE(sorter->IsProfileModified());
  // A refused block is a failure, and the configuration stays.
  const char* bad = "<sortmultifeedconfig><sortmultifeedenable>TRUE</sortmultifeedenable></sortmultifeedconfig>";
  // "TRUE" fails the exact true/false check. The device text taken earlier then proves that the
  // refused block changed nothing.
  EXPECT_FALSE(m_database->SorterSetXml(DB_GROUP_SORTALL, bad, false));
  EXPECT_EQ(device, Take(sorter->ReconstructXML(DB_SORTER_FEATURE_MULTIFEED, false)));
  // Clearing brings back the default block and also removes the saved profile. With no profile
  // left, the sorter does not count as modified, even though rearexit had been saved.
  EXPECT_EQ(DB_STS_SUCCESS, sorter->Clear(DB_GROUP_SORTALL));
  EXPECT_EQ(kDefaultDevice, Take(sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false)));
  EXPECT_EQ(nullptr, sorter->Get(DB_SORTER_FEATURE_MULTIFEED, DB_SORTER_DATATYPE_PROFILE));
  EXPECT_FALSE(sorter->IsProfileModified());
}

TEST_F(SorterTest, ReportInquiryAndDeviceConfigurationCarryTheFeature) {
  CDbSorter* sorter = MakeMultifeed();
  COsXmlTask task(nullptr, 0x1000);
  task.StartTask(0, 0, nullptr);
  EXPECT_EQ(OS_STS_SUCCESS, sorter->UpdateReportInquiry(&task));
  task.FinalizeTask();
  // The feature's inquiry block has to appear in the report unchanged, exactly as it was given
  // when the sorter was made.
  EXPECT_NE(std::string::npos, std::string(task.GetTaskBuffer()).find(sortertest::kMultifeedInquiry));
}

}  // namespace
