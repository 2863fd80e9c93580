// The sort dispatchers: the multifeed document reaches its handlers through
// the exported twins, elements the template does not name are passed over,
// and the library exports the twins for binding by name.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "db/db_cdbsortbarcode.h"
#include "db/db_cdbsortmultifeed.h"
#include "drv/drv_csortbarcodedispatch.h"
#include "drv/drv_csortmultifeeddispatch.h"
#include "tests/db/test_cdbsorter_support.h"

namespace {

using sortertest::SorterTest;

TEST_F(SorterTest, MultifeedDispatcherRunsHandlersAndSkipsReportElements) {
  CDbSorter* sorter = MakeMultifeed();
  CDbSortMultifeed feature(sorter);
  CSortMultifeedDispatch dispatch(&feature);
  ASSERT_EQ(OS_STS_SUCCESS, dispatch.SetupDispatchTemplate());
  EXPECT_EQ(OS_STS_SUCCESS,
            dispatch.Process("<sortmultifeedconfig><reportenum><id>x</id></reportenum>"
                             "<sortmultifeedenable>true</sortmultifeedenable>"
                             "<sortmultifeedpaperdestination>rearexit</sortmultifeedpaperdestination>"
                             "</sortmultifeedconfig>"));
  EXPECT_STREQ("true", feature.GetSortMultifeedEnable());
  EXPECT_STREQ("rearexit", feature.GetSortMultifeedPaperDestination());
  // A text no XML document may hold (a control character) is refused
  // before any handler runs.
  EXPECT_NE(OS_STS_SUCCESS, dispatch.Process("<sortmultifeedconfig><sortmultifeedpaperdestination>a\x01" "b"
                                             "</sortmultifeedpaperdestination></sortmultifeedconfig>"));
  EXPECT_STREQ("rearexit", feature.GetSortMultifeedPaperDestination());
  EXPECT_NE(OS_STS_SUCCESS, dispatch.Process("<sortmultifeedconfig>"));
  EXPECT_TRUE(Logged("DocumentLoadAndDispatch failed...<"));
  // A handler's refusal ends the walk with its status: a rule group read
  // outside any command has no group to go to.
  CDbSortBarcode barcode(sorter);
  CSortBarcodeDispatch barcodeDispatch(&barcode);
  ASSERT_EQ(OS_STS_SUCCESS, barcodeDispatch.SetupDispatchTemplate());
  EXPECT_NE(OS_STS_SUCCESS, barcodeDispatch.Process("<sortbarcodeconfig><sortbarcoderulegroup>"
                                                    "<sortbarcodefollowingmode>all</sortbarcodefollowingmode>"
                                                    "</sortbarcoderulegroup></sortbarcodeconfig>"));
  EXPECT_TRUE(Logged("Failed to create Rule Group object..."));
}

// The destroyed flag: the destructor runs twice on storage the test owns.
TEST_F(SorterTest, DispatcherDestroyedTwiceDeletesItsDocumentOnce) {
  alignas(CSortMultifeedDispatch) unsigned char storage[sizeof(CSortMultifeedDispatch)];
  auto* dispatch = new (storage) CSortMultifeedDispatch(nullptr);
  dispatch->~CSortMultifeedDispatch();
  dispatch->~CSortMultifeedDispatch();
}

TEST_F(SorterTest, LibraryExportsTheHandlerTwins) {
  std::string output;
  ASSERT_EQ(0, testsupport::RunProgram({"nm", "-DC", "--defined-only", DRV_LIBRARY_PATH}, &output));
  for (const char* twin :
       {"CDbSortMultifeed::CDbSortMultifeed_EnterSortmultifeedconfig(OsXmlCallback*)",
        "CDbSortMultifeed::CDbSortMultifeed_ExitSortmultifeedconfig(OsXmlCallback*)",
        "CDbSortMultifeed::CDbSortMultifeed_EnterSortmultifeedconfigSortmultifeedenable(OsXmlCallback*)",
        "CDbSortMultifeed::CDbSortMultifeed_EnterSortmultifeedconfigSortmultifeedpaperdestination(OsXmlCallback*)",
        "CDbSortBarcode::CDbSortBarcode_ExitSortbarcodeconfigSortbarcoderulegroup(OsXmlCallback*)",
        "CDbSortBarcode::CDbSortBarcode_EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegionImageheight("
        "OsXmlCallback*)"})
    EXPECT_NE(std::string::npos, output.find(twin)) << twin;
}

}  // namespace
