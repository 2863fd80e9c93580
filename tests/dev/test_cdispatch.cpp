// The report dispatcher: status words, the report grammar and the handlers
// of every report, on a settings database that holds the simulated model.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbversion.h"
#include "dev/dev_types.h"
#include "dev/dp/dp_cdispatch.h"
#include "dev/dp/dp_creportversion.h"
#include "os/os_cosmem.h"
#include "tests/dev/test_dev_support.h"

namespace {

// The body is pasted in as it stands, without escaping, so a test must pass well-formed XML, or
// break it on purpose. The task element is the root that Process and ProcessOutput expect.
std::string Reply(const std::string& a_body) {
  return "<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>\n" + a_body +
         "</task>\n";
}

std::string Status(const std::string& a_word) { return "<reportstatus><status>" + a_word + "</status></reportstatus>"; }

// Googletest builds this fixture anew for each test, so the held status code, the settings and the
// log record never carry over from one test to the next. Within one test they do: a later reply
// sees what the earlier ones left, and several tests below rely on that.
class Dispatch : public devtest::DeviceLayerTest {
 protected:
  // The base class is set up first, as the database built here comes from it. A failed ASSERT
  // leaves SetUp at once and googletest then skips the test body, so the tests may use m_dispatch
  // and m_db without checking them.
  void SetUp() override {
    DeviceLayerTest::SetUp();
    m_dispatch = std::make_unique<CDispatch>();
    ASSERT_EQ(OS_STS_SUCCESS, m_dispatch->SetupDispatchTemplate());
    ASSERT_EQ(OS_STS_SUCCESS, m_dispatch->SetupDispatchOutput());
    m_db = BuildModelDatabase("simduplex");
    ASSERT_NE(nullptr, m_db);
    // The multifeed response starts at 1, the value later tests look for to show that a report
    // stored nothing. The three numbers of the page count act as a range and not as a list, since
    // 1234, 99 and 4321 are all accepted below.
    Allow(DB_ID_FIRMWARE, {1, 2}, 1);
    Allow(DB_ID_MULTIFEEDRESPONSE, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1);
    Allow(DB_ID_PRINTERFONT, {1, 2, 3, 4, 5, 6}, 1);
    Allow(DB_ID_METERPAGECOUNT, {0, 100000000, 1}, 0);
  }
  // The names buffer that a log report leaves in m_log.pData belongs to the test, so it is freed
  // here with OsMemFree. The dispatcher goes before the base class is torn down. m_db is a plain
  // pointer, and nothing is released through it here.
  void TearDown() override {
    if (m_log.pData) OsMemFree(m_log.pData);
    m_dispatch.reset();
    DeviceLayerTest::TearDown();
  }
  // Sends a reply with the database as the argument of the handlers. Without further arguments the
  // interface counts as not open and the half is the ADF. The text made by Reply is a temporary
  // that lives until Process has returned, so the pointer stays valid for the whole parse.
  EDPSTS Db(const std::string& a_body, bool a_blInterfaceOpen = false, EDBID_FIRMWARE a_half = DB_FIRMWARE_ADF) {
    return m_dispatch->Process(Reply(a_body).c_str(), m_db, a_blInterfaceOpen, a_half);
  }
  // The type of the second argument picks the other overload of Process, the one for a device log.
  // Each call fills the same m_log, so a test sees the fields of earlier calls unless a later
  // report replaces them.
  EDPSTS Log(const std::string& a_body) {
    return m_dispatch->Process(Reply(a_body).c_str(), &m_log, false, DB_FIRMWARE_ADF);
  }

  std::unique_ptr<CDispatch> m_dispatch;
  CDatabase* m_db = nullptr;
  // The braces zero the record, so that TearDown finds a null pData when no log report has
  // allocated one.
  DeviceLog m_log = {};
};

// The table covers known words, then one that differs from a known word only in its capital
// letter, then an empty one. The last two must both give the failure code, so the match is exact
// in case.
TEST_F(Dispatch, StatusWordsBecomeCodesAndAnUnknownWordStillAppliesTheReport) {
  struct Case {
    const char* szWord;
    EDPSTS edpsts;
  } cases[] = {{"success", DP_STS_SUCCESS},       {"endofoutput", DP_STS_ENDOFOUTPUT},
               {"endofinput", DP_STS_ENDOFINPUT}, {"lampswarming", DP_STS_LAMPSWARMING},
               {"notowner", DP_STS_NOTOWNER},     {"invalidstate", DP_STS_INVALIDSTATE},
               {"Success", DP_STS_FAIL},          {"", DP_STS_FAIL}};
  for (const Case& c : cases) EXPECT_EQ(c.edpsts, Db(Status(c.szWord))) << c.szWord;

  // The code is a failure, yet the report behind the status is still handled: stopfeeder moves the
  // setting from its start value 1 to 4.
  EXPECT_EQ(DP_STS_FAIL,
            Db(Status("bogusword") + "<reportconfig><multifeedresponse>stopfeeder</multifeedresponse></reportconfig>"));
  EXPECT_TRUE(Logged("Unrecognized status bogusword"));
  EXPECT_EQ(4, m_db->GetCurrentLongFromId(DB_ID_MULTIFEEDRESPONSE));

  // A reply without a status keeps the code of the last one that had one.
  EXPECT_EQ(DP_STS_BUSY, Db(Status("busy")));
  EXPECT_EQ(DP_STS_BUSY, Db("<reportconfig></reportconfig>"));
  EXPECT_EQ(DP_STS_BUSY, m_dispatch->GetStatus());
  EXPECT_EQ(DP_STS_PAPERJAM, m_dispatch->ProcessOutput(Reply(Status("paperjam")).c_str()));
  EXPECT_EQ(DP_STS_PAPERJAM, m_dispatch->GetOutputStatus());
  EXPECT_EQ(DP_STS_BUSY, m_dispatch->GetStatus()) << "the two grammars keep their own codes";
}

// Only a task is a reply: a text of another root is a failure even right
// after a success, whose code it must not take over; the code held stays
// for the next task without a status.
TEST_F(Dispatch, AReplyWhoseRootIsNotATaskFails) {
  // Were this body dispatched, it would show twice: the code would become busy, and the multifeed
  // response would become 4.
  const std::string busy = Status("busy") + "<reportconfig><multifeedresponse>stopfeeder</multifeedresponse></reportconfig>";
  // The word tasks begins with task, so a comparison of the first letters alone would let it
  // through. reportstatus is an element the grammar knows, but only inside a task.
  for (const std::string& root : {std::string("reply"), std::string("tasks"), std::string("reportstatus")}) {
    // Each round starts from a held success, the code a refused text could wrongly return. The
    // empty report at the end of the round has no status of its own and so reads the held code
    // back: neither refusal replaced it.
    ASSERT_EQ(DP_STS_SUCCESS, Db(Status("success")));
    const std::string text = "<" + root + ">" + busy + "</" + root + ">";
    EXPECT_EQ(DP_STS_FAIL, m_dispatch->Process(text.c_str(), m_db, false, DB_FIRMWARE_ADF)) << text;
    EXPECT_EQ(DP_STS_FAIL, m_dispatch->ProcessOutput(text.c_str())) << text;
    EXPECT_EQ(DP_STS_SUCCESS, Db("<reportconfig></reportconfig>")) << "after " << text;
  }
  EXPECT_EQ(1, m_db->GetCurrentLongFromId(DB_ID_MULTIFEEDRESPONSE)) << "nothing of a text that is no reply applied";
}

TEST_F(Dispatch, RepliesThatCannotBeParsedAreRefusedWithoutACrash) {
  EXPECT_EQ(DP_STS_FAIL, m_dispatch->Process(nullptr, m_db, false, DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("Xml task is empty"));
  // The whole reply is longer than 90 characters, so the cut loses the closing task tag and the
  // text ends in the middle of the document.
  const std::string unterminated = Reply(Status("success")).substr(0, 90);
  // About a million opening brackets (1 << 20 is 1048576) that never form a tag put a long run of
  // bad input through the parser.
  const std::string garbage(1 << 20, '<');
  // Unknown elements are no error, as the last reply of this test shows. This text fails because
  // neither reportconfig nor task is ever closed, and that comes to light only after more than a
  // million characters.
  std::string huge = "<task bytes='0' id='1' reply='0'><reportconfig>";
  while (huge.size() < (1u << 20)) huge += "<unknown><deeper>x</deeper></unknown>";
  // The failure message shows only the first 40 characters, as two of the texts are a million
  // long.
  for (const std::string& text : {unterminated, garbage, std::string("no xml at all"), huge})
    EXPECT_EQ(DP_STS_FAIL, m_dispatch->Process(text.c_str(), m_db, false, DB_FIRMWARE_ADF)) << text.substr(0, 40);
  EXPECT_TRUE(Logged("DocumentLoadAndDispatch failed..."));
  // Elements the grammar does not know, with all their children, have no
  // effect; known ones in any order and repeated are dispatched.
  EXPECT_EQ(DP_STS_SUCCESS,
            Db("<reportunknown><multifeedresponse>continue</multifeedresponse></reportunknown>"
               "<reportconfig><multifeedresponse>endofjob</multifeedresponse><unknown/></reportconfig>" +
               Status("success") +
               "<reportconfig><multifeedresponse>stopfeederleavepaper</multifeedresponse>"
               "</reportconfig>"));
  // Two reportconfig elements set the same value, with the status between them. They are handled
  // in document order, so the last word wins and leaves 5.
  EXPECT_EQ(5, m_db->GetCurrentLongFromId(DB_ID_MULTIFEEDRESPONSE));
}

// The order of the cases matters. A word that is not recognized must leave the value of the case
// before it: stopFeederleavepaper keeps the 5 just stored, the word in capitals keeps 9, and
// extraboldcine keeps 6.
TEST_F(Dispatch, ReportedWordsAreTakenOnlyWhenTheyMatchExactly) {
  struct Case {
    EDBID edbid;
    const char* szElement;
    const char* szWord;
    int iExpected;
  } cases[] = {
      {DB_ID_MULTIFEEDRESPONSE, "multifeedresponse", "stopfeederleavepaper", 5},
      {DB_ID_MULTIFEEDRESPONSE, "multifeedresponse", "stopFeederleavepaper", 5},
      {DB_ID_MULTIFEEDRESPONSE, "multifeedresponse", "interactiveholdpaperatexit", 9},
      {DB_ID_MULTIFEEDRESPONSE, "multifeedresponse", "STOPFEEDERLEAVEPAPER", 9},
      {DB_ID_PRINTERFONT, "printerfont", "smallcine", 6},
      {DB_ID_PRINTERFONT, "printerfont", "extraboldcine", 6},
  };
  for (const Case& c : cases) {
    // The reply has no status, so its result says nothing about the word; only the stored value is
    // checked.
    Db("<reportconfig><" + std::string(c.szElement) + ">" + c.szWord + "</" + c.szElement + "></reportconfig>");
    EXPECT_EQ(c.iExpected, m_db->GetCurrentLongFromId(c.edbid)) << c.szWord;
  }
}

TEST_F(Dispatch, DeviceMetersAreStoredWhenTheModelHasThem) {
  Db("<reportmeter><meterpagecount>1234</meterpagecount><meterpower>77</meterpower></reportmeter>");
  EXPECT_EQ(1234, m_db->GetCurrentLongFromId(DB_ID_METERPAGECOUNT));
  // SetUp allows the page count but not this meter. The reported 77 must not make a setting
  // visible that the model lacks.
  CDbDatum* power = m_db->Find(DB_ID_METERPOWER);
  ASSERT_NE(nullptr, power);
  EXPECT_EQ(DB_ACCESS_HIDDEN, power->GetAccess()) << "a model without the meter keeps it hidden";
  // The mark set while a report is stored must be gone once the reply has been handled.
  EXPECT_EQ(0u, m_db->TestDbState(DB_STATE_DEVICEUPDATE));
  // The same meter is also accepted inside reportconfig, where it replaces the 1234 stored before.
  Db("<reportconfig><meterpagecount>99</meterpagecount></reportconfig>");
  EXPECT_EQ(99, m_db->GetCurrentLongFromId(DB_ID_METERPAGECOUNT));
  // The two times have two and four digits after the point, which makes them 22 and 24 characters
  // long. Both must be refused, and the count of 2 below shows that each was logged once.
  for (const char* length : {"2024/01/02 03:04:05.67", "2024/01/02 03:04:05.6789"})
    Db(std::string("<reportmeter><meterfirstscan>") + length + "</meterfirstscan></reportmeter>");
  EXPECT_EQ(2u, testsupport::CountOf(LogText(), "Invalid meterfirstscan detected..."));
}

// Whatever a reply reports reaches a setting as a device update, so that
// the setting's device callback, which sees the mark, sends nothing back
// from inside the parse; a mark the caller set stays set after it.
TEST_F(Dispatch, ReportedSettingsAreStoredAsDeviceUpdates) {
  // SetUp does not allow this setting, so the test does it here. Its element in the report is
  // named adftimeout.
  Allow(DB_ID_TRANSPORTTIMEOUT, {0, 300, 1}, 0);
  struct Case {
    EDBID edbid;
    const char* szReport;
    int iStored;
  } cases[] = {
      {DB_ID_MULTIFEEDRESPONSE, "<reportconfig><multifeedresponse>stopfeeder</multifeedresponse></reportconfig>", 4},
      {DB_ID_TRANSPORTTIMEOUT, "<reportconfig><adftimeout>20</adftimeout></reportconfig>", 20},
      {DB_ID_METERPAGECOUNT, "<reportmeter><meterpagecount>4321</meterpagecount></reportmeter>", 4321},
  };
  // The mark starts as true and each call can only turn it off, so a single call without the mark
  // shows at the end. The call count is needed beside it: with no call at all the mark would still
  // read true.
  struct Seen {
    int iCalls;
    bool blMarked;
  };
  for (const Case& c : cases) {
    Seen seen = {0, true};
    CDbDatum* datum = m_db->Find(c.edbid);
    ASSERT_NE(nullptr, datum) << c.szReport;
    // The lambda captures nothing, which lets it pass as a plain function pointer. It therefore
    // reaches the local record through pvUserData.
    datum->RegisterCallback(
        DB_CALLBACK_SETLONG,
        [](void* a_pv) {
          const DbCallbackInfo* info = static_cast<DbCallbackInfo*>(a_pv);
          Seen* seen = static_cast<Seen*>(info->pvUserData);
          seen->iCalls++;
          seen->blMarked &= info->pdatabase->TestDbState(DB_STATE_DEVICEUPDATE) != 0;
          return OS_STS_SUCCESS;
        },
        &seen);
    Db(c.szReport);
    // The callback is removed before seen goes out of scope at the end of the round, as it holds a
    // pointer to it. It also keeps the second report below out of the count.
    datum->RegisterCallback(DB_CALLBACK_SETLONG, nullptr, nullptr);
    EXPECT_EQ(c.iStored, m_db->GetCurrentLongFromId(c.edbid)) << c.szReport;
    EXPECT_EQ(1, seen.iCalls) << c.szReport;
    EXPECT_TRUE(seen.blMarked) << c.szReport << " reached its callback as a change of the host's";
    // Here the caller had set no mark, so the one the dispatcher put up must be taken down again.
    EXPECT_EQ(0u, m_db->TestDbState(DB_STATE_DEVICEUPDATE)) << c.szReport;
    // A callback that asked the device holds the mark around the exchange.
    m_db->SetDbState(DB_STATE_DEVICEUPDATE);
    Db(c.szReport);
    EXPECT_NE(0u, m_db->TestDbState(DB_STATE_DEVICEUPDATE)) << c.szReport << " cleared the caller's mark";
    // The mark is cleared by hand, or the next round would start with it and fail its check for an
    // unmarked database.
    m_db->ClearDbState(DB_STATE_DEVICEUPDATE);
  }
}

TEST_F(Dispatch, SerialNumbersAreCutAtTheFirstOddCharacter) {
  // Letters, digits, the hyphen and the underscore are kept. The space in the second case ends the
  // number. In the third the first character is already refused, so nothing is left and eight
  // zeros are stored, the same as for an empty text.
  struct Case {
    const char* szReported;
    const char* szStored;
    const char* szLog;
  } cases[] = {{"AB-12_x9", "AB-12_x9", nullptr},
               {"AB-12 more", "AB-12", "We had to truncate the serial number...<AB-12 more>"},
               {"#123", "00000000", "setting it to '00000000'...<#123>"},
               {"", "00000000", "setting it to '00000000'...<>"}};
  for (const Case& c : cases) {
    Db("<reportserialnumber><serialnumber>" + std::string(c.szReported) + "</serialnumber></reportserialnumber>");
    EXPECT_STREQ(c.szStored, m_db->ConfigGetString("serialnumber", DB_CONFIG_TARGET_SCANNER)) << c.szReported;
    // A null log text marks the case that needs no change, for which no message is looked for.
    if (c.szLog) {
      EXPECT_TRUE(Logged(c.szLog)) << c.szLog;
    }
  }
  // The serial number is also taken from reportconfig and goes to the same key.
  Db("<reportconfig><serialnumber>XY77</serialnumber></reportconfig>");
  EXPECT_STREQ("XY77", m_db->ConfigGetString("serialnumber", DB_CONFIG_TARGET_SCANNER));
}

// A serial number cut to a buffer would name the device another whose
// serial number begins the same: it is stored whole, whatever its length.
TEST_F(Dispatch, ASerialNumberIsStoredWholeHoweverLong) {
  // The lengths lie on both sides of 128 and 256, where a fixed buffer would be likely to end, and
  // 1000 is well past both.
  for (size_t length : {(size_t)127, (size_t)128, (size_t)255, (size_t)256, (size_t)1000}) {
    // Only the last character differs from the rest, so the loss of even one character at the end
    // changes the text.
    const std::string serial = std::string(length - 1, 'P') + 'A';
    Db("<reportserialnumber><serialnumber>" + serial + "</serialnumber></reportserialnumber>");
    const char* stored = m_db->ConfigGetString("serialnumber", DB_CONFIG_TARGET_SCANNER);
    // A missing key gives a null pointer, which must not be compared with a std::string; the empty
    // text in its place makes the check fail cleanly.
    EXPECT_EQ(serial, stored ? stored : "") << length << " characters";
  }
  EXPECT_FALSE(Logged("truncate")) << "a serial number was cut";
}

// A plain number is read in pairs of digits from the right: 1020304 is 1, 02, 03, 04 and gives
// 1.2.3.4. Zero parts at the end are dropped, but two parts always stay, so 2000000 gives 2.0. A
// zero in the middle is kept, as in 1.0.0.4. A text that already has dots is left alone, and one
// without a number gives 0.0.
TEST_F(Dispatch, VersionNumbersBecomeDottedTextOfTheCurrentHalf) {
  struct Case {
    const char* szNumber;
    const char* szText;
  } cases[] = {{"1020304", "1.2.3.4"}, {"1020300", "1.2.3"}, {"1020000", "1.2"}, {"1000004", "1.0.0.4"},
               {"6100000", "6.10"},    {"6.1.0", "6.1.0"},   {"abc", "0.0"}};
  for (const Case& c : cases) {
    char text[64];
    DpVersionText(c.szNumber, text, sizeof text);
    EXPECT_STREQ(c.szText, text) << c.szNumber;
  }
  // One version number fills two fields of the ADF, the plain version and the firmware version.
  Db("<reportversion><versionnumber>1020304</versionnumber><versiontext>adf text</versiontext></reportversion>");
  CDbVersion* versions = m_db->GetDbVersion();
  EXPECT_STREQ("1.2.3.4", versions->GetVersionNumberAdf());
  EXPECT_STREQ("1.2.3.4", versions->GetVersionFirmwareAdf());
  EXPECT_STREQ("adf text", versions->GetVersionTextAdf());
  // The firmware setting chooses the half that versions are stored for: 1 from SetUp meant the
  // ADF, 2 means the flatbed. The half passed to Process stays the ADF in both replies, so it is
  // not what decides here.
  ASSERT_EQ(DB_STS_SUCCESS, m_db->SetCurrentLongFromId(DB_ID_FIRMWARE, 2, false));
  Db("<reportversion><versionnumber>2000000</versionnumber></reportversion>"
     "<reportversionuser><versionzibro>z1</versionzibro><versionui>ui1</versionui></reportversionuser>"
     "<reportconfig><model>FlatOne</model></reportconfig>");
  EXPECT_STREQ("2.0", versions->GetVersionFirmwareFlatbed());
  // The ADF's version from the first reply must survive the report for the flatbed.
  EXPECT_STREQ("1.2.3.4", versions->GetVersionFirmwareAdf());
  EXPECT_STREQ("z1", versions->GetVersionZibroFlatbed());
  EXPECT_STREQ("ui1", versions->GetVersionUi());
  EXPECT_STREQ("FlatOne", m_db->ConfigGetString("model", DB_CONFIG_TARGET_FLATBED));
  EXPECT_EQ("FlatOne", devtest::ModelName(m_db, DB_FIRMWARE_FLATBED));
}

TEST_F(Dispatch, LogReportsKeepTheFurtherDataFilesInTheNamesBuffer) {
  // Builds a log report with the given number of data files. File i is named log followed by i and
  // has the size 100 + i, so a name or size found in the record tells which file it came from.
  auto files = [](int a_iCount) {
    std::string body = "<reportlog><logtype>activity</logtype>";
    for (int i = 0; i < a_iCount; i++)
      body += "<datafile><filename>/tmp/log" + std::to_string(i) + ".txt</filename><datasize>" +
              std::to_string(100 + i) + "</datasize><dataoffset>0</dataoffset></datafile>";
    return Status("success") + body + "</reportlog>";
  };
  EXPECT_EQ(DP_STS_SUCCESS, Log(files(1)));
  EXPECT_STREQ("activity", m_log.szName);
  EXPECT_STREQ("/tmp/log0.txt", m_log.szFileName);
  EXPECT_EQ(nullptr, m_log.pData);
  // With a single file there are no further names: no buffer is allocated, and -1 in the first
  // offset ends the list.
  EXPECT_EQ(-1, m_log.aiDataFileOffset[0]);

  // The first of the 97 files goes to szFileName and the other 96 go to the buffer, which uses the
  // offsets 0 to 95. That is the most the record takes.
  EXPECT_EQ(DP_STS_SUCCESS, Log(files(97)));
  ASSERT_NE(nullptr, m_log.pData);
  EXPECT_STREQ("/tmp/log1.txt", m_log.pData + m_log.aiDataFileOffset[0]);
  EXPECT_STREQ("/tmp/log96.txt", m_log.pData + m_log.aiDataFileOffset[95]);
  // The size is that of the last file, 100 + 96, and not a sum over the files.
  EXPECT_EQ(196, m_log.iDataSize);

  // One file more needs a 97th offset, so the whole reply becomes a failure.
  EXPECT_EQ(DP_STS_FAIL, Log(files(98)));
  EXPECT_TRUE(Logged("Array overflow for the enumeration 96..."));

  EXPECT_EQ(DP_STS_SUCCESS,
            Log(Status("success") + "<reportdebuglog><logfilename>/tmp/debug.txt</logfilename></reportdebuglog>"));
  EXPECT_STREQ("/tmp/debug.txt", m_log.szFileName);
}

// A handler that gets the wrong kind of argument skips its report, and the status of the reply
// still decides the result. The first reply sends a log report to a database, the second sends
// database reports to a log.
TEST_F(Dispatch, AReportWhoseArgumentIsOfTheOtherKindChangesNothing) {
  EXPECT_EQ(DP_STS_SUCCESS, Db(Status("success") + "<reportlog><logtype>activity</logtype>"
                                                   "<datafile><filename>/tmp/x</filename></datafile></reportlog>"));
  EXPECT_TRUE(Logged("<reportlog> needs a device log as argument..."));
  EXPECT_EQ(DP_STS_SUCCESS,
            Log(Status("success") + "<reportconfig><multifeedresponse>endofjob</multifeedresponse></reportconfig>"
                                    "<reportinterfaceopen><simulate><simmodel>m</simmodel></simulate>"
                                    "</reportinterfaceopen><reportinquiry><x/></reportinquiry>"));
  EXPECT_EQ(1, m_db->GetCurrentLongFromId(DB_ID_MULTIFEEDRESPONSE));
  EXPECT_STREQ("", m_log.szName);
  // The cast is needed because Process is overloaded on the pointer type, and a bare nullptr would
  // fit both overloads. With no database at all the message is dropped and the result is still a
  // success.
  EXPECT_EQ(DP_STS_SUCCESS, m_dispatch->Process(Reply(Status("success") + "<reportmessage>m</reportmessage>").c_str(),
                                                (CDatabase*)nullptr, false, DB_FIRMWARE_ADF));
}

// An inquiry is stored under the half together with the interface-open flag, which makes four
// slots. The first three calls each fill a new one, the fourth repeats the first and is refused,
// and the last fills the slot still free.
TEST_F(Dispatch, InquiriesAreKeptOncePerHalfAndKind) {
  const std::string inquiry = "<reportinquiry><supported><id>x</id></supported></reportinquiry>";
  EXPECT_EQ(DP_STS_SUCCESS, Db(Status("success") + inquiry, true, DB_FIRMWARE_ADF));
  EXPECT_EQ(DP_STS_SUCCESS, Db(Status("success") + inquiry, false, DB_FIRMWARE_ADF));
  EXPECT_EQ(DP_STS_SUCCESS, Db(Status("success") + inquiry, true, DB_FIRMWARE_FLATBED));
  EXPECT_EQ(DP_STS_FAIL, Db(Status("success") + inquiry, true, DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("ConfigLoadReportInquiry failed..."));
  // The interface-open flag lasts one parse: a later inquiry without it
  // goes to the other slot.
  EXPECT_EQ(DP_STS_SUCCESS, Db(Status("success") + inquiry, false, DB_FIRMWARE_FLATBED));
}

TEST_F(Dispatch, SimulatedModelsFlatbedsAndFlagsStayWithinTheRecord) {
  std::string simulate = "<simulation>true</simulation><simflatbedintegrated>Inner</simflatbedintegrated>";
  // Seven flatbeds are sent, but the last slot of the record holds fb4, so fb5 and fb6 are
  // dropped.
  for (int i = 0; i < 7; i++) simulate += "<simflatbed>fb" + std::to_string(i) + "</simflatbed>";
  // These two names match the integrated flatbed Inner and the flatbed fb1 except for case. They
  // must be left out of the models, which makes model0 the first one.
  simulate += "<simmodel>INNER</simmodel><simmodel>FB1</simmodel>";
  for (int i = 0; i < 12; i++) simulate += "<simmodel>model" + std::to_string(i) + "</simmodel>";
  // Of the 40 flags only f0 to f31 are kept. The array has one entry beyond DB_SIMULATION_FLAGS,
  // which must stay empty because readers stop at an empty id.
  for (int i = 0; i < 40; i++)
    simulate += "<simflag><id>f" + std::to_string(i) + "</id><value>v</value><text>t</text></simflag>";
  EXPECT_EQ(DP_STS_SUCCESS,
            Db(Status("success") + "<reportinterfaceopen><simulate>" + simulate + "</simulate></reportinterfaceopen>"));
  DbSimulation* record = m_db->GetSimulation();
  EXPECT_STREQ("true", record->szSimulation);
  EXPECT_STREQ("model0", record->szModel) << "a flatbed's name is no model";
  EXPECT_STREQ("model9", record->aszModel[DB_SIMULATION_MODELS - 1]);
  EXPECT_STREQ("fb4", record->aszFlatbed[DB_SIMULATION_FLATBEDS - 1]);
  EXPECT_STREQ("Inner", record->szFlatbedIntegrated);
  EXPECT_STREQ("f31", record->aflag[DB_SIMULATION_FLAGS - 1].szId);
  EXPECT_STREQ("", record->aflag[DB_SIMULATION_FLAGS].szId) << "an empty id still ends the flags";
}

TEST_F(Dispatch, MessagesFillTheDeviceBuffer) {
  // The content is kept with its inner tags, not just as the text between them. The next report
  // replaces it and is not added to it.
  EXPECT_EQ(DP_STS_SUCCESS, Db(Status("success") + "<reportmessage><m>hello</m></reportmessage>"));
  EXPECT_STREQ("<m>hello</m>", m_db->GetData(false));
  EXPECT_EQ(DP_STS_SUCCESS, Db(Status("success") + "<reportsetupend>done</reportsetupend>"));
  EXPECT_STREQ("done", m_db->GetData(false));
}

TEST_F(Dispatch, CartridgesFoundBecomeTheItemList) {
  Allow(DB_ID_CARTRIDGEDETECTED, {1, 2, 3, 4, 5}, 1);
  CDbDatum* datum = m_db->Find(DB_ID_CARTRIDGEDETECTED);
  ASSERT_NE(nullptr, datum);
  // None of the replies in this test has a status, so the success here is the code a new
  // dispatcher starts with.
  EXPECT_EQ(DP_STS_SUCCESS, Db("<reportcartridgedetected><printer><value>preimagefront</value></printer>"
                               "<printer><value>postimagerear</value></printer></reportcartridgedetected>"));
  EXPECT_EQ(2, m_db->EnumGetItemCount(datum));
  // A report without any cartridge must not leave an empty list; it leaves a single item, none.
  EXPECT_EQ(DP_STS_SUCCESS, Db("<reportcartridgedetected></reportcartridgedetected>"));
  ASSERT_EQ(1, m_db->EnumGetItemCount(datum));
  EXPECT_STREQ(
      "none",
      m_db->LookupDbEnum(m_db->LookupEdbid(DB_ID_CARTRIDGEDETECTED), m_db->EnumGetCurrentItem(datum, 0))->szLexicon);
  // An unknown cartridge word turns the result into a failure, unlike the unknown words in
  // reportconfig.
  EXPECT_EQ(DP_STS_FAIL, Db("<reportcartridgedetected><printer><value>inkjet</value></printer>"
                            "</reportcartridgedetected>"));
}

TEST_F(Dispatch, DiagnosticValuesLeaveACyclingSettingAlone) {
  DbLookup2* lookup = m_db->LookupEdbid(DB_ID_DIAGBACKGROUNDFRONT);
  ASSERT_NE(nullptr, lookup);
  // The numbers are looked up by word, so the test does not depend on the values the table gives
  // them. A word missing from the table would be a null pointer here.
  const int black = (int)m_db->LookupLexiconEnum(lookup, "black")->u32Value;
  const int white = (int)m_db->LookupLexiconEnum(lookup, "white")->u32Value;
  const int cycle = (int)m_db->LookupLexiconEnum(lookup, "cycle")->u32Value;
  Allow(DB_ID_DIAGBACKGROUNDFRONT, {black, white, cycle}, black);
  const std::string report =
      "<reportdiagnostic><diagnostictype>diagbackgroundfront</diagnostictype>"
      "<diagnosticvalue>white</diagnosticvalue><diagruntimeout>1500</diagruntimeout>"
      "</reportdiagnostic>";
  EXPECT_EQ(DP_STS_SUCCESS, Db(Status("success") + report));
  EXPECT_EQ(white, m_db->GetCurrentLongFromId(DB_ID_DIAGBACKGROUNDFRONT));
  EXPECT_EQ(1500, m_db->ConfigGetNumber("diagruntimeout", DB_CONFIG_TARGET_SCANNER));
  // Once the setting is on cycle, the same report that stored white before must leave it alone and
  // still succeed.
  ASSERT_EQ(DB_STS_SUCCESS, m_db->SetCurrentLongFromId(DB_ID_DIAGBACKGROUNDFRONT, cycle, false));
  EXPECT_EQ(DP_STS_SUCCESS, Db(Status("success") + report));
  EXPECT_EQ(cycle, m_db->GetCurrentLongFromId(DB_ID_DIAGBACKGROUNDFRONT));
  // The setting is named by the report itself, so a name that is not in the table is a failure.
  EXPECT_EQ(DP_STS_FAIL, Db("<reportdiagnostic><diagnostictype>nosuchsetting</diagnostictype>"
                            "<diagnosticvalue>white</diagnosticvalue></reportdiagnostic>"));
  // With a device log as argument the same report fills the log record. The data file comes after
  // the plain file name and replaces it, so /tmp/b is what remains.
  EXPECT_EQ(DP_STS_SUCCESS, Log(Status("success") +
                                "<reportdiagnostic><filename>/tmp/a</filename><datafile>"
                                "<filename>/tmp/b</filename><datasize>12</datasize></datafile></reportdiagnostic>"));
  EXPECT_STREQ("/tmp/b", m_log.szFileName);
  EXPECT_EQ(12, m_log.iDataSize);
}

TEST_F(Dispatch, AFlatbedResourceMustNameAnInstalledModelFolder) {
  // This is the one folder the test creates under the system directory, and so the one name that
  // may be stored.
  mkdir((m_system + "/flatbedmodel").c_str(), 0755);
  // The first case stores the good name and each later one must leave it there. The refused names
  // are a parent directory, a path that begins with the good name, a missing folder, an empty name
  // and an absolute path.
  struct Case {
    const char* szFolder;
    const char* szStored;
  } cases[] = {{"flatbedmodel", "flatbedmodel"}, {"..", "flatbedmodel"}, {"flatbedmodel/../..", "flatbedmodel"},
               {"missing", "flatbedmodel"},      {"", "flatbedmodel"},   {"/etc", "flatbedmodel"}};
  for (const Case& c : cases) {
    Db("<reportresource><flatbed>" + std::string(c.szFolder) +
       "</flatbed><resource><devicetype>fb</devicetype>"
       "<devicefilename>dev0</devicefilename></resource></reportresource>");
    EXPECT_STREQ(c.szStored, m_db->ConfigGetString("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)) << c.szFolder;
  }
  // Each reply carries the same device type and file name, so this shows that they were stored but
  // not by which of the cases.
  EXPECT_STREQ("fb", m_db->ConfigGetString("devicetypeflatbed", DB_CONFIG_TARGET_SCANNER));
  EXPECT_STREQ("dev0", m_db->ConfigGetString("devicefilenameflatbed", DB_CONFIG_TARGET_SCANNER));
}

TEST_F(Dispatch, ScalarReportsBecomeModelConfigurationKeys) {
  // Four reports travel in one reply, and each value lands under a key with the name of its
  // element. Counts and times are read back as numbers, the test result as text.
  Db("<reportscanend><multifeedcount>3</multifeedcount><patchcountfront>4</patchcountfront>"
     "<patchcountrear>5</patchcountrear></reportscanend><reportlampstatus><lampwarmuptime>30</lampwarmuptime>"
     "</reportlampstatus><reportocpbutton><ocpbutton>7</ocpbutton></reportocpbutton><reportcalibrateend>"
     "<magnificationtestresultfront>ok</magnificationtestresultfront></reportcalibrateend>");
  EXPECT_EQ(3, m_db->ConfigGetNumber("multifeedcount", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(5, m_db->ConfigGetNumber("patchcountrear", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(30, m_db->ConfigGetNumber("lampwarmuptime", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(7, m_db->ConfigGetNumber("ocpbutton", DB_CONFIG_TARGET_SCANNER));
  EXPECT_STREQ("ok", m_db->ConfigGetString("magnificationtestresultfront", DB_CONFIG_TARGET_SCANNER));
}

TEST_F(Dispatch, TheLibraryExportsTheHandlerTwins) {
  std::string symbols;
  // With -D the tool lists the dynamic symbols, those other programs can link to, and -C turns
  // them back into C++ names that can be searched for.
  ASSERT_EQ(0, testsupport::RunProgram({"nm", "-DC", DRV_LIBRARY_PATH}, &symbols));
  // Three of the names end at the opening bracket, so their parameter types play no part in the
  // search.
  for (const char* twin :
       {"CReportStatus::CReportStatus_EnterReportstatusStatus(OsXmlCallback*)",
        "CReportConfig::CReportConfig_EnterReportconfigIntelligentDocumentProtection(",
        "CReportMeter::CReportMeter_ExitReportmeter(",
        "CReportInterfaceOpen::CReportInterfaceOpen_EnterReportinterfaceopenSimulateSimflatbedIntegrated("})
    EXPECT_NE(std::string::npos, symbols.find(twin)) << twin;
}

}  // namespace
