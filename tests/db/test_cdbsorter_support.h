// A database of the simulated duplex model whose inquiry reports the
// sorting blocks a test asks for, with its sorter at hand.
#ifndef TEST_CDBSORTER_SUPPORT_H
#define TEST_CDBSORTER_SUPPORT_H

#include <memory>
#include <string>

#include "db/db_cdbsorter.h"
#include "os/os_coslocale.h"
#include "os/os_cosmem.h"
#include "tests/db/test_cdatabase_support.h"
#include "tests/db/test_sortinquiry.h"

namespace sortertest {

class SorterTest : public dbobjtest::DatabaseTest {
 protected:
  // The database with the model's inquiry holding the blocks given.
  CDbSorter* Make(const std::string& a_blocks) {
    UseLibrary();
    CDatabase* db = Build();
    EXPECT_TRUE(db->IsConstructed());
    EXPECT_EQ(DB_STS_SUCCESS, db->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
    EXPECT_TRUE(dbobjtest::MergeModel(db, "simduplex", a_blocks));
    if (!m_locale) m_locale = std::make_unique<COsLocale>();
    EXPECT_EQ(OS_STS_SUCCESS, db->UpdateLabels());
    return db->GetDbSorter();
  }
  CDbSorter* MakeMultifeed() { return Make(kMultifeedInquiry); }
  void TearDown() override {
    DatabaseTest::TearDown();
    m_locale.reset();
  }
  // A new text of the sorter's, taken and freed.
  static std::string Take(char* a_szText) {
    if (!a_szText) return "(null)";
    std::string text = a_szText;
    OsMemFree(a_szText);
    return text;
  }
  // Whether a text of several elements is well formed for xmllint.
  bool WellFormed(const std::string& a_text) {
    std::string path = m_dir / "reply.xml";
    testsupport::WriteFileText(path, "<r>" + a_text + "</r>");
    std::string output;
    return testsupport::RunProgram({"xmllint", "--noout", path}, &output) == 0;
  }
  std::unique_ptr<COsLocale> m_locale;
};

}  // namespace sortertest

#endif
