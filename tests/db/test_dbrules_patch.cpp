// Patch-type actions and the toggle patch as rows of the scenario runner:
// the actions the model lists, one patch type per action, and the document
// handling that turns the toggle patch off.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// Patches on the simplex model, whose section lists no actions of its
// own: two of the actions and three of the toggle modes.
const char kModel[] =
    "<supported><id>patch</id></supported>"
    "<enum><id>patchtypeaction</id><value>none</value><value>endjob</value></enum>"
    "<enum><id>patchtogglemode</id><value>none</value><value>bothsides</value><value>frontside</value></enum>";

std::vector<Given> Patches() {
  return {{DB_ID_PATCHTYPE10, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4}, 1, nullptr},
          {DB_ID_PATCHTYPE11, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4}, 1, nullptr},
          {DB_ID_PATCHTYPE12, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4}, 1, nullptr},
          {DB_ID_TOGGLEPATCH, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4, 5}, 2, nullptr},
          {DB_ID_CROPPINGMODE, {DB_BIN_BITONAL_FRONT}, DB_ACCESS_READWRITE, {1, 5}, 1, nullptr},
          {DB_ID_FLATBEDMULTIDOCLOCATE, {kM}, DB_ACCESS_DISABLED, {1, 2}, 1, nullptr}};
}

const Scenario kScenarios[] = {
    {"each patch type offers the model's actions; the toggle patch the model's modes",
     {"simsimplex", kModel},
     Patches(),
     {},
     true,
     0,
     {},
     {{0, DB_ID_PATCHTYPE10, kM, dbscenario::kList, {1, 4}},
      {0, DB_ID_TOGGLEPATCH, kM, dbscenario::kList, {1, 2, 3}},
      {0, DB_ID_TOGGLEPATCH, kM, dbscenario::kAccess, {DB_ACCESS_READWRITE}}},
     {},
     {}},
    {"without the model's actions the patch types are unsupported",
     {"simsimplex", ""},
     Patches(),
     {},
     true,
     0,
     {},
     {{0, DB_ID_PATCHTYPE10, kM, dbscenario::kAccess, {0}}, {0, DB_ID_TOGGLEPATCH, kM, dbscenario::kAccess, {0}}},
     {},
     {}},
    {"the patch type changed last keeps the action; choosing 'none' changes nobody",
     {"simsimplex", kModel},
     Patches(),
     {},
     false,
     0,
     {{0, DB_ID_PATCHTYPE10, kM, 4, false}, {0, DB_ID_PATCHTYPE11, kM, 4, false}, {0, DB_ID_PATCHTYPE12, kM, 1, false}},
     {Value(DB_ID_PATCHTYPE10, kM, 1), Value(DB_ID_PATCHTYPE11, kM, 4), Value(DB_ID_PATCHTYPE12, kM, 1)},
     {},
     {0, 0, 0}},
    {"long paper turns the toggle patch off and automatic cropping does not bring it back",
     {"simsimplex", kModel},
     Patches(),
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, DB_BIN_BITONAL_FRONT, 5, false}, {0, DB_ID_CROPPINGMODE, DB_BIN_BITONAL_FRONT, 1, false}},
     {Value(DB_ID_TOGGLEPATCH, kM, 1)},
     {},
     {0, 0}},
};

class PatchRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(PatchRules, Row) { Run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, PatchRules, ::testing::ValuesIn(kScenarios));

// A locate switched on while it may not be edited leaves the toggle patch;
// a preview sends "none" while the setting keeps its mode.
TEST_F(PatchRules, DisabledLocateKeepsTheTogglePatchAndPreviewSendsNone) {
  Build({"simsimplex", kModel});
  for (const Given& given : Patches()) Give(given);
  Give({DB_ID_PREVIEWMODE, {kM}, DB_ACCESS_READWRITE, {1, 2}, 2, nullptr});
  CDbDatum* locate = CDbDatum::DbDatumFind(0, DB_ID_FLATBEDMULTIDOCLOCATE, kM);
  locate->SetCurrentLong(2);
  {
    DbLock lock(m_database.get());
    m_database->FixCurrentAll(locate);
  }
  CDbDatum* toggle = CDbDatum::DbDatumFind(0, DB_ID_TOGGLEPATCH, kM);
  EXPECT_EQ(toggle->GetCurrentLongNoCallback(), 2);
  toggle->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  std::string xml = CaptureXml({{DB_ID_TOGGLEPATCH, kM}});
  EXPECT_NE(xml.find("<patchtogglemode>none</patchtogglemode>"), std::string::npos) << xml;
}

}  // namespace
