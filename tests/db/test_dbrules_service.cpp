// Diagnostics, meters and calibration as rows of the scenario runner: each
// takes its access from the keys of the unit the driver addresses, and
// decides again when the addressed unit changes.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// The feeder offers the tray and the elevator, the flatbed its carriage;
// the feeder names its meters, the flatbed does not.
const char kUnits[] =
    "<enum><id>diagnostictype</id><value>diagtray</value><value>diagelevator</value></enum>"
    "<enum><id>metertype</id><value>meterpagecount</value></enum>"
    "<inquiryflatbed><enum><id>diagnostictype</id><value>diagflatbed</value></enum></inquiryflatbed>";

std::vector<Given> Service() {
  return {{DB_ID_FIRMWARE, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
          {DB_ID_DIAGTRAY, {kM}, DB_ACCESS_READWRITE, {1, 2, 3}, 1, nullptr},
          {DB_ID_DIAGELEVATOR, {kM}, DB_ACCESS_READWRITE, {1, 2, 3}, 1, nullptr},
          {DB_ID_DIAGFLATBED, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4}, 1, nullptr},
          {DB_ID_DIAGCLEANMODE, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
          {DB_ID_METERPAGECOUNT, {kM}, DB_ACCESS_READWRITE, {0, 1000000, 1}, 0, nullptr},
          {DB_ID_METERTRAY, {kM}, DB_ACCESS_READWRITE, {0, 1000000, 1}, 0, nullptr},
          {DB_ID_METERLAMPFRONT, {kM}, DB_ACCESS_READWRITE, {0, 1000000, 1}, 0, nullptr},
          {DB_ID_CALIBRATIONTYPE, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4, 5, 7, 8, 9}, 1, nullptr},
          {DB_ID_CALIBRATEKEEPIMAGE, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr}};
}

const Scenario kScenarios[] = {
    {"the feeder offers what its own diagnostic list names and hides the rest",
     {"simduplex", kUnits},
     Service(),
     {},
     true,
     0,
     {},
     {Access(DB_ID_DIAGTRAY, kM, 4), Access(DB_ID_DIAGELEVATOR, kM, 4), Access(DB_ID_DIAGFLATBED, kM, 2),
      Access(DB_ID_DIAGCLEANMODE, kM, 2)},
     {},
     {}},
    {"switching the addressed unit to the flatbed decides every diagnostic from the flatbed's list",
     {"simduplex", kUnits},
     Service(),
     {},
     true,
     0,
     {{0, DB_ID_FIRMWARE, kM, 2, false}},
     {Access(DB_ID_DIAGTRAY, kM, 2), Access(DB_ID_DIAGELEVATOR, kM, 2), Access(DB_ID_DIAGFLATBED, kM, 4),
      Access(DB_ID_DIAGCLEANMODE, kM, 2)},
     {},
     {0}},
    {"calibration choices decide the keep-image setting",
     {"simduplex", ""},
     Service(),
     {},
     false,
     0,
     {{0, DB_ID_CALIBRATIONTYPE, kM, 7, false}},
     {{0, DB_ID_CALIBRATEKEEPIMAGE, kM, dbscenario::kValue, {2}}, Access(DB_ID_CALIBRATEKEEPIMAGE, kM, 1)},
     {},
     {0}},
    {"udds forces keep-image off; image gives the choice back with its value kept",
     {"simduplex", ""},
     Service(),
     {},
     false,
     0,
     {{0, DB_ID_CALIBRATIONTYPE, kM, 3, false}, {0, DB_ID_CALIBRATIONTYPE, kM, 1, false}},
     {{0, DB_ID_CALIBRATEKEEPIMAGE, kM, dbscenario::kValue, {1}}, Access(DB_ID_CALIBRATEKEEPIMAGE, kM, 4)},
     {},
     {0, 0}},
};

class ServiceRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ServiceRules, Row) { Run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ServiceRules, ::testing::ValuesIn(kScenarios));

// The meters follow the unit: both units of this model name their meters,
// the feeder only the page count and the flatbed none.
TEST_F(ServiceRules, MetersFlipWithTheAddressedUnit) {
  Build({"simduplex", kUnits});
  for (const Given& given : Service()) Give(given);
  ASSERT_TRUE(m_database->ConfigExists("metertypeenabled", DB_CONFIG_TARGET_ADF));
  ASSERT_TRUE(m_database->ConfigExists("metertypeenabled", DB_CONFIG_TARGET_FLATBED));
  {
    DbLock lock(m_database.get());
    m_database->FixAccessAll();
  }
  auto access = [](EDBID a_edbid) { return CDbDatum::DbDatumFind(0, a_edbid, kM)->GetAccess(); };
  EXPECT_EQ(access(DB_ID_METERPAGECOUNT), DB_ACCESS_READWRITE);
  EXPECT_EQ(access(DB_ID_METERTRAY), DB_ACCESS_HIDDEN);
  EXPECT_EQ(Apply({0, DB_ID_FIRMWARE, kM, 2, false}), 0);
  EXPECT_EQ(access(DB_ID_METERPAGECOUNT), DB_ACCESS_HIDDEN);
  EXPECT_EQ(Apply({0, DB_ID_FIRMWARE, kM, 1, false}), 0);
  EXPECT_EQ(access(DB_ID_METERPAGECOUNT), DB_ACCESS_READWRITE);
}

}  // namespace
