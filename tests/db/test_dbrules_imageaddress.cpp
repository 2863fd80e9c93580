// Image address, indexing and batch rules as rows of the scenario runner:
// the hand-over to the image-address engine (and what its absence leaves),
// the check digit's own key, and the indexing format that moves to the
// image address when a setting of the index really changes.
#include <gtest/gtest.h>

#include <string>

#include "db/db_cdbstring.h"
#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// Checks how the settings of the image-address index behave with and without the engine behind
// them, and when a change to one of them moves the indexing format to 5, the image address. The
// builders supply the same index settings to the table and to the hand-written tests. The model
// picks the case: simsimplex has no engine, simduplex is used where the format is expected to
// move. The last two tests do not use Run; they call Build, then Give for each setting, before
// looking up a datum.
std::vector<Given> Index(int a_iFormat) {
  // The starting values differ from what the rows set later, such as a batch count of 5 against 7,
  // because only a real change may move the format.
  return {{DB_ID_INDEXINGFORMAT, {kM}, kRW, {1, 2, 3, 4, 5}, a_iFormat, nullptr},
          {DB_ID_BATCHCOUNT, {kM}, kRW, {0, 100, 1}, 5, nullptr},
          {DB_ID_BATCHLEVEL, {kM}, kRW, {1, 2, 3}, 1, nullptr},
          {DB_ID_LEVELTOFOLLOW1, {kM}, kRW, {1, 2, 3}, 1, nullptr},
          {DB_ID_CHECKDIGIT, {kM}, kRW, {1, 2}, 1, nullptr},
          {DB_ID_IMAGEADDRESS_A, {kM}, kRW, {}, 0, nullptr},
          {DB_ID_IMAGEADDRESSTEMPLATES_PREV, {kM}, kRW, {1, 2, 3}, 2, nullptr}};
}

// Adds one setting from outside the index. The alarm volume row uses it to show that a change from
// 1 to 2 there leaves the format at 2.
std::vector<Given> IndexAnd(int a_iFormat, const Given& a_more) {
  std::vector<Given> given = Index(a_iFormat);
  given.push_back(a_more);
  return given;
}

// The entries are positional, so a value in the wrong place may still compile: the flag is
// followed by the database state, the changes, the expectations and, last, one status per change.
// The state makes the difference for the batch count: set from 5 to 7 in state 0, it takes the
// format from 2 to 5, while under DB_STATE_PROFILELOAD the same change is accepted and the format
// stays 2.
const Scenario kScenarios[] = {
    {"without the engine every setting of the index is unsupported but the previous template",
     {"simsimplex", ""},
     Index(1),
     {},
     true,
     0,
     {},
     {Access(DB_ID_INDEXINGFORMAT, kM, 0), Access(DB_ID_BATCHCOUNT, kM, 0), Access(DB_ID_BATCHLEVEL, kM, 0),
      Access(DB_ID_LEVELTOFOLLOW1, kM, 0), Access(DB_ID_IMAGEADDRESS_A, kM, 0),
      Access(DB_ID_IMAGEADDRESSTEMPLATES_PREV, kM, kRW)},
     {},
     {}},
    {"the check digit needs its own key, whatever the engine",
     {"simduplex", ""},
     Index(1),
     {},
     true,
     0,
     {},
     {Access(DB_ID_CHECKDIGIT, kM, 0)},
     {},
     {}},
    {"with its key the check digit keeps what the profile gave it",
     {"simduplex", "<supported><id>iacheckdigit</id></supported>"},
     Index(1),
     {},
     true,
     0,
     {},
     {Access(DB_ID_CHECKDIGIT, kM, kRW), {0, DB_ID_CHECKDIGIT, kM, dbscenario::kList, {1, 2}}},
     {},
     {}},
    {"a new batch count moves the indexing format to the image address",
     {"simduplex", ""},
     Index(2),
     {},
     false,
     0,
     {S(DB_ID_BATCHCOUNT, kM, 7)},
     {Value(DB_ID_INDEXINGFORMAT, kM, 5)},
     {},
     {0}},
    {"a batch level or level to follow moves it too",
     {"simduplex", ""},
     Index(3),
     {},
     false,
     0,
     {S(DB_ID_LEVELTOFOLLOW1, kM, 2)},
     {Value(DB_ID_INDEXINGFORMAT, kM, 5)},
     {},
     {0}},
    {"while a profile is applied the indexing format stays as the profile sets it",
     {"simduplex", ""},
     Index(2),
     {},
     false,
     DB_STATE_PROFILELOAD,
     {S(DB_ID_BATCHCOUNT, kM, 7), S(DB_ID_BATCHLEVEL, kM, 3)},
     {Value(DB_ID_INDEXINGFORMAT, kM, 2)},
     {},
     {0, 0}},
    {"a change of a setting outside the index leaves it",
     {"simduplex", ""},
     IndexAnd(2, {DB_ID_ALARMVOLUME, {kM}, kRW, {0, 10, 1}, 1, nullptr}),
     {},
     false,
     0,
     {S(DB_ID_ALARMVOLUME, kM, 2)},
     {Value(DB_ID_INDEXINGFORMAT, kM, 2)},
     {},
     {0}},
};

class ImageAddressRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ImageAddressRules, Row) { Run(GetParam()); }

// No name function is passed, so GoogleTest numbers the rows from 0, and inserting a row renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Rows, ImageAddressRules, ::testing::ValuesIn(kScenarios));

// Without the engine the validations of the index accept every value.
TEST_F(ImageAddressRules, WithoutTheEngineEveryValueIsAccepted) {
  Build({"simsimplex", ""});
  for (const Given& given : Index(1)) Give(given);
  m_database->FixDefaultAll();
  // Stops the test if an engine is present, since the checks below describe its absence.
  ASSERT_EQ(nullptr, m_database->GetDbIa());
  // Neither 99 here nor -4 below is in the offered list of 1, 2 and 3, so success shows that the
  // list is not what these validations consult.
  EXPECT_EQ(OS_STS_SUCCESS, dbscenario::Validate(CDbDatum::DbDatumFind(0, DB_ID_BATCHLEVEL, kM), 0, 99));
  EXPECT_EQ(OS_STS_SUCCESS, dbscenario::Validate(CDbDatum::DbDatumFind(0, DB_ID_LEVELTOFOLLOW1, kM), 0, -4));
  // The cast has no runtime check; it relies on this id belonging to a string setting.
  CDbString* field = static_cast<CDbString*>(CDbDatum::DbDatumFind(0, DB_ID_IMAGEADDRESS_A, kM));
  EXPECT_EQ(OS_STS_SUCCESS, field->Validate(0, "anything at all"));
}

// A template field moves the indexing format only when its text really
// changes.
TEST_F(ImageAddressRules, ATemplateFieldMovesTheFormatWhenItsTextChanges) {
  Build({"simduplex", ""});
  for (const Given& given : Index(2)) Give(given);
  CDbDatum* field = CDbDatum::DbDatumFind(0, DB_ID_IMAGEADDRESS_A, kM);
  CDbDatum* format = CDbDatum::DbDatumFind(0, DB_ID_INDEXINGFORMAT, kM);
  field->SetSizetMaxString(9);
  field->CopyCurrentString("FFF");
  field->CopyCurrentString("FFF");
  // Writing the text the field already holds must succeed and still leave the format alone.
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentString(field, "FFF"));
  EXPECT_EQ(2, format->GetCurrentLongNoCallback());
  // One character fewer is a real change, and this single call has to store the text and take the
  // format from 2 to 5.
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentString(field, "FF"));
  EXPECT_STREQ("FF", field->GetCurrentStringNoCallback());
  EXPECT_EQ(5, format->GetCurrentLongNoCallback());
}

}  // namespace
