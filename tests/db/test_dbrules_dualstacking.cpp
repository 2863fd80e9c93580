// Dual stacking as rows of the scenario runner: what a model without dual
// stacking offers, how the master switch and the length mode decide the
// accesses, the bounds the model's ranges give and how the two length
// bounds keep each other in order.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// Drives the dual stacking settings through a table of scenarios, one test per row. A row names a
// model with its configuration text, takes its starting settings from a shared helper, may apply
// changes in order, and then lists the accesses, values and ranges that must result. Some rows ask
// for the model-load pass and check what the model leaves of the settings. The others skip that
// pass, so what they observe comes from the rules that answer a change. GoogleTest builds a new
// fixture object for each row, so a row has to give every setting it depends on.
const char kRanges[] =
    "<range><id>dualstackinglength1</id><rangemin>1000</rangemin><rangemax>5000</rangemax></range>"
    "<range><id>dualstackinglength2</id><rangemin>1000</rangemin><rangemax>5000</rangemax></range>";

// The switch, the length mode, both bounds and two plain members.
std::vector<Given> Stacking(int a_iSwitch, int a_iMode, int a_iFirst, int a_iSecond, std::vector<int> a_range2) {
  // Everything starts read-write, so an access that a row finds reduced was reduced by a rule.
  // Switch value 2 is on and 1 is off; mode 4 uses both bounds, 2 uses the first and hides the
  // second, and 1 uses neither. A bound's list is minimum, maximum and step. The second bound's
  // range is a parameter because some rows need it wider than the first one's fixed 1000 to 5000.
  // Patch types 1 and 10 are both given because only type 10 depends on a key of its own in the
  // model.
  return {{DB_ID_DUALSTACKINGENABLED, {kM}, DB_ACCESS_READWRITE, {1, 2}, a_iSwitch, nullptr},
          {DB_ID_DUALSTACKINGLENGTHMODE, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4}, a_iMode, nullptr},
          {DB_ID_DUALSTACKINGLENGTH1, {kM}, DB_ACCESS_READWRITE, {1000, 5000, 1}, a_iFirst, nullptr},
          {DB_ID_DUALSTACKINGLENGTH2, {kM}, DB_ACCESS_READWRITE, a_range2, a_iSecond, nullptr},
          {DB_ID_DUALSTACKINGMULTIFEED, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
          {DB_ID_DUALSTACKINGPATCHTYPE1, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
          {DB_ID_DUALSTACKINGPATCHTYPE10, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr}};
}

// The flag after the starting settings asks for the model-load pass, and the closing list holds
// one status per change, 0 meaning accepted. Most changes start from bounds of 2000 and 3000.
// Setting the first to 4000 lifts the second to 4000, and setting the second to 1500 lowers the
// first to 1500. Setting the second to 800 is allowed by its own range from 500, but 800 lies
// below the first one's minimum of 1000, so the first stays at 2000. With ranges from the model,
// both values drop to 1000 and the second's range of 0 to 9000 becomes 1000 to 5000.
const Scenario kScenarios[] = {
    {"a model without dual stacking offers none of its settings",
     {"simsimplex", kRanges},
     Stacking(2, 4, 2000, 3000, {1000, 5000, 1}),
     {},
     true,
     0,
     {},
     {Access(DB_ID_DUALSTACKINGENABLED, kM, 0), Access(DB_ID_DUALSTACKINGLENGTHMODE, kM, 0),
      Access(DB_ID_DUALSTACKINGLENGTH1, kM, 0), Access(DB_ID_DUALSTACKINGLENGTH2, kM, 0),
      Access(DB_ID_DUALSTACKINGMULTIFEED, kM, 0), Access(DB_ID_DUALSTACKINGPATCHTYPE1, kM, 0),
      Access(DB_ID_DUALSTACKINGPATCHTYPE10, kM, 0)},
     {},
     {}},
    {"the model's ranges set both bounds to their minimum; patch types 10 to 15 need their own key",
     {"simduplex", kRanges},
     Stacking(2, 4, 2000, 3000, {0, 9000, 1}),
     {},
     true,
     0,
     {},
     {Value(DB_ID_DUALSTACKINGLENGTH1, kM, 1000), Value(DB_ID_DUALSTACKINGLENGTH2, kM, 1000),
      {0, DB_ID_DUALSTACKINGLENGTH2, kM, dbscenario::kRange, {1000, 5000, 1}},
      Access(DB_ID_DUALSTACKINGENABLED, kM, DB_ACCESS_READWRITE), Access(DB_ID_DUALSTACKINGPATCHTYPE1, kM, 4),
      Access(DB_ID_DUALSTACKINGPATCHTYPE10, kM, 0)},
     {},
     {}},
    {"without the model's range the profile's range and value stay",
     {"simduplex", ""},
     Stacking(2, 4, 2000, 3000, {0, 9000, 1}),
     {},
     true,
     0,
     {},
     {Value(DB_ID_DUALSTACKINGLENGTH2, kM, 3000), {0, DB_ID_DUALSTACKINGLENGTH2, kM, dbscenario::kRange, {0, 9000, 1}}},
     {},
     {}},
    {"patch types 10 to 15 with their key follow the switch",
     {"simduplex", "<supported><id>dualstackingpatchtype10thru15</id></supported>"},
     Stacking(2, 4, 2000, 3000, {1000, 5000, 1}),
     {},
     true,
     0,
     {{0, DB_ID_DUALSTACKINGENABLED, kM, 1, false}},
     {Access(DB_ID_DUALSTACKINGPATCHTYPE10, kM, DB_ACCESS_DISABLED)},
     {},
     {0}},
    {"the first bound pushes the second up",
     {"simduplex", ""},
     Stacking(2, 4, 2000, 3000, {1000, 5000, 1}),
     {},
     false,
     0,
     {{0, DB_ID_DUALSTACKINGLENGTH1, kM, 4000, false}},
     {Value(DB_ID_DUALSTACKINGLENGTH1, kM, 4000), Value(DB_ID_DUALSTACKINGLENGTH2, kM, 4000)},
     {},
     {0}},
    {"the second bound pulls the first down",
     {"simduplex", ""},
     Stacking(2, 4, 2000, 3000, {1000, 5000, 1}),
     {},
     false,
     0,
     {{0, DB_ID_DUALSTACKINGLENGTH2, kM, 1500, false}},
     {Value(DB_ID_DUALSTACKINGLENGTH1, kM, 1500), Value(DB_ID_DUALSTACKINGLENGTH2, kM, 1500)},
     {},
     {0}},
    {"bounds that stay in order are left alone",
     {"simduplex", ""},
     Stacking(2, 4, 2000, 3000, {1000, 5000, 1}),
     {},
     false,
     0,
     {{0, DB_ID_DUALSTACKINGLENGTH1, kM, 2500, false}, {0, DB_ID_DUALSTACKINGLENGTH2, kM, 4500, false}},
     {Value(DB_ID_DUALSTACKINGLENGTH1, kM, 2500), Value(DB_ID_DUALSTACKINGLENGTH2, kM, 4500)},
     {},
     {0, 0}},
    {"a bound below the other's range leaves the other alone, out of order",
     {"simduplex", ""},
     Stacking(2, 4, 2000, 3000, {500, 5000, 1}),
     {},
     false,
     0,
     {{0, DB_ID_DUALSTACKINGLENGTH2, kM, 800, false}},
     {Value(DB_ID_DUALSTACKINGLENGTH1, kM, 2000), Value(DB_ID_DUALSTACKINGLENGTH2, kM, 800)},
     {},
     {0}},
    {"the switch off disables every member; the second bound stays as the mode says",
     {"simduplex", ""},
     Stacking(2, 4, 2000, 3000, {1000, 5000, 1}),
     {},
     false,
     0,
     {{0, DB_ID_DUALSTACKINGENABLED, kM, 1, false}},
     {Access(DB_ID_DUALSTACKINGLENGTHMODE, kM, 1), Access(DB_ID_DUALSTACKINGMULTIFEED, kM, 1),
      Access(DB_ID_DUALSTACKINGPATCHTYPE1, kM, 1), Access(DB_ID_DUALSTACKINGLENGTH1, kM, 1),
      Access(DB_ID_DUALSTACKINGLENGTH2, kM, 1)},
     {},
     {0}},
    {"mode 'lessthan' hides the second bound and uses the first; 'none' disables the first",
     {"simduplex", ""},
     Stacking(2, 4, 2000, 3000, {1000, 5000, 1}),
     {},
     false,
     0,
     {{0, DB_ID_DUALSTACKINGLENGTHMODE, kM, 2, false}},
     {Access(DB_ID_DUALSTACKINGLENGTH1, kM, 4), Access(DB_ID_DUALSTACKINGLENGTH2, kM, DB_ACCESS_HIDDEN)},
     {},
     {0}},
    {"mode 'none' leaves the first bound disabled",
     {"simduplex", ""},
     Stacking(2, 4, 2000, 3000, {1000, 5000, 1}),
     {},
     false,
     0,
     {{0, DB_ID_DUALSTACKINGLENGTHMODE, kM, 1, false}},
     {Access(DB_ID_DUALSTACKINGLENGTH1, kM, 1), Access(DB_ID_DUALSTACKINGLENGTH2, kM, DB_ACCESS_HIDDEN)},
     {},
     {0}},
};

// The runner brings the GoogleTest fixture and the parameter interface adds just GetParam, so both
// bases are needed for TEST_P.
class DualStackingRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(DualStackingRules, Row) { Run(GetParam()); }

// Tests are numbered by position, so the row in which the first bound pushes the second is Row/4.
// A row inserted higher up renumbers those after it, which matters to a filter that selects by
// number.
INSTANTIATE_TEST_SUITE_P(Rows, DualStackingRules, ::testing::ValuesIn(kScenarios));

}  // namespace
