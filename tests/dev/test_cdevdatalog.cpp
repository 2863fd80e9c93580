// The device information log in its layouts: the device-list entry of a
// data directory, the about and info logs, the meters with their tenths,
// the XML layouts read by xmllint (also with markup in what the device
// reported), and the accumulators file read back.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "db/db_cdbdatum.h"
#include "dev/dev_cdev.h"
#include "tests/dev/test_cdevdata_support.h"

namespace {

using testsupport::CountOf;

// Each test puts what a device would report into the settings database or into the XML files of
// the device's folder, has CDevDataLog build one layout from it and searches the text. Gather does
// the middle step: it releases the log of the previous call, allocates one for the given database,
// fills it and hands back a copy of its text. The log stays in m_log, also where a test allocates
// it without Gather, so that TearDown can release it. XML layouts are also parsed by xmllint,
// since a text search alone would miss broken markup.
class DevDataLogTest : public devdatatest::DevDataTest {
 protected:
  // The log goes first: it was allocated with the database pointer, and the base class destroys
  // the database.
  void TearDown() override {
    CDevDataLog::FreeLogInfo(&m_log);
    DevDataTest::TearDown();
  }
  // Gathers the layout for the feeder half over the device's folder.
  std::string Gather(EGLI_TYPE a_eglitype, CDatabase* a_pdatabase, EDBID_FIRMWARE a_edbidfirmware = DB_FIRMWARE_ADF) {
    // A test may gather several layouts in a row, so the log of the previous call is released
    // here. On the first call m_log is still null.
    CDevDataLog::FreeLogInfo(&m_log);
    m_log = CDevDataLog::AllocLogInfo(a_pdatabase, &m_dev);
    EXPECT_NE(nullptr, m_log);
    // The result is not checked here, so a layout that could not be built shows up as text missing
    // from the log.
    CDevDataLog::GatherInfo(m_log, a_eglitype, DeviceFolder().c_str(), a_edbidfirmware);
    // The return type makes this a copy, so a caller can still use one layout's text after
    // gathering the next, which frees the log it came from.
    return m_log->szText;
  }
  // Writes the whole file anew, so a second call in one test replaces the first body. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void DeviceXml(const std::string& a_body) {
    ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", DeviceFolder()}, nullptr));
    testsupport::WriteFileText(DeviceFolder() + "/device.xml", "<device>" + a_body + "\n</device>");
  }
  // Access is set to read-write before the value is stored. As in DeviceXml, a datum that is not
  // found ends only this helper, with the failure recorded.
  static void Put(EDBID a_edbid, EDBBIN a_edbbin, int a_iValue) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, a_edbbin);
    ASSERT_NE(nullptr, datum);
    datum->SetAccess(DB_ACCESS_READWRITE);
    datum->CopyCurrentLong(a_iValue);
  }
  // xmllint exits with 0 when the text parses. That covers syntax only, so which elements are
  // present has to be asserted separately.
  bool WellFormed(const std::string& a_text) {
    std::string file = m_dir / "check.xml";
    testsupport::WriteFileText(file, a_text);
    return testsupport::RunProgram({"xmllint", "--noout", file}, nullptr) == 0;
  }

  CDev m_dev;  // no body: it reads no meter
  LogInfo* m_log = nullptr;
};

// Without a database and without device.xml, the serial number still appears, equal to the last
// part of the folder's path. Counts fall back to 0, while an unknown model is left out altogether
// instead of being written empty.
TEST_F(DevDataLogTest, ADeviceListEntryOfAFolderWithoutDeviceXml) {
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", DeviceFolder()}, nullptr));
  std::string entry = Gather(GLI_TYPE_DEVICELIST, nullptr);
  EXPECT_NE(std::string::npos, entry.find("\t\t\t<serialnumber>SN1001</serialnumber>")) << entry;
  EXPECT_NE(std::string::npos, entry.find("\t\t\t<accumulators>\n\t\t\t\t<multifeedcount>0</multifeedcount>"));
  EXPECT_EQ(std::string::npos, entry.find("<model>"));
  // Position 0 means that the entry starts with this tag, indentation included.
  EXPECT_EQ(0u, entry.find("\t\t<tw_log>"));
  EXPECT_TRUE(WellFormed(entry));
}

// Values pass through as they stand, with one exception: the printer's TRUE comes out as
// lower-case true. The power meter stays 77 here, not 7.7.
TEST_F(DevDataLogTest, ADeviceListEntryTakesWhatDeviceXmlHolds) {
  DeviceXml("<model>simduplex</model><connection>usb</connection><printer>TRUE</printer>"
            "<flatbedname><![CDATA[Big Platen]]></flatbedname><meterpower>77</meterpower>"
            "<versionfirmware>1.2.3</versionfirmware>");
  std::string entry = Gather(GLI_TYPE_DEVICELIST, nullptr);
  for (const char* line : {"<model>simduplex</model>", "<connection>usb</connection>", "<printer>true</printer>",
                           "<flatbedname><![CDATA[Big Platen]]></flatbedname>", "<meterpower>77</meterpower>",
                           "<versionfirmware>1.2.3</versionfirmware>"})
    EXPECT_NE(std::string::npos, entry.find(line)) << line << "\n" << entry;
  EXPECT_TRUE(WellFormed(entry));
}

// Only the feeder gets a model, so the separator between two halves must not appear.
TEST_F(DevDataLogTest, TheAboutLogOfAModelWithoutFlatbedShowsNoSecondHalf) {
  m_database->ConfigSetString("model", "simduplex", DB_CONFIG_TARGET_ADF);
  std::string about = Gather(GLI_TYPE_ABOUT, m_database.get());
  EXPECT_NE(std::string::npos, about.find("simduplex")) << about;
  EXPECT_EQ(std::string::npos, about.find(" / "));
}

TEST_F(DevDataLogTest, TheInfoLogListsTheAccessories) {
  m_database->ConfigAdd("duplex", DB_CONFIG_TARGET_SCANNER);
  m_database->ConfigAdd("printer", DB_CONFIG_TARGET_SCANNER);
  Put(DB_ID_BACKGROUND, DB_BIN_COLOR_FRONT, DB_ID_BACKGROUND_ENUM_WHITE);
  std::string info = Gather(GLI_TYPE_INFO, m_database.get());
  // Searching for both accessories in one string also fixes their order and the comma between
  // them.
  EXPECT_NE(std::string::npos, info.find("printer, white background")) << info;
  EXPECT_NE(std::string::npos, info.find("Copyright")) << "the last line";
}

// The connection is the wire the device's callback stored for the half.
TEST_F(DevDataLogTest, TheConnectionIsTheWireOfTheHalf) {
  m_database->ConfigSetString("model", "simduplex", DB_CONFIG_TARGET_ADF);
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetWire(DB_FIRMWARE_ADF, "ether"));
  const std::string info = Gather(GLI_TYPE_INFO, m_database.get());
  EXPECT_NE(std::string::npos, info.find("simduplex (ether)")) << info;
  const std::string general = Gather(GLI_TYPE_GENERALXML, m_database.get());
  EXPECT_NE(std::string::npos, general.find("<connection>ether</connection>")) << general;
}

// The device's callback stores the wire on its own thread while the host
// gathers a log: each log shows one whole wire, the one before or after.
TEST_F(DevDataLogTest, AThreadStoringTheWireLeavesEachLogAWholeConnection) {
  m_database->ConfigSetString("model", "simduplex", DB_CONFIG_TARGET_ADF);
  // A wire is stored before the thread starts, so that even a log gathered ahead of the thread's
  // first store has a connection to show.
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetWire(DB_FIRMWARE_ADF, "usb"));
  const int kLogs = 50;
  std::atomic<bool> done{false};
  std::thread callback([&] {
    // The first store is ether, the next usb, so each one changes the value set before it.
    for (int i = 0; !done; ++i) m_database->SetWire(DB_FIRMWARE_ADF, i % 2 ? "usb" : "ether");
  });
  for (int i = 0; i < kLogs; ++i) {
    const std::string general = Gather(GLI_TYPE_GENERALXML, m_database.get());
    const bool whole = general.find("<connection>usb</connection>") != std::string::npos ||
                       general.find("<connection>ether</connection>") != std::string::npos;
    // EXPECT with a break, not ASSERT: returning from here would destroy a thread that is still
    // joinable, which terminates the program.
    EXPECT_TRUE(whole) << general;
    if (!whole) break;
  }
  // The flag has to be set before the join, or the join would wait forever. The join in turn has
  // to come before TearDown destroys the database the thread uses.
  done = true;
  callback.join();
}

TEST_F(DevDataLogTest, HourMetersInTenthsAndMetersPairedOrAlone) {
  // Hour meters are in tenths, so 12345 is 1234.5 hours and 20 is 2.0 hours; -1 marks a meter as
  // unknown.
  DeviceXml("<meterpower>12345</meterpower><meterlampfront>20</meterlampfront><meterlamprear>-1</meterlamprear>"
            "<metertray>-1</metertray><metertransport>5</metertransport>");
  std::string info = Gather(GLI_TYPE_INFO, m_database.get());
  EXPECT_NE(std::string::npos, info.find("power-on: 1234.5 hours")) << info;
  EXPECT_NE(std::string::npos, info.find("lamp: 2.0 front hours")) << "the rear is unknown: the one-value label";
  EXPECT_EQ(std::string::npos, info.find("rear hours"));
  EXPECT_EQ(std::string::npos, info.find("tray:"));
  std::string general = Gather(GLI_TYPE_GENERALXML, m_database.get());
  // By default the general XML layout keeps the raw tenths, unlike the info log, and has no
  // element for an unknown meter.
  EXPECT_NE(std::string::npos, general.find("\t<meterpower>12345</meterpower>")) << general;
  EXPECT_NE(std::string::npos, general.find("\t<meterlampfront>20</meterlampfront>"));
  EXPECT_EQ(std::string::npos, general.find("meterlamprear"));
  EXPECT_TRUE(WellFormed(general));

  // The reverse case: the front is unknown and the rear is 3.0 hours. The pair depends on its
  // front value, so the known rear is not shown either.
  DeviceXml("<meterlampfront>-1</meterlampfront><meterlamprear>30</meterlamprear>");
  EXPECT_EQ(std::string::npos, Gather(GLI_TYPE_INFO, m_database.get()).find("lamp:")) << "no front: nothing at all";
}

TEST_F(DevDataLogTest, RealHourMetersInTheGeneralXmlLogOnly) {
  // Set before the switch on purpose: Cfg remembers the value, and UseDriverConfiguration replays
  // it into the new store, which has section 1001. The switch also replaces m_database.
  Cfg(1002, "1", 1001);
  UseDriverConfiguration();
  DeviceXml("<meterpower>12345</meterpower><meterpagecount>88</meterpagecount>");
  std::string general = Gather(GLI_TYPE_GENERALXML, m_database.get());
  // The same 12345 is now written in hours. The page count is no hour meter and stays 88.
  EXPECT_NE(std::string::npos, general.find("<meterpower>1234.5</meterpower>")) << general;
  EXPECT_NE(std::string::npos, general.find("<meterpagecount>88</meterpagecount>"));
}

TEST_F(DevDataLogTest, TheDeviceDocumentIsWellFormedWhateverTheDeviceReported) {
  // The characters <, > and & each become one underscore, which is why two of them stand before
  // "co" in the expected model.
  m_database->ConfigSetString("model", "sim<duplex>&co", DB_CONFIG_TARGET_ADF);
  m_database->ConfigAdd("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
  // The sequence ]]> would end a CDATA section early, so this name breaks the document if it is
  // copied unchanged.
  m_database->ConfigSetString("devicefriendlyname", "Platen ]]> <b>", DB_CONFIG_TARGET_FLATBED);
  std::string device = Gather(GLI_TYPE_DEVICEXML, m_database.get());
  EXPECT_EQ(0u, device.find("<device>"));
  EXPECT_NE(std::string::npos, device.find("<model>sim_duplex__co</model>")) << device;
  EXPECT_NE(std::string::npos, device.find("<flatbed>true</flatbed>"));
  EXPECT_TRUE(WellFormed(device)) << device;
  std::string general = Gather(GLI_TYPE_GENERALXML, m_database.get());
  EXPECT_EQ(0u, general.find("<tw_log>"));
  EXPECT_TRUE(WellFormed(general)) << general;
  EXPECT_EQ(1u, CountOf(general, "<accumulators>"));
}

TEST_F(DevDataLogTest, ALayoutThatNeedsADatabaseGetsNone) {
  // The log is assigned to m_log inside the call so that its text can be checked below and
  // TearDown can free it. The device-list layout, by contrast, works with a null database.
  EXPECT_FALSE(CDevDataLog::GatherInfo(m_log = CDevDataLog::AllocLogInfo(nullptr, nullptr), GLI_TYPE_INFO,
                                       DeviceFolder().c_str(), DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("pdatabase is required (1)"));
  EXPECT_STREQ("", m_log->szText);
}

TEST_F(DevDataLogTest, AnAccumulatorsFileWithOneElement) {
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", DeviceFolder()}, nullptr));
  // Only one count is present and the outer element is not closed; the count is read all the same
  // and the absent ones stay 0.
  testsupport::WriteFileText(DeviceFolder() + "/accumulators.xml", "<accumulators><paperjamcount>7</paperjamcount>");
  m_log = CDevDataLog::AllocLogInfo(nullptr, nullptr);
  CDevDataLog::ReadAccumulators(m_log, DeviceFolder().c_str());
  EXPECT_EQ(0, m_log->i64AccumulatorMultifeed);
  EXPECT_EQ(7, m_log->i64AccumulatorPaperJam);
  EXPECT_EQ(0, m_log->i64AccumulatorOtherError);
}

// A file written by a tool that indents: the counts between XML white
// space are read; one beside any other character is no count.
TEST_F(DevDataLogTest, AnIndentedAccumulatorsFileIsRead) {
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", DeviceFolder()}, nullptr));
  // The 7 stands between line breaks and tabs and the 8 between spaces, all of them XML white
  // space. The vertical tab before the 9 is not, so that count reads as 0.
  testsupport::WriteFileText(DeviceFolder() + "/accumulators.xml",
                             "<accumulators>\n\t<multifeedcount>\n\t\t7\n\t</multifeedcount>\n\t<paperjamcount> 8 "
                             "</paperjamcount>\n\t<othererrorcount>\v9</othererrorcount>\n</accumulators>\n");
  m_log = CDevDataLog::AllocLogInfo(nullptr, nullptr);
  CDevDataLog::ReadAccumulators(m_log, DeviceFolder().c_str());
  EXPECT_EQ(7, m_log->i64AccumulatorMultifeed);
  EXPECT_EQ(8, m_log->i64AccumulatorPaperJam);
  EXPECT_EQ(0, m_log->i64AccumulatorOtherError);
}

}  // namespace
