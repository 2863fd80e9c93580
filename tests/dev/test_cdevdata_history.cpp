// The scan history: records appended by the data store at the end of each
// job, checked byte by byte, through an independent Python reader
// (tools/hstread.py) and through the driver's own XML conversion, whose
// output xmllint must accept; damaged and crafted files are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "db/db_cdbdatum.h"
#include "dev/dev_historyformat.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_costime.h"
#include "dev/dev_cdevdata.h"
#include "tests/db/test_sortinquiry.h"
#include "tests/dev/test_dev_support.h"
#include "tests/dev/test_history_support.h"
#include "tests/support/replaced_file.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;
using historytest::PythonAccepts;
using historytest::PythonRead;

// The argument counts back from the present, so a positive value gives a past time. Run uses it to
// date a job's start; a test that needs a limit between two jobs uses it for that.
OsTimeRecord Now(long long a_i64SecondsBack = 0) {
  time_t now = time(nullptr) - (time_t)a_i64SecondsBack;
  OsTimeRecord record = {};
  COsTime::ConvertTimetToSystem(&now, &record);
  return record;
}

// Tests fill this by position, so the order of the members matters: {59, 300, 2, ...} is 59
// images, 300 sheets and 2 multifeeds.
struct Job {
  unsigned int u32Images;
  unsigned int u32Sheets;
  unsigned int u32Multifeeds;
  EDEVSTS edevsts;
};

// Gives each test a fresh device folder, a model database and one data store. A test changes
// settings, calls Run once per job, then reads the resulting file as raw bytes, through the Python
// reader or through Convert.
class DevHistory : public devtest::DeviceLayerTest {
 protected:
  // The model and serial number set here end up in the history's path and global block, and the
  // application path ends up as the bare name "scanapp". Many expectations below spell these
  // strings out, so a change here must be carried into them.
  void SetUp() override {
    DeviceLayerTest::SetUp();
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
    // The inquiry is empty unless a derived fixture filled it in its constructor, which gtest runs
    // before SetUp.
    ASSERT_TRUE(BuildModelDatabase("simduplex", m_inquiry));
    m_database->ConfigSetString("model", "Ovik 2600", DB_CONFIG_TARGET_ADF);
    m_database->ConfigEnumAdd("serialnumber", "SN1001", DB_CONFIG_TARGET_ADF);
    Allow(DB_ID_SERIALNUMBER, {}, 0);
    CDbDatum::DbDatumFindQuick(0, DB_ID_SERIALNUMBER, DB_BIN_MACHINE)->SetCurrentString("SN1001");
    m_data = std::make_unique<CDevData>(m_database.get(), nullptr);
    ASSERT_TRUE(m_data->IsConstructed());
  }
  void TearDown() override {
    // The store was built on a raw pointer to the database, so it has to go before the base class
    // takes its own members down.
    m_data.reset();
    DeviceLayerTest::TearDown();
  }

  std::string DeviceFolder() const { return m_root + "/simduplex/data/SN1001"; }
  // The space in the model "Ovik 2600" becomes '_' in the file name, while the block inside the
  // file keeps the space.
  std::string History() const { return DeviceFolder() + "/Ovik_2600_SN1001.hst"; }

  // Plays the end of one job. Only the start time is given; the store supplies the end time
  // itself, so the seconds passed here become the scan time, give or take the time the call takes.
  void Run(const Job& a_job, long long a_i64SecondsBack = 5) {
    OsTimeRecord start = Now(a_i64SecondsBack);
    // The store takes the multifeed count before the images and sheets, which is not the order of
    // Job's members.
    m_data->CreateScanHistory(DB_FIRMWARE_ADF, m_database.get(), a_job.edevsts, &start, a_job.u32Multifeeds,
                              a_job.u32Images, a_job.u32Sheets);
  }

  // The driver's conversion, checked by xmllint.
  EOSSTS Convert(const std::string& a_history, std::string* a_pxml, const OsTimeRecord* a_posAfter = nullptr) {
    // Every call uses the same name and leaves the file there. The text handed back is whatever
    // stands at that name after the call, so after a refused conversion it can be what an earlier
    // call or the test itself put there.
    std::string xml = m_dir / "history.xml";
    EOSSTS sts = m_data->UnpackScanHistory(xml.c_str(), a_history.c_str(), a_posAfter);
    *a_pxml = FileExists(xml) ? ReadFileText(xml) : std::string();
    if (sts == OS_STS_SUCCESS) {
      std::string out;
      // A failed lint is recorded without ending the test, and the status is still returned. This
      // runs only on success, since otherwise there may be no file, or one that the conversion did
      // not write.
      EXPECT_EQ(0, RunProgram({"xmllint", "--noout", xml}, &out)) << *a_pxml;
    }
    return sts;
  }

  // The settings the records carry: a machine enum with an id above 254, an
  // imprinter message, a camera range and a camera enum held alike in all
  // four bins.
  void AllowSettings() {
    // Sides that differ make the snapshot hold front and rear values apart. A test for the other
    // case calls Allow again for this setting afterwards, and the later call wins.
    Allow(DB_ID_SIDESDIFFERENT, {1, 2}, DB_ID_SIDESDIFFERENT_ENUM_TRUE);
    Allow(DB_ID_TRANSPORTTIMEOUTRESPONSE, {1, 2, 3}, 2);
    Allow(DB_ID_PRINTERWRITESEQUENCEMESSAGE1, {}, 0);
    // The history does not keep the text itself: the six characters come back as "XXXXXX", so only
    // the length of the message can be checked.
    CDbDatum::DbDatumFindQuick(0, DB_ID_PRINTERWRITESEQUENCEMESSAGE1, DB_BIN_MACHINE)->SetCurrentString("Hello!");
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      // Adding the bin number gives every bin its own value, so a mix-up of bins shows. The bins
      // run 2 to 5, giving 102 front bitonal, 103 rear bitonal, 104 front colour and 105 rear
      // colour.
      Allow(DB_ID_BRIGHTNESS, {-1000, 1000, 1}, 100 + bin, bin);
      Allow(DB_ID_BACKGROUND, {1, 2, 3}, 2, bin);
    }
  }

  // The first scan's time in seconds.
  static double ScanTime(const std::string& a_xml) {
    // Returns -1 when there is no scan time, which no tolerance used by the tests can reach. atof
    // stops at the '<' of the closing tag, so the number needs no cutting out.
    size_t at = a_xml.find("<scantime>");
    return at == std::string::npos ? -1 : atof(a_xml.c_str() + at + strlen("<scantime>"));
  }

  std::unique_ptr<CDevData> m_data;
  std::string m_inquiry;  // the sorting blocks of the device's inquiry
};

// A site whose scanner sorts by barcode, in as many rule groups and rules
// as a scanner may report.
class DevHistoryOfASortingSite : public DevHistory {
 protected:
  // Set in the constructor because the base SetUp already builds the model database from it; a
  // SetUp override that assigned it after calling the base would come too late.
  DevHistoryOfASortingSite() { m_inquiry = sortertest::kBarcodeInquiry; }
  // The configuration as the host sets it: switched on, with groups of as
  // many rules each, every compare text at its longest.
  void SortBy(int a_iGroups, int a_iRules) {
    // Sends the configuration through the sorter's own command and reads it back, so a test relies
    // on what the sorter really holds. It uses ASSERT in a helper, which ends only the helper and
    // not the calling test.
    std::string rule = "<sortbarcoderule><sortbarcodecomparemode>string</sortbarcodecomparemode>"
                       "<sortbarcodecomparestring>" + std::string(32, 's') + "</sortbarcodecomparestring>"
                       "</sortbarcoderule>", groups;
    for (int group = 0; group < a_iGroups; group++) {
      groups += "<sortbarcoderulegroup>";
      for (int i = 0; i < a_iRules; i++) groups += rule;
      groups += "</sortbarcoderulegroup>";
    }
    const std::string command = "<sortmgrset><sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable>" +
                                groups + "</sortbarcodeconfig></sortmgrset>";
    // The reply is the caller's to release, with OsMemFree and not delete; the same holds for the
    // text from GetAll.
    char* reply = m_database->GetDbSorter()->ProcessSortmgrSend(command.c_str());
    ASSERT_NE(nullptr, reply) << a_iGroups << " x " << a_iRules;
    OsMemFree(reply);
    char* all = m_database->GetDbSorter()->GetAll(DB_SORTER_DATATYPE_CURRENT, false);
    ASSERT_NE(nullptr, all);
    // Catches a sorter that accepts the command but keeps fewer rules. The closing '>' in the
    // search text keeps "<sortbarcoderulegroup>" from being counted as a rule.
    EXPECT_EQ((size_t)(a_iGroups * a_iRules), testsupport::CountOf(all, "<sortbarcoderule>")) << all;
    OsMemFree(all);
  }
};

// Before the serial number setting was read from the device (it is not
// read in preview nor during a scan) the block names the serial number the
// unit reported, the one the file is named after.
TEST_F(DevHistory, TheGlobalBlockNamesTheUnitsSerialWhileTheSettingHoldsNone) {
  // Clears only the setting. The unit's own serial number stays in the database configuration from
  // SetUp, and the file is still found under that number.
  CDbDatum::DbDatumFindQuick(0, DB_ID_SERIALNUMBER, DB_BIN_MACHINE)->SetCurrentString("");
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  ASSERT_TRUE(FileExists(History()));
  // Byte 0 is the item's tag, so the text starts at 1. Reading it as a C string stops at the first
  // null of the item's padding.
  EXPECT_EQ("SN1001", std::string(ReadFileText(History()).c_str() + 1));
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml));
  EXPECT_NE(std::string::npos, xml.find("\t\t<serialnumber>SN1001</serialnumber>\n")) << xml;
}

// Pins the layout byte for byte, then has both readers decode the same file. Files already stored
// on a host follow this layout, so a change that moves an offset here also makes those files
// unreadable.
TEST_F(DevHistory, AFirstJobWritesTheGlobalBlockAHeaderAndOneRecord) {
  AllowSettings();
  Run({3, 2, 0, DEV_STS_ENDOFJOB});
  ASSERT_TRUE(FileExists(History())) << "the model's characters other than letters and digits become '_'";
  std::string file = ReadFileText(History());
  ASSERT_GT(file.size(), devhistory::kGlobalBlockSize);
  struct {
    // The offsets add up from the item sizes. Tags '0' and '1' each head 32 bytes of text, 33 in
    // all. '2' holds a four-byte offset and a four-byte length, so 66 + 9 = 75. '3' holds six
    // application names of 32 bytes, so 75 + 1 + 192 = 268. '4' holds a four-byte version, so the
    // header's first tag 'a' stands at 273.
    size_t offset;
    char tag;
  } tags[] = {{0, '0'}, {33, '1'}, {66, '2'}, {75, '3'}, {268, '4'}, {273, 'a'}, {276, 'b'}, {281, 'c'}};
  for (const auto& item : tags) EXPECT_EQ(item.tag, file[item.offset]) << item.offset;
  EXPECT_EQ("SN1001", std::string(file.c_str() + 1));
  EXPECT_EQ("Ovik 2600", std::string(file.c_str() + 34));
  // The driver version stands twice: once in the global block, behind tag '4' at 268, and once in
  // the header, behind tag 'b' at 276.
  EXPECT_EQ(9000000u, devhistory::GetValue((const unsigned char*)file.data() + 269, 4));
  EXPECT_EQ(9000000u, devhistory::GetValue((const unsigned char*)file.data() + 277, 4));

  // Each string is a Python expression evaluated over the parsed history h, and each gives one
  // line of the answer. The filter keeps the ids that AllowSettings set, so other settings in the
  // database do not disturb the comparison.
  std::vector<std::string> read =
      PythonRead(History(), {"len(h['records'])", "h['applications']", "h['records'][0]['status']",
                             "h['lastsnapshot'][0] == h['records'][0]['snapshotoffset']", "h['headers'][0]['statuses']",
                             "{k: v for k, v in h['records'][0]['snapshot']['values'].items() "
                             "if k.split('.')[0] in ('14', '37', '240', '252', '300')}", "h['records'][0]['start']",
                             "h['records'][0]['end']"});
  // Fatal, because the checks below index the answers and would read beyond the vector if the
  // reader had given none.
  ASSERT_EQ(8u, read.size()) << "the independent reader refused the file";
  EXPECT_TRUE(PythonAccepts(History()));
  EXPECT_EQ("1", read[0]);
  EXPECT_EQ("[\"scanapp\", \"\", \"\", \"\", \"\", \"\"]", read[1]);
  EXPECT_EQ("ENDOFJOB", read[2]);
  EXPECT_EQ("true", read[3]) << "the global block names the snapshot just written";
  EXPECT_EQ("33", read[4]);
  EXPECT_EQ("{\"14.fb00\": 2, \"14.fc00\": 2, \"14.rb00\": 2, \"14.rc00\": 2, \"240\": \"XXXXXX\", \"252\": 2, "
            "\"300\": 2, \"37.fb00\": 102, \"37.fc00\": 104, \"37.rb00\": 103, \"37.rc00\": 105}",
            read[5]);

  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml));
  for (const char* line :
       {"<history>\n\t<scan>\n\t\t<key>Ovik 2600_SN1001_", "\t\t<model>Ovik 2600</model>\n",
        "\t\t<serialnumber>SN1001</serialnumber>\n",
        "\t\t<application>scanapp</application>\n", "\t\t<totalimagecount>3</totalimagecount>\n",
        "\t\t<totalsheetcount>2</totalsheetcount>\n\t\t<ppm>", "\t\t<status>success</status>\n",
        "\t\t<background.rc00>white</background.rc00>\n", "\t\t<colorbrightness.rb00>103</colorbrightness.rb00>\n",
        "\t\t<printerwritesequencemessage1><![CDATA[XXXXXX]]></printerwritesequencemessage1>\n",
        "\t\t<adftimeoutresponse>waitforpaper</adftimeoutresponse>\n", "\t</scan>\n</history>"})
    EXPECT_NE(std::string::npos, xml.find(line)) << line << "\n" << xml;
  EXPECT_EQ(std::string::npos, xml.find("totalmultifeed")) << "a count of 0 is not stored";
  // The tolerance is wide because the end time is taken by the store while the test runs, and a
  // slow machine may take seconds to get there.
  EXPECT_NEAR(5, ScanTime(xml), 60) << "the job started 5 seconds ago";
  // Both readers agree on the times.
  EXPECT_NE(std::string::npos, xml.find("<scanstart>" + read[6] + "</scanstart>"));
  EXPECT_NE(std::string::npos, xml.find("<scanend>" + read[7] + "</scanend>"));
}

// Looks for the exact encoding of each setting in the raw snapshot. The search strings are built
// with explicit lengths because they contain null bytes, at which a plain literal would end.
TEST_F(DevHistory, TheSettingsSnapshotIsCompact) {
  AllowSettings();
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  // The global block names the place of the last snapshot as an offset from the start of the file
  // and a length, so the snapshot can be cut out without parsing the records before it.
  std::vector<std::string> read = PythonRead(History(), {"h['lastsnapshot'][0]", "h['lastsnapshot'][1]"});
  ASSERT_EQ(2u, read.size());
  const size_t offset = (size_t)std::stoul(read[0]);
  const size_t length = (size_t)std::stoul(read[1]);
  std::string snapshot = ReadFileText(History()).substr(offset, length);
  // The first byte holds flags: the value 1 stands for sides alike and 2 for a sorter part, as the
  // tests below show. 0 means neither.
  EXPECT_EQ(0, snapshot[0]) << "sides differ, no sorter";
  // 0x0E is the id 14. The value 2 is stored once with the high bit set, 0x80 + 2 = 0x82, in place
  // of four equal bytes.
  EXPECT_NE(std::string::npos, snapshot.find(std::string("\x0E\x82", 2))) << "one byte for all four bins";
  EXPECT_NE(std::string::npos, snapshot.find(std::string("\xF0XXXXXX\0", 8))) << "the message's length only";
  // An id above 254 does not fit one byte, so 0xFF comes first and adds 255 to the next byte: 255
  // + 0x2D (45) = 300. The value 2 follows.
  EXPECT_NE(std::string::npos, snapshot.find(std::string("\xFF\x2D\x02", 3))) << "id 300";
  // 0x25 is the id 37, followed by 102, 103, 104 and 105 with the low byte first. That makes 1 + 4
  // x 4 = 17 bytes.
  EXPECT_NE(std::string::npos, snapshot.find(std::string("\x25\x66\0\0\0\x67\0\0\0\x68\0\0\0\x69\0\0\0", 17)))
      << "a range up to 1000 in four bytes per bin";
}

// The rear bins still hold 103 and 105 in the database, so the test can tell front values copied
// to the rear from rear values that were stored.
TEST_F(DevHistory, WithSidesAlikeOnlyTheFrontValuesAreStored) {
  AllowSettings();
  Allow(DB_ID_SIDESDIFFERENT, {1, 2}, DB_ID_SIDESDIFFERENT_ENUM_FALSE);
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  std::vector<std::string> read = PythonRead(History(), {"h['records'][0]['snapshot']['flags']", "h['lastsnapshot'][0]"});
  ASSERT_EQ(2u, read.size());
  EXPECT_EQ("1", read[0]);
  std::string snapshot = ReadFileText(History()).substr((size_t)std::stoul(read[1]));
  // The id, then only 102 for the bitonal front and 104 for the colour front: 1 + 2 x 4 = 9 bytes.
  // The conversion fills in the rear bins from these, so the XML still lists all four.
  EXPECT_NE(std::string::npos, snapshot.find(std::string("\x25\x66\0\0\0\x68\0\0\0", 9)));
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml));
  EXPECT_NE(std::string::npos, xml.find("\t\t<colorbrightness.fb00>102</colorbrightness.fb00>\n"
                                        "\t\t<colorbrightness.rb00>102</colorbrightness.rb00>\n"
                                        "\t\t<colorbrightness.fc00>104</colorbrightness.fc00>\n"
                                        "\t\t<colorbrightness.rc00>104</colorbrightness.rc00>\n"))
      << xml;
  EXPECT_NE(std::string::npos, xml.find("<sidesdifferent>false</sidesdifferent>"));
}

TEST_F(DevHistory, AJobWithTheSameSettingsEndsWithOneByte) {
  AllowSettings();
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  std::string first = ReadFileText(History());
  Run({2, 1, 0, DEV_STS_ENDOFJOB});
  std::string second = ReadFileText(History());
  EXPECT_EQ('z', second.back());
  // The second job wrote no snapshot of its own, so the recorded place must go on pointing at the
  // first one. Moving it would leave later jobs comparing against a place that holds no snapshot.
  EXPECT_EQ(first.substr(0, devhistory::kGlobalBlockSize), second.substr(0, devhistory::kGlobalBlockSize))
      << "the last snapshot's place stays";
  // Changing a single bin is enough to make the settings differ, so the third job has to write a
  // full snapshot again.
  CDbDatum::DbDatumFindQuick(0, DB_ID_BRIGHTNESS, DB_BIN_COLOR_REAR)->SetCurrentLong(7);
  Run({3, 1, 0, DEV_STS_ENDOFJOB});
  std::vector<std::string> read =
      PythonRead(History(), {"[r.get('same', False) for r in h['records']]",
                             "h['lastsnapshot'][0] == h['records'][2]['snapshotoffset']",
                             "[r['snapshot']['values']['37.rc00'] for r in h['records']]"});
  ASSERT_EQ(3u, read.size());
  EXPECT_EQ("[false, true, false]", read[0]);
  EXPECT_EQ("true", read[1]) << "the changed snapshot is the last one now";
  EXPECT_EQ("[105, 105, 7]", read[2]);
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml));
  EXPECT_EQ(3u, testsupport::CountOf(xml, "<colorbrightness.rc00>")) << "'z' repeats the last snapshot";
}

// The tag tells which count follows and how wide it is, low byte first. 300 is 0x012C and is
// stored as 2C 01 behind 'R'; 70000 is 0x00011170 and takes four bytes behind 'P', where the 59
// images took one behind 'N'. The byte after 'W' is the status.
TEST_F(DevHistory, CountersTakeTheNarrowestWidth) {
  Run({59, 300, 2, DEV_STS_DOUBLEDOCUMENT});
  std::string file = ReadFileText(History());
  EXPECT_NE(std::string::npos, file.find(std::string("N\x3BR\x2C\x01T\x02W\x0A", 9))) << "N 1 byte, R 2, T 1";
  Run({70000, 0, 0, DEV_STS_PAPERJAM});
  file = ReadFileText(History());
  EXPECT_NE(std::string::npos, file.find(std::string("P\x70\x11\x01\x00W\x17", 7))) << "no sheet, no multifeed";
  EXPECT_EQ(std::vector<std::string>{"[[59, 300, 2, \"DOUBLEDOCUMENT\"], [70000, null, null, \"PAPERJAM\"]]"},
            PythonRead(History(), {"[[r.get('images'), r.get('sheets'), r.get('multifeeds'), r['status']] "
                                   "for r in h['records']]"}));
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml));
  EXPECT_NE(std::string::npos, xml.find("<totalmultifeed>2</totalmultifeed>\n\t\t<status>doubledocument</status>"));
  EXPECT_NE(std::string::npos, xml.find("<totalimagecount>70000</totalimagecount>\n\t\t<status>paperjam</status>"));
}

// A time is packed into six bytes from year down to second. The end keeps the bytes from the first
// one that differs to the last, so going from 10:20:09 to 10:21:00 keeps minute and second, two
// bytes, and a change of year keeps all six.
TEST_F(DevHistory, TheEndTimeKeepsOnlyTheBytesThatDiffer) {
  struct {
    OsTimeRecord start, end;
    size_t u32Stored;
  } cases[] = {
      {{2026, 12, 0, 15, 23, 59, 58, 0}, {2026, 12, 0, 16, 0, 0, 3, 0}, 4},  // past midnight: 'D'
      {{2026, 12, 0, 15, 10, 20, 1, 0}, {2026, 12, 0, 15, 10, 20, 9, 0}, 1},
      {{2026, 12, 0, 15, 10, 20, 9, 0}, {2026, 12, 0, 15, 10, 20, 9, 0}, 1},  // the second is always stored
      {{2026, 12, 0, 15, 10, 20, 9, 0}, {2026, 12, 0, 15, 10, 21, 0, 0}, 2},
      {{2026, 12, 0, 31, 23, 59, 59, 0}, {2027, 1, 0, 1, 0, 0, 1, 0}, 6},
  };
  for (const auto& c : cases) {
    unsigned char start[6], end[6];
    devhistory::PackTime(c.start, start);
    devhistory::PackTime(c.end, end);
    EXPECT_EQ(c.u32Stored, devhistory::EndTimeBytes(start, end)) << c.start.u16Day << " " << c.end.u16Second;
  }
  // 400 days back puts the start in an earlier year on whatever day the test runs, so the year
  // byte differs. The record's tag tells how many end bytes follow: 'A' is one, 'D' four and 'F'
  // six.
  Run({1, 1, 0, DEV_STS_ENDOFJOB}, 400LL * 24 * 3600);
  EXPECT_EQ(std::vector<std::string>{"F"}, PythonRead(History(), {"h['records'][0]['tag']"}))
      << "more than a year: all six bytes";
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml));
  EXPECT_NEAR(400.0 * 24 * 3600, ScanTime(xml), 60) << xml;
}

// The path and an .exe ending in either case are dropped before a name is looked up. That is why
// the last job, as plain "two", finds slot 1 filled by "two.exe" and does not count as a new
// application.
TEST_F(DevHistory, ApplicationsTakeTheTableSlotsThenTheirNames) {
  const char* names[] = {"/opt/a/one", "two.exe", "C:/apps/Three.EXE", "four", "five", "six", "seven"};
  for (const char* name : names) {
    Cfg(OS_CFGTAG_APPLICATION, name);
    Run({1, 1, 0, DEV_STS_ENDOFJOB});
  }
  Cfg(OS_CFGTAG_APPLICATION, "two");
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  std::vector<std::string> read =
      PythonRead(History(), {"h['applications']", "[r.get('slot') for r in h['records']]", "h['records'][6]['application']"});
  ASSERT_EQ(3u, read.size());
  EXPECT_EQ("[\"one\", \"two\", \"Three\", \"four\", \"five\", \"six\"]", read[0]);
  // The seventh job has no slot because six names fill the table, and the null in seventh place
  // shows it. A full table does not stop the eighth job from using a slot that already holds its
  // name.
  EXPECT_EQ("[0, 1, 2, 3, 4, 5, null, 1]", read[1]);
  EXPECT_EQ("seven", read[2]) << "the table is full: 'G' and the name";
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml));
  EXPECT_EQ(2u, testsupport::CountOf(xml, "<application>two</application>"));
  EXPECT_EQ(1u, testsupport::CountOf(xml, "<application>seven</application>"));
}

// A table entry has 32 bytes, so 31 characters and a null are kept of the 40. The second job must
// compare the shortened name too; comparing all 40 would never match and would use up a new slot
// for each job.
TEST_F(DevHistory, ALongApplicationNameTakesOneSlot) {
  const std::string name(40, 'L');
  Cfg(OS_CFGTAG_APPLICATION, name);
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  EXPECT_EQ((std::vector<std::string>{"[\"" + std::string(31, 'L') + "\", \"\", \"\", \"\", \"\", \"\"]", "[0, 0]"}),
            PythonRead(History(), {"h['applications']", "[r.get('slot') for r in h['records']]"}));
}

TEST_F(DevHistory, TheHistoryCanBeSwitchedOff) {
  // Both ini settings name the same file, so the switch is found whichever of the two the store
  // reads.
  Cfg(OS_CFGTAG_CONST_INI, m_dir / "const.ini");
  Cfg(OS_CFGTAG_CONST_INI_SHARED, m_dir / "const.ini");
  ASSERT_EQ(OS_STS_SUCCESS, g_poscfg->ConstIniSet("dsIdentity", "ForceHistoryOff", "0x1"));
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  EXPECT_FALSE(FileExists(History()));
  EXPECT_TRUE(Logged("CreateScanHistory has been disabled..."));
}

TEST_F(DevHistory, TheSharedDeviceFolderIsCopiedToTheOtherOneAfterEachRecord) {
  ASSERT_EQ(0, RunProgram({"mkdir", "-p", m_dir / "shared/sub"}, nullptr));
  // A file that has nothing to do with the history, placed in a subfolder, shows that the whole
  // tree is copied and not just the record's own file.
  WriteFileText(m_dir / "shared/sub/note.txt", "kept");
  Cfg(OS_CFGTAG_DEVICEDIRECTORYSHARED, m_dir / "shared");
  Cfg(OS_CFGTAG_LEGACYDEVICEDIRECTORY, m_dir / "legacy");
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  EXPECT_EQ("kept", ReadFileText(m_dir / "legacy/sub/note.txt"));
}

TEST_F(DevHistory, ADriverUpdateRewritesTheVersionAndAddsAHeader) {
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  std::string file = ReadFileText(History());
  // Writes 0x000F4240, which is 1000000, low byte first over the stored 9000000. The next job then
  // sees a file last written by a different driver version, must update the field and must add a
  // header before its record.
  file.replace(devhistory::kOffsetLastVersion, 4, std::string("\x40\x42\x0F\x00", 4));  // 1.0
  WriteFileText(History(), file);
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  EXPECT_EQ((std::vector<std::string>{"9000000", "2"}), PythonRead(History(), {"h['lastversion']", "len(h['headers'])"}));
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml));
  EXPECT_EQ(2u, testsupport::CountOf(xml, "<scan>"));
}

// A block cut short by its first write is started again (the table of
// killed writers shows it); one that is not this writer's is put aside.
TEST_F(DevHistory, AFileWithABrokenGlobalBlockIsPutAside) {
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  std::string broken = ReadFileText(History()).substr(0, 100);
  // Byte 33 is the tag of the model item. Spoiling it is what makes the shortened block one that
  // this writer cannot have left behind.
  broken[33] = 'x';
  WriteFileText(History(), broken);
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  EXPECT_FALSE(FileExists(History())) << "the record is not written";
  EXPECT_TRUE(Logged("Bad history file..."));
  std::string out;
  // The file put aside keeps its full name and gains a dot and 17 digits. The folder is passed to
  // the shell as $0, so its characters need no quoting inside the command.
  ASSERT_EQ(0, RunProgram({"sh", "-c", "ls \"$0\" | grep -E '^Ovik_2600_SN1001\\.hst\\.[0-9]{17}$'", DeviceFolder()},
                          &out));
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  EXPECT_EQ(std::vector<std::string>{"1"}, PythonRead(History(), {"len(h['records'])"})) << "the next job starts a new file";
}

TEST_F(DevHistory, AStoredSnapshotLengthBeyondAnySnapshotIsNotRead) {
  Run({1, 1, 0, DEV_STS_ENDOFJOB});
  std::string file = ReadFileText(History());
  std::string location;
  // Replaces the offset and length of the last snapshot. A length of 100000 must not be taken as
  // the size of a read; the writer has to find the snapshot by going through the file.
  devhistory::PutU32(&location, 10);
  devhistory::PutU32(&location, 100000);
  file.replace(devhistory::kOffsetLastSnapshot, 8, location);
  WriteFileText(History(), file);
  Run({2, 1, 0, DEV_STS_ENDOFJOB});
  EXPECT_EQ((std::vector<std::string>{"[false, true]", "true"}),
            PythonRead(History(), {"[r.get('same', False) for r in h['records']]",
                                   "h['lastsnapshot'][0] == h['records'][0]['snapshotoffset']"}))
      << "the last snapshot is the file's, and its place is recorded again";
}

// Five texts of 500 characters come to 2500 bytes before ids and terminators, more than the writer
// puts into a snapshot. The record itself, with its counts, must still be written.
TEST_F(DevHistory, ATooLargeSnapshotIsLeftOutOfTheRecord) {
  const EDBID texts[] = {DB_ID_STAMPTEXTMESSAGE1, DB_ID_STAMPTEXTMESSAGE2, DB_ID_STAMPTEXTMESSAGE3,
                         DB_ID_STAMPTEXTMESSAGE4, DB_ID_STAMPTEXTMESSAGE5};
  for (EDBID id : texts) {
    Allow(id, {1000}, 0);
    // Fatal on failure, because texts that were not taken would leave a small snapshot and the
    // test would no longer reach the limit.
    ASSERT_EQ(DB_STS_SUCCESS, (EDBSTS)CDbDatum::DbDatumFindQuick(0, id, DB_BIN_MACHINE)->SetCurrentString(
                                  std::string(500, 'm').c_str()));
  }
  Run({4, 2, 0, DEV_STS_ENDOFJOB});
  EXPECT_TRUE(Logged("Snapshot too large..."));
  // The recorded place stays at 0, 0, since no snapshot was ever written to this file.
  EXPECT_EQ((std::vector<std::string>{"[4, false]", "[0, 0]"}),
            PythonRead(History(), {"[h['records'][0]['images'], 'snapshot' in h['records'][0]]", "h['lastsnapshot']"}));
}

// The sorter's part rides with the settings while it fits beside them; a
// configuration too large for that is left out alone, and the job keeps
// its settings, read alike by both readers.
TEST_F(DevHistoryOfASortingSite, ASortConfigurationTooLargeForTheSnapshotLeavesTheSettingsInIt) {
  // The settings stay the same for all three jobs and only the sorter grows, from 1 rule to 8 and
  // then 32, so any difference between the records comes from the sorter's part.
  AllowSettings();
  const struct {
    int iGroups, iRules;
    bool blSorterStored;
  } jobs[] = {{1, 1, true}, {2, 4, false}, {8, 4, false}};
  for (const auto& job : jobs) {
    SortBy(job.iGroups, job.iRules);
    Run({1, 1, 0, DEV_STS_ENDOFJOB});
  }
  EXPECT_TRUE(Logged("Sorter left out of the snapshot..."));
  EXPECT_FALSE(Logged("Snapshot too large..."));
  // The last expression guards the one before it: comparing the settings of all records would also
  // hold if every one of them were empty.
  std::vector<std::string> read =
      PythonRead(History(), {"['snapshot' in r for r in h['records']]",
                             "[r.get('snapshot', {}).get('sorter') is not None for r in h['records']]",
                             "[r.get('snapshot', {}).get('flags') for r in h['records']]",
                             "all(r['snapshot']['values'] == h['records'][0]['snapshot']['values'] "
                             "for r in h['records'] if 'snapshot' in r)",
                             "len(h['records'][0]['snapshot']['values']) > 3"});
  std::string stored;
  // Builds the expected list from the table, here "true, false, false", so the stored flags and
  // the jobs cannot drift apart.
  for (const auto& job : jobs) stored += std::string(stored.empty() ? "" : ", ") + (job.blSorterStored ? "true" : "false");
  EXPECT_EQ((std::vector<std::string>{"[true, true, true]", "[" + stored + "]", "[2, 0, 0]", "true", "true"}), read)
      << "every job keeps its settings, the sorter's part only where it fits";
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml));
  EXPECT_EQ(3u, testsupport::CountOf(xml, "<colorbrightness.fb00>102</colorbrightness.fb00>")) << xml;
  EXPECT_EQ(3u, testsupport::CountOf(xml, "<adftimeoutresponse>waitforpaper</adftimeoutresponse>")) << xml;
  // Only the first job's single rule may show up. The other two jobs contribute their settings and
  // no rules.
  EXPECT_EQ(1u, testsupport::CountOf(xml, "<sortbarcoderule>")) << xml;
}

TEST_F(DevHistory, TheConversionStartsAfterTheGivenTime) {
  // The jobs start 60 minutes and 1 minute ago and the limit lies at 30 minutes, so clock
  // granularity cannot move either job across it.
  Run({1, 1, 0, DEV_STS_ENDOFJOB}, 3600);
  Run({2, 1, 0, DEV_STS_ENDOFJOB}, 60);
  OsTimeRecord between = Now(1800);
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(History(), &xml, &between));
  EXPECT_EQ(1u, testsupport::CountOf(xml, "<scan>"));
  EXPECT_NE(std::string::npos, xml.find("<totalimagecount>2</totalimagecount>"));
  // No scan to show: nothing is written, and what stood at the name stays.
  OsTimeRecord later = Now(0);
  // The earlier conversion left its file at this name. Without removing it, the text Convert hands
  // back would be the old one and the check for an empty result would fail.
  unlink((m_dir / "history.xml").c_str());
  ASSERT_EQ(OS_STS_NOT_FOUND, Convert(History(), &xml, &later));
  EXPECT_EQ("", xml) << "no scan after the time: nothing written";
  WriteFileText(m_dir / "history.xml", "the host's own");
  ASSERT_EQ(OS_STS_NOT_FOUND, Convert("", &xml));
  EXPECT_EQ("the host's own", xml) << "no history file: the name as it was";
}

// Damaged and crafted files: each is refused with no XML file left, read up
// to a unit cut at its end, or read with its odd values held within the
// reader's tables.
TEST_F(DevHistory, DamagedAndCraftedFilesAreHandledSafely) {
  Run({3, 2, 1, DEV_STS_ENDOFJOB});
  const std::string good = ReadFileText(History());
  // The search starts behind the global block, so that a letter 'c' in a stored name such as
  // "scanapp" is not taken for the dictionary's tag.
  const size_t lexicon = good.find('c', devhistory::kGlobalBlockSize);
  const std::string bad = m_dir / "bad.hst";
  std::string xml;
  // Cut in the global block, the header or the only record: no scan to
  // show, and no file written.
  for (size_t cut : {(size_t)10, (size_t)200, lexicon + 3, lexicon + 5000, good.size() - 1}) {
    WriteFileText(bad, good.substr(0, cut));
    EXPECT_EQ(OS_STS_NOT_FOUND, Convert(bad, &xml)) << "cut at " << cut;
    EXPECT_FALSE(FileExists(m_dir / "history.xml")) << cut;
    EXPECT_FALSE(PythonAccepts(bad)) << "the independent reader refuses it: " << cut;
  }
  // The position logged is the start of the unit that was cut, not the cut itself: 0 for the
  // global block and 273 for the header that follows it.
  EXPECT_TRUE(Logged("History cut at 0 of 10 bytes, the whole records before it are read...<" + bad + ">"));
  EXPECT_TRUE(Logged("History cut at 273 of " + std::to_string(lexicon + 3) + " bytes"));
  WriteFileText(bad, good);
  // Source and destination are the same file here. The conversion must notice this before it opens
  // the destination for writing, or the history would be lost.
  EXPECT_EQ(OS_STS_FAIL, m_data->UnpackScanHistory(bad.c_str(), bad.c_str(), nullptr));
  EXPECT_EQ(good, ReadFileText(bad)) << "an XML file named as the history leaves the history alone";
  // A record appended by hand: its status beyond the table, a snapshot longer
  // than any the writer makes, an unknown tag skipped by its length, a
  // record cut in its name (it goes, the one before stays), the last
  // record cut in its snapshot (it goes).
  struct {
    // Bytes added behind a whole file. A record here starts with 'A', six bytes of start time and
    // one byte of end time; its counts, name and status follow. The lengths are given explicitly
    // because the bytes include nulls.
    std::string tail;
    EOSSTS sts;
    // Null where no XML is expected, so that there is nothing to look for.
    const char* szSeen;
  } crafted[] = {
      {std::string("A\x7E\x0C\x0F\x0A\x00\x00\x01W\xC8", 10), OS_STS_SUCCESS, "<status>200</status>"},
      {std::string("A\x7E\x0C\x0F\x0A\x00\x00\x01W\x00Z\x01\x10\x00\x00", 15) + std::string(4097, '\0'),
       OS_STS_FAIL, nullptr},
      {std::string("q\x02\x00\x00\x00zzA\x7E\x0C\x0F\x0A\x00\x00\x01N\x05W\x00", 19), OS_STS_SUCCESS,
       "<totalimagecount>5</totalimagecount>"},
      {std::string("A\x7E\x0C\x0F\x0A\x00\x00\x01Gno end", 15), OS_STS_SUCCESS,
       "<totalimagecount>3</totalimagecount>\n\t\t<totalsheetcount>2</totalsheetcount>"},
      {std::string("X\x03\x00\xFF", 4), OS_STS_NOT_FOUND, nullptr},
      {std::string("c\x03\x00\x00\x00" "abc", 8), OS_STS_FAIL, nullptr},
      {std::string("d\x07\x00\x00\x00<db><i>", 12), OS_STS_FAIL, nullptr},
  };
  for (const auto& c : crafted) {
    // Each case starts again from the good file, so its one scan stands before the added bytes.
    // The tail "X\x03\x00\xFF" announces three snapshot bytes and brings one; it belongs to that
    // scan, which is dropped, and none is left to show.
    WriteFileText(bad, good + c.tail);
    EXPECT_EQ(c.sts, Convert(bad, &xml)) << c.tail;
    if (c.szSeen) {
      EXPECT_NE(std::string::npos, xml.find(c.szSeen)) << xml;
    }
  }
}

// Wrapping ids in the attributes table, status names outside the table and
// a file without a dictionary.
TEST_F(DevHistory, TablesFromTheFileStayWithinTheirBounds) {
  // Each text item is padded to 33 bytes with its tag, 1 + 4 + 28 here and 1 + 3 + 29 for the
  // model. The '<' and '&' in the names have to be escaped or wrapped, or xmllint would refuse the
  // result.
  std::string file = '0' + std::string("S<1>", 4) + std::string(28, '\0');
  file += '1' + std::string("M&2", 3) + std::string(29, '\0');
  // The ids in this table are kept as single bytes in rising order, so one that is lower than its
  // predecessor has wrapped: 45 after 250 means 45 + 256 = 301.
  std::string attributes = "<db><i><i>250</i><m>1</m></i><i><i>45</i><m>2</m></i></db>";
  // 70 and -3 lie outside the reader's status table, on either side, and must not be stored
  // through as indexes. Entry 5 is the one the record below uses, and its name comes out in lower
  // case.
  std::string statuses = "<edevsts><i><i>5</i><t>FIVE</t></i><i><i>70</i><t>SEVENTY</t></i>"
                         "<i><i>-3</i><t>NEG</t></i></edevsts>";
  // Lays out a header item as its tag, a four-byte length and the text.
  auto item = [](char a_cTag, const std::string& a_text) {
    std::string out(1, a_cTag);
    devhistory::PutU32(&out, (uint32_t)a_text.size());
    return out + a_text;
  };
  // Both tables stand before the record, because the reader needs them to interpret its status and
  // settings.
  file += item('d', attributes) + item('e', statuses);
  file += std::string("A\x7E\x0C\x0F\x0A\x00\x00\x01W\x05", 10);
  file += std::string("X\x09\x00", 3) + std::string("\xFF\x2E\x01\xFA\x07\x00\x00\x00", 8);
  const std::string crafted = m_dir / "crafted.hst";
  WriteFileText(crafted, file);
  std::string xml;
  ASSERT_EQ(OS_STS_SUCCESS, Convert(crafted, &xml));
  EXPECT_NE(std::string::npos, xml.find("<status>five</status>")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<edbid301>ENUM_1</edbid301>")) << "45 after 250: 301, an enum";
  EXPECT_NE(std::string::npos, xml.find("<edbid250>7</edbid250>")) << "a four-byte range";
  EXPECT_NE(std::string::npos, xml.find("<serialnumber><![CDATA[S<1>]]></serialnumber>")) << xml;
}

// Both threads use the same store on a file that does not exist yet, so creating it is contested
// as well as appending. A single header in the result shows that only one of them started the
// file.
TEST_F(DevHistory, ThreadsOfOneStoreAppendTheirRecordsOneAtATime) {
  AllowSettings();
  const int kJobs = 4;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; t++)
    threads.emplace_back([this, t] {
      // The image count identifies the job: 1 to 4 from the first thread and 11 to 14 from the
      // second. A lost or doubled record would show in the list, which is sorted because the order
      // between threads is open.
      for (int job = 0; job < kJobs; job++) Run({(unsigned int)(10 * t + job + 1), 1, 0, DEV_STS_ENDOFJOB});
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ((std::vector<std::string>{"[1, 2, 3, 4, 11, 12, 13, 14]", "1"}),
            PythonRead(History(), {"sorted(r['images'] for r in h['records'])", "len(h['headers'])"}));
}

// Builds a request for one device's history. An empty time asks for all scans; otherwise only
// later ones are wanted. snprintf cuts values that are too long for their field and always ends
// them with a null.
DevDataManage Manage(const char* a_szSerial, const std::string& a_file, const char* a_szTimeDate = "") {
  DevDataManage manage = {};
  snprintf(manage.szId, sizeof manage.szId, "historyforserialnumber");
  snprintf(manage.szSerialNumber, sizeof manage.szSerialNumber, "%s", a_szSerial);
  snprintf(manage.szTimeDate, sizeof manage.szTimeDate, "%s", a_szTimeDate);
  snprintf(manage.szFileName, sizeof manage.szFileName, "%s", a_file.c_str());
  return manage;
}

TEST_F(DevHistory, ManageGetExtractsADevicesHistoryAndManageClearDeletesIt) {
  Run({3, 2, 0, DEV_STS_ENDOFJOB});
  CDevDataXml* commands = m_data->GetDevDataXml();
  const std::string out = m_dir / "history.xml";
  DevDataManage get = Manage("SN1001", out);
  // The first argument chooses the action: false extracts the history to the named file, true
  // deletes it.
  EXPECT_STREQ("success", commands->ManageHistoryFromSerialNumber(false, &get));
  std::string xml = ReadFileText(out), lint;
  EXPECT_NE(std::string::npos, xml.find("<totalimagecount>3</totalimagecount>")) << xml;
  EXPECT_EQ(0, RunProgram({"xmllint", "--noout", out}, &lint));
  DevDataManage later = Manage("SN1001", out, "2999/01/01 00:00:00");
  EXPECT_STREQ("nodata", commands->ManageHistoryFromSerialNumber(false, &later));
  EXPECT_EQ(xml, ReadFileText(out)) << "nodata writes nothing";
  // A serial number that is no plain folder name is refused before any
  // lock: not busy, which would invite a retry.
  struct {
    DevDataManage manage;
    const char* szWord;
    const char* szLogged;
  } refused[] = {
      {Manage("", out), "fail", "History serial number is missing"},
      {Manage("SN1001", ""), "fail", "History destination is missing"},
      {Manage("SN1001", out, "yesterday"), "fail", "History timedate is not valid"},
      {Manage("SN1001", m_dir / "nowhere/h.xml"), "fail", "History destination path doesn't exists"},
      {Manage("../SN1001", out), "fail", "History serial number of 9 bytes names no device folder..."},
      {Manage("SN\t1001", out), "fail", "History serial number of 7 bytes names no device folder..."},
  };
  // Each refusal has its own log text, since the word "fail" alone would not show which check was
  // met. For a bad serial number the log gives its length and not its characters: "../SN1001" is 9
  // bytes.
  for (const auto& r : refused) {
    EXPECT_STREQ(r.szWord, commands->ManageHistoryFromSerialNumber(false, &r.manage)) << r.szLogged;
    EXPECT_TRUE(Logged(r.szLogged)) << r.szLogged;
  }
  // A device that has no folder has no data, and gets none.
  DevDataManage unknown = Manage("SN9999", out);
  // "nodata" for deletion depends on the device's folder, not on the history file. SN9999 has no
  // folder, while SN1001 keeps its folder after its history is deleted and so answers "success" to
  // a second deletion.
  EXPECT_STREQ("nodata", commands->ManageHistoryFromSerialNumber(false, &unknown));
  EXPECT_STREQ("nodata", commands->ManageHistoryFromSerialNumber(true, &unknown));
  EXPECT_FALSE(FileExists(m_root + "/simduplex/data/SN9999"));
  // Deleting needs no destination, so the empty file name that is refused for extraction is
  // accepted here.
  DevDataManage clear = Manage("SN1001", "");
  EXPECT_STREQ("success", commands->ManageHistoryFromSerialNumber(true, &clear));
  EXPECT_FALSE(FileExists(History()));
  EXPECT_STREQ("success", commands->ManageHistoryFromSerialNumber(true, &clear)) << "nothing left to delete";
  EXPECT_STREQ("nodata", commands->ManageHistoryFromSerialNumber(false, &get));
  EXPECT_EQ(xml, ReadFileText(out)) << "nodata writes nothing";
}

// The history written whole over what the host has at its name: a regular
// file keeps its bits (never a setuid bit), a link or nothing gives 0644
// within the umask, a name of 250 characters is taken, no temporary file is
// left.
TEST_F(DevHistory, ManageGetKeepsTheBitsOfTheFileItReplaces) {
  Run({3, 2, 0, DEV_STS_ENDOFJOB});
  CDevDataXml* commands = m_data->GetDevDataXml();
  for (const replacedfile::Case& c : replacedfile::kCases) {
    SCOPED_TRACE(c.szLabel);
    // A folder for each case keeps what one case leaves behind out of the listing of the next.
    const std::string folder = m_dir / ("out" + std::to_string((int)c.before));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string name = replacedfile::NameFor(c, "h.xml");
    // A fatal failure inside the helper only returns from the helper, so it is turned into one
    // that ends this test as well.
    ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(folder, name, c));
    // Listed after the case's file is in place and before the extraction, so the check afterwards
    // can tell what the extraction added.
    const auto before = replacedfile::Entries(folder);
    DevDataManage get = Manage("SN1001", folder + "/" + name);
    EXPECT_STREQ("success", commands->ManageHistoryFromSerialNumber(false, &get));
    replacedfile::ExpectReplaced(folder, name, c, "<totalimagecount>3</totalimagecount>", before);
  }
}

TEST_F(DevHistory, HistoryToXmlConvertsEveryHistoryBelowAFolder) {
  Run({3, 2, 0, DEV_STS_ENDOFJOB});
  const std::string history = ReadFileText(History());
  const std::string source = m_dir / "src", destination = m_dir / "dst";
  std::string deep = source + "/deep";
  // Seventy levels go past the depth the search follows. The history placed at the bottom must be
  // left out with a log entry, and the call still succeeds for the rest.
  for (int level = 0; level < 70; level++) deep += "/d";
  ASSERT_EQ(0, RunProgram({"mkdir", "-p", source + "/a", source + "/b/c", deep, destination}, nullptr));
  WriteFileText(source + "/a/X_1.hst", history);
  WriteFileText(source + "/b/c/Y_2.HST", history);
  WriteFileText(source + "/b/Z_3.hst.20261215101010123", history);
  WriteFileText(deep + "/W_4.hst", history);
  // The link leads back to the folder it stands in. Following it would convert the same histories
  // again and might never end.
  ASSERT_EQ(0, symlink(source.c_str(), (source + "/loop").c_str()));
  // Takes the first number for X_1, so the conversion must move on to 000001 and leave this file
  // untouched.
  WriteFileText(destination + "/X_1.000000.xml", "taken");
  CDevDataXml* commands = m_data->GetDevDataXml();
  EXPECT_STREQ("success", commands->HistoryToXml(source.c_str(), destination.c_str()));
  std::string lint;
  // Y_2 comes from a file ending in ".HST", so the ending is matched without regard to case. The
  // number in the output name counts for each name separately, which is why Y_2 starts at 000000.
  for (const char* name : {"/X_1.000001.xml", "/Y_2.000000.xml"}) {
    EXPECT_NE(std::string::npos, ReadFileText(destination + name).find("<scan>")) << name;
    EXPECT_EQ(0, RunProgram({"xmllint", "--noout", destination + name}, &lint)) << name;
  }
  EXPECT_EQ("taken", ReadFileText(destination + "/X_1.000000.xml"));
  EXPECT_FALSE(FileExists(destination + "/Z_3.000000.xml")) << "a file put aside is no history";
  EXPECT_FALSE(FileExists(destination + "/W_4.000000.xml")) << "deeper than the search records reach";
  EXPECT_TRUE(Logged("History folder too deep"));
  EXPECT_FALSE(FileExists(destination + "/X_1.000002.xml")) << "the link back to the source is not followed";

  EXPECT_STREQ("fail", commands->HistoryToXml(source.c_str(), nullptr)) << "a destination is required";
  EXPECT_STREQ("fail", commands->HistoryToXml(source.c_str(), ""));
  EXPECT_FALSE(FileExists(source + "/a/X_1.xml")) << "nothing is written beside the histories";
  EXPECT_STREQ("fail", commands->HistoryToXml(nullptr, nullptr));
}

}  // namespace
