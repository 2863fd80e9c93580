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

// Every setting starts read-write, so any other access a row finds was decided by the rules.
// Firmware is the switch between the units: 1 addresses the feeder and 2 the flatbed.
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

// The access numbers are 4 for read-write, 2 for hidden and 1 for disabled. Switching firmware to
// 2 swaps tray and elevator from 4 to 2 and the flatbed diagnostic from 2 to 4, while the clean
// mode stays at 2 because neither unit lists it. In the last row keep-image remains 1 after
// calibration type 1 returns its access: the forced value is not undone. The closing list holds
// one result per step and is empty without steps.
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

// The calibration list and the rear settings.  The simplex model names no
// calibration keys of its own; the duplex one names "calibrationtypeenabled"
// for both units.
const char kFlatbedDirectory[] = "<supported><id>modeldirectoryflatbed</id></supported>";
// Both units name the magnification, so when the rear settings differ between rows the cause is
// the addressed unit or the simplex model and not a missing key.
const char kMagnification[] =
    "<enum><id>calibrationtype</id><value>magnification</value></enum>"
    "<inquiryflatbed><enum><id>calibrationtype</id><value>magnification</value></enum></inquiryflatbed>";

// The calibration type is given eight values, more than any row expects to keep, so each row shows
// what its rules remove. The front magnification sits beside the two rear ones as a control that
// stays read-write when they do not.
std::vector<Given> Calibration() {
  return {{DB_ID_FIRMWARE, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
          {DB_ID_CALIBRATIONTYPE, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4, 5, 7, 8, 9}, 1, nullptr},
          {DB_ID_CALIBRATEKEEPIMAGE, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
          {DB_ID_METERLAMPREAR, {kM}, DB_ACCESS_READWRITE, {0, 1000000, 1}, 0, nullptr},
          {DB_ID_MAGNIFICATIONFRONTX, {kM}, DB_ACCESS_READWRITE, {-100, 100, 1}, 0, nullptr},
          {DB_ID_MAGNIFICATIONREARX, {kM}, DB_ACCESS_READWRITE, {-100, 100, 1}, 0, nullptr},
          {DB_ID_MAGNIFICATIONREARY, {kM}, DB_ACCESS_READWRITE, {-100, 100, 1}, 0, nullptr}};
}

// From the eight values given, the feeder drops 8 because 1 is present. The flatbed's default pass
// leaves {1, 2, 5, 7}, yet addressing the feeder and then the flatbed again leaves {1, 2, 7}: the
// outcome depends on the route, so these two rows cannot be merged. A list with no known word
// falls back to {1} instead of staying empty. Rear magnification ends at 4 on the feeder, 1 on the
// flatbed and 0 on a simplex model, even though the keys name it there.
const Scenario kCalibrationScenarios[] = {
    {"without calibration keys the feeder offers the default list, image-without-target dropped beside image",
     {"simsimplex", ""},
     Calibration(),
     {},
     true,
     0,
     {},
     {List(DB_ID_CALIBRATIONTYPE, kM, {1, 2, 3, 4, 5, 7, 9}), Access(DB_ID_CALIBRATIONTYPE, kM, 4)},
     {},
     {}},
    {"a model with a flatbed directory takes the flatbed's list at the default pass: no udds, magnification or "
     "patch reader",
     {"simsimplex", kFlatbedDirectory},
     Calibration(),
     {},
     true,
     0,
     {},
     {List(DB_ID_CALIBRATIONTYPE, kM, {1, 2, 5, 7}), Value(DB_ID_CALIBRATIONTYPE, kM, 1)},
     {},
     {}},
    {"addressing the feeder gives the whole list back; addressing the flatbed again also drops the "
     "magnification test",
     {"simsimplex", kFlatbedDirectory},
     Calibration(),
     {},
     true,
     0,
     {S(DB_ID_FIRMWARE, kM, 1), S(DB_ID_FIRMWARE, kM, 2)},
     {List(DB_ID_CALIBRATIONTYPE, kM, {1, 2, 7}), Access(DB_ID_CALIBRATIONTYPE, kM, 4)},
     {},
     {0, 0}},
    {"a calibration list that the unit's words leave empty holds image alone and selected (the access pass that "
     "ends the default pass then offers it)",
     {"simduplex", "<enum><id>calibrationtype</id><value>nosuchcalibration</value></enum>"},
     Calibration(),
     {},
     true,
     0,
     {},
     {List(DB_ID_CALIBRATIONTYPE, kM, {1}), Value(DB_ID_CALIBRATIONTYPE, kM, 1),
      Access(DB_ID_CALIBRATIONTYPE, kM, DB_ACCESS_READWRITE)},
     {},
     {}},
    {"rear magnification the calibration keys allow is read-write on the feeder",
     {"simduplex", kMagnification},
     Calibration(),
     {},
     true,
     0,
     {},
     {Access(DB_ID_MAGNIFICATIONFRONTX, kM, 4), Access(DB_ID_MAGNIFICATIONREARX, kM, 4),
      Access(DB_ID_MAGNIFICATIONREARY, kM, 4)},
     {},
     {}},
    {"on the flatbed the rear magnification is disabled and the front stays read-write",
     {"simduplex", kMagnification},
     Calibration(),
     {},
     true,
     0,
     {S(DB_ID_FIRMWARE, kM, 2)},
     {Access(DB_ID_MAGNIFICATIONFRONTX, kM, 4), Access(DB_ID_MAGNIFICATIONREARX, kM, 1),
      Access(DB_ID_MAGNIFICATIONREARY, kM, 1)},
     {},
     {0}},
    {"a simplex model has no rear lamp meter and no rear magnification",
     {"simsimplex", kMagnification},
     Calibration(),
     {},
     true,
     0,
     {},
     {Access(DB_ID_METERLAMPREAR, kM, 0), Access(DB_ID_MAGNIFICATIONREARX, kM, 0),
      Access(DB_ID_MAGNIFICATIONREARY, kM, 0), Access(DB_ID_MAGNIFICATIONFRONTX, kM, 4)},
     {},
     {}},
};

// Serves the table rows and also a plain TEST_F below. That works as long as the plain test does
// not call GetParam, which is valid only in a parameterized test.
class ServiceRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ServiceRules, Row) { Run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ServiceRules, ::testing::ValuesIn(kScenarios));
// The prefix keeps the two tables apart in the test names, since both number their rows from zero;
// it must differ from the one above.
INSTANTIATE_TEST_SUITE_P(Calibration, ServiceRules, ::testing::ValuesIn(kCalibrationScenarios));

// The meters follow the unit: both units of this model name their meters,
// the feeder only the page count and the flatbed none.
TEST_F(ServiceRules, MetersFlipWithTheAddressedUnit) {
  Build({"simduplex", kUnits});
  for (const Given& given : Service()) Give(given);
  // The meters can follow a unit's list only where this key exists, so both units are checked
  // first. Otherwise a hidden meter further down would prove nothing about the lists.
  ASSERT_TRUE(m_database->ConfigExists("metertypeenabled", DB_CONFIG_TARGET_ADF));
  ASSERT_TRUE(m_database->ConfigExists("metertypeenabled", DB_CONFIG_TARGET_FLATBED));
  {
    DbLock lock(m_database.get());
    // Give left every meter read-write. This pass applies the feeder's list, which names the page
    // count alone, and so hides the tray meter before the first expectation.
    m_database->FixAccessAll();
  }
  // Looks the datum up afresh on each call and uses it without a null check, so it may be asked
  // only for settings that Service() gives.
  auto access = [](EDBID a_edbid) { return CDbDatum::DbDatumFind(0, a_edbid, kM)->GetAccess(); };
  EXPECT_EQ(access(DB_ID_METERPAGECOUNT), DB_ACCESS_READWRITE);
  EXPECT_EQ(access(DB_ID_METERTRAY), DB_ACCESS_HIDDEN);
  // The flatbed block of kUnits names diagnostics but no meters, and the feeder's meter list is
  // not taken over for it, so the page count becomes hidden as well.
  EXPECT_EQ(Apply({0, DB_ID_FIRMWARE, kM, 2, false}), 0);
  EXPECT_EQ(access(DB_ID_METERPAGECOUNT), DB_ACCESS_HIDDEN);
  // Returning to the feeder must bring the page count back, which shows that hiding it was a
  // decision for the addressed unit and not a lasting loss of the setting.
  EXPECT_EQ(Apply({0, DB_ID_FIRMWARE, kM, 1, false}), 0);
  EXPECT_EQ(access(DB_ID_METERPAGECOUNT), DB_ACCESS_READWRITE);
}

}  // namespace
