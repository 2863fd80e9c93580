// Override documents: the document type and custom or device colour-dropout
// type they name, matched exactly, into the database's override record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "db/db_dbrecords.h"
#include "drv/drv_cdrvoverride.h"
#include "tests/drv/test_drv_support.h"

namespace {

// Runs short override texts through COverride against a database whose colour-dropout tables hold
// only entries the fixture put there, then reads back the override record. SetUp loads the
// database and the dispatch template before any text is processed, and the tests compare the
// numbers Process leaves in the record.
class OverrideDocument : public drvtest::DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_EQ(DB_STS_SUCCESS, m_database->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
    m_override = std::make_unique<COverride>();
    ASSERT_EQ(OS_STS_SUCCESS, m_override->SetupDispatchTemplate());
    DbEcdoHeader* standard = m_database->DeviceGetEcdoHeader();
    DbEcdoCustomHeader* custom = m_database->DeviceGetEcdoCustomHeader();
    ASSERT_NE(nullptr, standard);
    ASSERT_NE(nullptr, custom);
    // Both tables are cleared after the load, so a dropout name can only match one of the three
    // entries below.
    memset(standard, 0, sizeof *standard);
    memset(custom, 0, sizeof *custom);
    Entry(&standard->aentry[0], 7, "red");
    Entry(&standard->aentry[1], 8, "both");
    // "both" stands in both tables with different numbers, 8 and 3, so the record shows which
    // table was used.
    Entry(&custom->aentry[0], 3, "both");
  }
  void TearDown() override {
    m_override.reset();
    DispatchTest::TearDown();
  }
  static void Entry(DbEcdoEntry* a_pentry, unsigned int a_u32Value, const char* a_szName) {
    a_pentry->u32Value = a_u32Value;
    snprintf(a_pentry->szName, sizeof a_pentry->szName, "%s", a_szName);
  }
  EOSSTS Process(const std::string& a_body) {
    const std::string text = "<override>" + a_body + "</override>";
    return m_override->Process(text.c_str(), m_database.get());
  }
  // Returns a copy, so a later Process does not change a record already taken.
  DbOverride Record() { return *m_database->GetOverride(); }

  std::unique_ptr<COverride> m_override;
};

TEST_F(OverrideDocument, NamesAreMatchedExactlyIntoTheRecord) {
  struct Case {
    const char* szBody;
    bool blOk;
    unsigned int u32DocumentType, u32Ecdo, u32EcdoCustom;
  } cases[] = {
      {"<documenttype>photo</documenttype>", true, 1, 0, 0},
      {"<documenttype>text</documenttype><ecdo>red</ecdo>", true, 3, 7, 0},
      {"<ecdo>both</ecdo>", true, 0, 0, 3},
      {"", true, 0, 0, 0},
      {"<documenttype>Photo</documenttype>", false, 0, 0, 0},
      {"<ecdo>Red</ecdo>", false, 0, 0, 0},
      {"<ecdo>green</ecdo>", false, 0, 0, 0},
  };
  // The cases share one record: "red" leaves 7 in u32Ecdo, and the "both" case after it expects 0
  // there and 3 in u32EcdoCustom, so the custom entry wins and old values must go.
  for (const Case& c : cases) {
    // No case expects 99, so a document type of 0 proves that Process cleared the field, also for
    // the empty and the refused documents.
    m_database->GetOverride()->u32DocumentType = 99;
    EXPECT_EQ(c.blOk, Process(c.szBody) == OS_STS_SUCCESS) << c.szBody;
    const DbOverride record = Record();
    EXPECT_EQ(c.u32DocumentType, record.u32DocumentType) << c.szBody;
    EXPECT_EQ(c.u32Ecdo, record.u32Ecdo) << c.szBody;
    EXPECT_EQ(c.u32EcdoCustom, record.u32EcdoCustom) << c.szBody;
  }
  EXPECT_TRUE(Logged("Unable to find LookupLexiconEnum for Photo"));
  EXPECT_TRUE(Logged("Unable to find ecdo for green"));
  // A text that breaks off inside an element must fail too.
  EXPECT_NE(OS_STS_SUCCESS, m_override->Process("<override><documenttype>", m_database.get()));
}

}  // namespace
