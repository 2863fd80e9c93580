// The database dump: its file name in the log folder and the line of each
// kind of setting, checked by regular expressions.
#include <gtest/gtest.h>

#include <dirent.h>

#include <regex>
#include <string>
#include <vector>

#include "db/db_cdbnotify.h"
#include "tests/db/test_dbsettings_support.h"

namespace {

// Finds the dump by listing the log folder, because the name holds a time the test can't know
// beforehand. The checks therefore need the folder to hold one dump at a time.
class DatabaseDump : public dbsettest::SettingsTest {
 protected:
  std::vector<std::string> LogFiles() {
    std::vector<std::string> names;
    DIR* dir = opendir(m_logDir.c_str());
    if (!dir) return names;
    // Skipping names that start with a dot drops the "." and ".." entries readdir returns, which
    // would otherwise count as dumps.
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    return names;
  }
  // The one dump file written, its name matched against the pattern.
  std::string DumpText(const std::string& a_pattern) {
    std::vector<std::string> names = LogFiles();
    EXPECT_EQ(1u, names.size());
    // EXPECT_EQ doesn't leave the function, so this return keeps names[0] from being read on an
    // empty list.
    if (names.size() != 1) return "";
    EXPECT_TRUE(std::regex_match(names[0], std::regex(a_pattern))) << names[0];
    return testsupport::ReadFileText(m_logDir + "/" + names[0]);
  }
};

TEST_F(DatabaseDump, FileNamesCarryTheTimeOfDayBeforeTheExtension) {
  // A null name falls back to VsqDbFixed with .txt. A name without an extension gets the nine
  // digits at its end.
  struct Case {
    const char* szName;
    const char* szPattern;
  } cases[] = {
      {"VsqDbInitial.txt", "VsqDbInitial_[0-9]{9}\\.txt"},
      {nullptr, "VsqDbFixed_[0-9]{9}\\.txt"},
      {"plain", "plain_[0-9]{9}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szPattern);
    ASSERT_EQ(DB_STS_SUCCESS, Db()->Dump(c.szName));
    DumpText(c.szPattern);
    // DumpText expects exactly one file, so each case clears the folder for the next.
    for (const std::string& name : LogFiles()) unlink((m_logDir + "/" + name).c_str());
  }
}

TEST_F(DatabaseDump, EachKindOfSettingHasItsLine) {
  // Current and default are made to differ so the dump shows which is which: value 300 against
  // 200, and two current items against three default ones (200, 300, 600).
  CDbEnum* resolution = Enum(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, 300, {200, 300});
  resolution->AddDefaultItem(600);
  resolution->SetDefaultLong(200);
  Range(DB_ID_BRIGHTNESS, DB_BIN_COLOR_REAR, 5, -10, 10, DB_ACCESS_READONLY, DB_DEVICEDATA_ZIBRO);
  String(DB_ID_IMAGEADDRESS_A, DB_BIN_MACHINE, "FFF", 9, DB_ACCESS_READWRITE, DB_DEVICEDATA_FWADF);
  Record(DB_ID_PAPERSOURCE);
  Datum(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE)->SetLookup2(&m_byId[DB_ID_PAPERSOURCE]);
  Datum(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE)->SetAccess(DB_ACCESS_UNDEFINED);
  // Clears what building the settings left pending, so only the two notifications set on the
  // resolution appear in parentheses; the other lines checked end in "()".
  Db()->NotifyResetAll();
  Db()->GetDbNotify()->ResetAll(DB_NOTIFY_ALL);
  Db()->NotifySet(DB_NOTIFY_VALUE, resolution);
  Db()->NotifySet(DB_NOTIFY_SIDES, resolution);

  ASSERT_EQ(DB_STS_SUCCESS, Db()->Dump("VsqDbInitial.txt"));
  std::string text = DumpText("VsqDbInitial_[0-9]{9}\\.txt");

  // Bin headers in order, each after an empty line, the first at the start.
  size_t at = 0;
  for (const char* bin : {"DB_BIN_MACHINE", "DB_BIN_BITONAL_FRONT", "DB_BIN_BITONAL_REAR", "DB_BIN_COLOR_FRONT",
                          "DB_BIN_COLOR_REAR"}) {
    // Each search starts one character past the previous header, so a header out of order is not
    // found.
    size_t found = text.find(std::string("\r\n") + bin + "\r\n", at);
    ASSERT_NE(std::string::npos, found) << bin;
    if (at == 0) {
      EXPECT_EQ(0u, found);
    }
    at = found + 1;
  }
  // An enum: its record line, then the current items and the default items.
  std::regex enumLines(
      " 314 XRESOLUTION +enum\\(readwrite,long,fwadfflatbed\\): 300 200 \\(DB_NOTIFY_VALUE,DB_NOTIFY_SIDES\\)\r\n"
      "\t2\r\n\t  200\r\n\t  300\r\n\t3\r\n\t  200\r\n\t  300\r\n\t  600\r\n");
  EXPECT_TRUE(std::regex_search(text, enumLines)) << text.substr(0, 400);
  EXPECT_TRUE(std::regex_search(
      text, std::regex("\r\n {2}[0-9]{2} BRIGHTNESS +range\\(readonly,long,zibro\\): 5 -10 10 1, 5 -10 10 1 \\(\\)\r\n")));
  EXPECT_TRUE(std::regex_search(
      text, std::regex("\r\n 125 IMAGEADDRESS_A +string\\(readwrite,string,fwadf\\): 9 <FFF> <FFF> \\(\\)\r\n")));
  // Here the kind starts 33 columns after the name does: 11 letters and 22 spaces.
  EXPECT_TRUE(std::regex_search(text, std::regex("\r\n 188 PAPERSOURCE {22}undefined \\(\\)\r\n")));
  // Every record line has the fixed-width id and name.
  std::regex record("^ *[0-9]{1,3} [A-Z0-9_?]+ +(undefined|enum|range|string)");
  int records = 0;
  // Walks from one line break to the next. Item lines, bin headers and empty lines are skipped,
  // and the rest must look like records.
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) {
    std::string line = text.substr(at + 2, text.find("\r\n", at + 2) - at - 2);
    if (line.empty() || line[0] == '\t' || line.rfind("DB_BIN_", 0) == 0) continue;
    EXPECT_TRUE(std::regex_search(line, record)) << line;
    records++;
  }
  // Without this count the loop would also pass on a dump with no records.
  EXPECT_GT(records, 300);
}

TEST_F(DatabaseDump, FolderThatCannotBeWrittenFails) {
  // Two missing levels, so the dump has no folder to open its file in.
  std::string missing = m_logDir + "/missing/deeper";
  g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, missing.c_str());
  EXPECT_EQ(DB_STS_FAIL, Db()->Dump("VsqDbInitial.txt"));
}

}  // namespace
