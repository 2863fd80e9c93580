// The identifiers header is read as plain text by the resource compiler: each
// named value on a line of its own, "NAME = value,".  The setting lines must
// match the compiled enumeration.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "db/db_def.h"
#include "tests/support/support.h"

namespace {

// Reads db_def.h from the source tree as text and checks its numbers against the compiled
// enumeration and fixed values. ReadLines collects the lines under one prefix into a map from name
// to number, and the tests compare from there. A line that does not fit the pattern is passed over
// silently, so the tests count entries or look names up to notice a loss. A missing name looked up
// with [] reads as 0.
std::map<std::string, long> ReadLines(const std::string& a_prefix) {
  std::map<std::string, long> values;
  std::istringstream text(testsupport::ReadFileText(std::string(DRV_SOURCE_DIR) + "/db/db_def.h"));
  // The whole line must match: one name, one plain number, then at most a comma and a // comment.
  // A value written as an expression is not picked up.
  std::regex line("^[ \\t]*(" + a_prefix + "[A-Z0-9_]*)[ \\t]*=[ \\t]*(0x[0-9A-Fa-f]+|[0-9]+),?[ \\t]*(//.*)?$");
  std::string row;
  std::smatch match;
  // Base 0 lets the prefix decide: 0x40 reads as 64, and a decimal with a leading zero would be
  // read as octal.
  while (std::getline(text, row))
    if (std::regex_match(row, match, line)) values[match[1]] = std::stol(match[2], nullptr, 0);
  return values;
}

TEST(DbDef, SettingLinesNumberTheSettingsOnceEach) {
  std::map<std::string, long> ids = ReadLines("DB_ID_");
  std::map<long, std::string> byNumber;
  for (auto& [name, value] : ids)
    if (name.find("_ENUM_") == std::string::npos) {
      // emplace refuses a number already present, which is how a repeated one shows up.
      EXPECT_TRUE(byNumber.emplace(value, name).second) << name << " repeats " << value;
    }
  // 0 to 315 are 316 numbers; without 156 and 157, 314 remain.
  EXPECT_EQ(314u, byNumber.size());  // 312 settings, with 0 and 315
  EXPECT_EQ(0u, byNumber.count(156));
  EXPECT_EQ(0u, byNumber.count(157));
  EXPECT_EQ("DB_ID_UNDEFINED", byNumber[0]);
  EXPECT_EQ("DB_ID_LAST", byNumber[315]);
  EXPECT_EQ(DB_ID_XRESOLUTION, ids["DB_ID_XRESOLUTION"]);
  EXPECT_EQ(DB_ID_BARCODESEARCHMODE, ids["DB_ID_BARCODESEARCHMODE"]);
  EXPECT_EQ(27, DB_ID_BARCODESEARCHMODE);
  EXPECT_EQ(158, DB_ID_LOG);
  for (EDBID window : {DB_ID_CAMERAENABLE, DB_ID_FRAMEHEIGHT, DB_ID_FRAMEWIDTH, DB_ID_FRAMEXOFFSET,
                       DB_ID_FRAMEYOFFSET, DB_ID_IMAGEFORMAT, DB_ID_IMAGESKEWANGLE, DB_ID_WINDOWSIZE})
    EXPECT_EQ(window, ids[byNumber[window]]);
  // The loop above only shows that text and enumeration agree; the literal numbers also catch both
  // being renumbered together.
  EXPECT_EQ((std::vector<int>{41, 111, 112, 113, 114, 137, 141, 311}),
            (std::vector<int>{DB_ID_CAMERAENABLE, DB_ID_FRAMEHEIGHT, DB_ID_FRAMEWIDTH, DB_ID_FRAMEXOFFSET,
                              DB_ID_FRAMEYOFFSET, DB_ID_IMAGEFORMAT, DB_ID_IMAGESKEWANGLE, DB_ID_WINDOWSIZE}));
}

TEST(DbDef, KindLinesAsTheCompilerReadsThem) {
  std::map<std::string, long> bins = ReadLines("DB_BIN_");
  EXPECT_EQ(6, bins["DB_BIN_LAST"]);
  EXPECT_EQ(5, bins["DB_BIN_COLOR_REAR"]);
  std::map<std::string, long> access = ReadLines("DB_ACCESS_");
  EXPECT_EQ(9u, access.size());
  EXPECT_EQ(8, access["DB_ACCESS_ENABLED"]);
  std::map<std::string, long> device = ReadLines("DB_DEVICEDATA_");
  EXPECT_EQ(0x40, device["DB_DEVICEDATA_FWADFFLATBEDZIBRO"]);
  // The compiler reads these from the fourth character after the '='.
  std::istringstream text(testsupport::ReadFileText(std::string(DRV_SOURCE_DIR) + "/db/db_def.h"));
  std::string row;
  while (std::getline(text, row)) {
    if (row.find("DB_DEVICEDATA_") != std::string::npos && row.find('=') != std::string::npos) {
      // Takes the three characters after the '=', so one blank and a lower-case 0x are required; a
      // second blank would fail.
      EXPECT_EQ(" 0x", row.substr(row.find('=') + 1, 3)) << row;
    }
  }
  EXPECT_EQ(2, ReadLines("DB_DATATYPE_")["DB_DATATYPE_STRING"]);
  EXPECT_EQ(3, ReadLines("DB_CONTAINERTYPE_")["DB_CONTAINERTYPE_STRING"]);
  EXPECT_EQ(0x7021FFFF, ReadLines("DB_GROUP_")["DB_GROUP_PROFILES"]);
}

}  // namespace
