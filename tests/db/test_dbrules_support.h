// Short forms for the rows of the setting-rule scenarios: a setting given
// with its access, list or range and value, and the expectations on one
// cell.
#ifndef TEST_DBRULES_SUPPORT_H
#define TEST_DBRULES_SUPPORT_H

#include <string>
#include <vector>

#include "tests/db/test_dbscenario_support.h"

namespace dbrules {

using dbscenario::Expect;
using dbscenario::Given;
using dbscenario::Scenario;
using dbscenario::Set;

const int kM = DB_BIN_MACHINE;
const EDBACCESS kRW = DB_ACCESS_READWRITE;
const std::vector<int> kCameraBins = {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR};

// An enum with its items, or a range with {min, max, step}, in the bins.
inline Given G(EDBID a_edbid, std::vector<int> a_bins, std::vector<int> a_items, int a_iCurrent,
               EDBACCESS a_access = kRW) {
  return Given{a_edbid, a_bins, a_access, a_items, a_iCurrent, nullptr};
}
inline Expect Value(EDBID a_edbid, int a_iBin, int a_iValue, int a_iWindow = 0) {
  return Expect{a_iWindow, a_edbid, a_iBin, dbscenario::kValue, {a_iValue}};
}
inline Expect Access(EDBID a_edbid, int a_iBin, int a_iAccess) {
  return Expect{0, a_edbid, a_iBin, dbscenario::kAccess, {a_iAccess}};
}
inline Expect Range(EDBID a_edbid, int a_iBin, int a_iMin, int a_iMax, int a_iStep) {
  return Expect{0, a_edbid, a_iBin, dbscenario::kRange, {a_iMin, a_iMax, a_iStep}};
}
inline Expect List(EDBID a_edbid, int a_iBin, std::vector<int> a_items) {
  return Expect{0, a_edbid, a_iBin, dbscenario::kList, a_items};
}
// The expectations of both lists, the first list's first.
inline std::vector<Expect> And(std::vector<Expect> a_first, std::vector<Expect> a_more) {
  a_first.insert(a_first.end(), a_more.begin(), a_more.end());
  return a_first;
}
inline Set S(EDBID a_edbid, int a_iBin, int a_iValue, int a_iWindow = 0) {
  return Set{a_iWindow, a_edbid, a_iBin, a_iValue, false};
}

// A row: the model's extra inquiry elements, the settings, whether the
// default pass runs, a state held during the sets, the sets, what must hold
// and, when given, each set's result.
inline Scenario Row(const char* a_szName, const char* a_szInquiry, std::vector<Given> a_given, bool a_blDefaultPass,
                    std::vector<Set> a_sets, std::vector<Expect> a_expect, std::vector<int> a_results = {},
                    int a_iState = 0) {
  return Scenario{a_szName, {"simduplex", a_szInquiry}, a_given, {}, a_blDefaultPass, a_iState, a_sets, a_expect, {},
                  a_results};
}

// A row on the simplex model, whose section lists none of the words the
// duplex model's lists for multifeed, patches and the paper's way out: the
// row's inquiry alone gives them.
inline Scenario OnSimplex(Scenario a_scenario) {
  a_scenario.model.szName = "simsimplex";
  return a_scenario;
}

inline std::string Name(const testing::TestParamInfo<Scenario>& a_info) {
  std::string name;
  for (const char* c = a_info.param.szName; *c; c++) name += isalnum((unsigned char)*c) ? *c : '_';
  return name + "_" + std::to_string(a_info.index);
}

}  // namespace dbrules

#endif
