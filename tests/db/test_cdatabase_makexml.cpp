// The device configuration series as the two send procedures receive it:
// which tasks, in which order, to which component, with which windows and
// cameras, and each task well-formed for xmllint.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "db/db_cdbmakexml.h"
#include "os/os_cosxmltask.h"
#include "tests/db/test_dbsettings_support.h"

namespace {

// What each send procedure received: the target, the command and the text.
struct Sent {
  std::string szTarget;
  std::string szCommand;
  std::string szText;
  // The forced firmware unit at the moment of sending. It must be taken then, because it is back
  // to DB_FIRMWARE_NONE when MakeXmlAll returns.
  int iUnit;
};

// Passed as the context pointer to both send procedures, so device and zibro tasks land in one
// list in the order they were sent. Tests script failures through deviceAnswers; a command without
// an entry succeeds.
struct Recorder {
  CDatabase* pdatabase = nullptr;
  std::vector<Sent> sent;
  std::map<std::string, int> deviceAnswers;  // by command

  // Copies the text out of the task builder during the call, since the same builder is read for
  // each task. The command is the first element one tab inside the task element, and stays empty
  // if the text doesn't have that shape.
  EOSSTS Record(const char* a_szTarget) {
    std::string text = CDbDatum::GetDbMakeXml()->GetXmlTask()->GetTaskBuffer();
    std::smatch match;
    std::string command;
    if (std::regex_search(text, match, std::regex("<task[^>]*>\\n\\t<([a-z]+)>"))) command = match[1];
    sent.push_back({a_szTarget, command, text, (int)pdatabase->GetEdbidFirmwareForceDownload()});
    // Scripted answers apply to the device alone; a zibro send succeeds whatever the map holds.
    if (std::string(a_szTarget) != "device") return OS_STS_SUCCESS;
    auto answer = deviceAnswers.find(command);
    return answer == deviceAnswers.end() ? OS_STS_SUCCESS : (EOSSTS)answer->second;
  }
  static EOSSTS Device(void* a_pv) { return static_cast<Recorder*>(a_pv)->Record("device"); }
  static EOSSTS Zibro(void* a_pv) { return static_cast<Recorder*>(a_pv)->Record("zibro"); }

  // "target command" for each task sent.
  std::vector<std::string> Series() const {
    std::vector<std::string> series;
    for (const Sent& s : sent) series.push_back(s.szTarget + " " + s.szCommand);
    return series;
  }
  // Collects an element's values from the device's tasks only, in sending order, since the zibro
  // tasks would add theirs to the list. The pattern stops at "<", so a value wrapped in CDATA is
  // not returned.
  std::vector<std::string> Arguments(const std::string& a_command, const std::string& a_name) const {
    std::vector<std::string> values;
    std::regex element("<" + a_name + ">([^<]*)</" + a_name + ">");
    for (const Sent& s : sent) {
      if (s.szTarget != "device" || s.szCommand != a_command) continue;
      for (auto it = std::sregex_iterator(s.szText.begin(), s.szText.end(), element); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1]);
    }
    return values;
  }
};

// Value 2 is the "true" of the on/off settings, which is why Enable stores 2 and the tests store 1
// to turn a camera off.
const dbsettest::Words kSwitch = {{1, "false"}, {2, "true"}};

// Sets up a feeder with only the front bitonal camera on, the smallest setup that gives a full
// series. Tests change settings or the model configuration, call Make, and read the recorder. The
// recorder keeps adding to its list, so a test that calls Make again clears sent first if it
// checks the new series.
class DeviceConfiguration : public dbsettest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    m_recorder.pdatabase = Db();
    // The two paper paths get different words, so a createcamera task shows which path's
    // illumination was used.
    Db()->ConfigEnumAdd("illumination", "white", DB_CONFIG_TARGET_ADF);
    Db()->ConfigEnumAdd("illumination", "uv", DB_CONFIG_TARGET_FLATBED);
    Record(DB_ID_PAPERSOURCE, "papersource", {{2, "adf"}, {3, "flatbed"}});
    Enum(DB_ID_PAPERSOURCE, DB_BIN_MACHINE, 2, {2});
    // Holds the CDATA terminator as well as "<" and "&", so a text copied in unescaped would break
    // the document.
    String(DB_ID_PRINTERWRITESEQUENCEMESSAGE1, DB_BIN_MACHINE, "a]]>b<c&d", 64);
    Record(DB_ID_CAMERAENABLE, "cameraenable", kSwitch);
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
      Enum(DB_ID_CAMERAENABLE, bin, bin == DB_BIN_BITONAL_FRONT ? 2 : 1, {1, 2}, DB_ACCESS_READWRITE, 0);
    Record(DB_ID_XRESOLUTION, "imageresolutionx", {{200, "200"}, {300, "300"}});
    Enum(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, 300, {200, 300});
    Record(DB_ID_AUTOMATICDESKEW, "imagedeskew", kSwitch);
    // Deskew and brightness are both disabled, yet only deskew is expected in the window task; the
    // pair pins down that exception.
    Enum(DB_ID_AUTOMATICDESKEW, DB_BIN_BITONAL_FRONT, 2, {1, 2}, DB_ACCESS_DISABLED);
    Range(DB_ID_BRIGHTNESS, DB_BIN_BITONAL_FRONT, 5, 0, 10, DB_ACCESS_DISABLED);
  }
  // The zibro procedure is the first argument, although the device receives each shared task
  // first.
  EDBSTS Make() { return Db()->MakeXmlAll(Recorder::Zibro, Recorder::Device, &m_recorder); }
  void Enable(int a_iWindow, int a_iBin) { Datum(a_iWindow, DB_ID_CAMERAENABLE, a_iBin)->CopyCurrentLong(2); }
  // Returns the exit status of xmllint, 0 for a well-formed document. The same file is overwritten
  // on each call.
  int XmlLint(const std::string& a_text) {
    std::string path = m_dir / "task.xml";
    testsupport::WriteFileText(path, a_text);
    std::string output;
    return testsupport::RunProgram({"xmllint", "--noout", path}, &output);
  }
  Recorder m_recorder;
};

TEST_F(DeviceConfiguration, SimplexFeederWithTheFrontBitonalCamera) {
  // With a stamp configured, a stampconfig task follows the setconfig pair. It goes to the device
  // only, so the series has nine tasks instead of eight.
  Db()->ConfigAdd("stamp", DB_CONFIG_TARGET_SCANNER);
  // Two terminators back to back, so the split has to work more than once in one text.
  String(DB_ID_STAMPTEXTMESSAGE1, DB_BIN_MACHINE, "]]>]]>", 64);
  ASSERT_EQ(DB_STS_SUCCESS, Make());
  const std::vector<std::string> expected = {
      "device setconfig",      "zibro setconfig",  "device stampconfig",    "device createcamera",
      "zibro createcamera",    "device windowadd", "zibro windowadd",       "device setwindoworder",
      "zibro setwindoworder"};
  EXPECT_EQ(expected, m_recorder.Series());
  EXPECT_EQ(std::vector<std::string>{"front"}, m_recorder.Arguments("createcamera", "cameratype"));
  EXPECT_EQ(std::vector<std::string>{"white"}, m_recorder.Arguments("createcamera", "illumination"));
  // The number joins window and bin: window 0 with the front bitonal bin, 2, gives 002, and window
  // 3 with bin 3 gives 033.
  EXPECT_EQ(std::vector<std::string>{"window_002"}, m_recorder.Arguments("windowadd", "windowid"));
  EXPECT_EQ(std::vector<std::string>{"bitonal"}, m_recorder.Arguments("windowadd", "windowtype"));
  EXPECT_EQ(std::vector<std::string>{"off"}, m_recorder.Arguments("windowadd", "patchtogglestate"));
  EXPECT_EQ(std::vector<std::string>{"window_002"}, m_recorder.Arguments("setwindoworder", "windowid"));
  EXPECT_EQ(std::vector<std::string>{"adf"}, m_recorder.Arguments("setconfig", "papersource"));
  // A disabled setting is left out, except the deskew.
  EXPECT_EQ(std::vector<std::string>{"300"}, m_recorder.Arguments("windowadd", "imageresolutionx"));
  EXPECT_EQ(std::vector<std::string>{"true"}, m_recorder.Arguments("windowadd", "imagedeskew"));
  EXPECT_TRUE(m_recorder.Arguments("windowadd", "brightness").empty());
  for (const Sent& sent : m_recorder.sent) EXPECT_EQ(0, XmlLint(sent.szText)) << sent.szText;
  // Texts holding "]]>" travel split across CDATA sections.
  EXPECT_NE(std::string::npos, m_recorder.sent[0].szText.find("<![CDATA[a]]]]><![CDATA[>b<c&d]]>"));
  // Index 2 is the stampconfig task here; in tests without a stamp it is the device's
  // createcamera.
  EXPECT_NE(std::string::npos, m_recorder.sent[2].szText.find("stamptextmessage1"));
}

TEST_F(DeviceConfiguration, FeederAndFlatbedGetTheMachineSettingsTwice) {
  // The machine settings go out twice here, with the flatbed directory configured and both sources
  // listed. DeviceAnswersEndTheSeries configures the same directory but lists the feeder alone,
  // and there they go out once.
  Db()->ConfigAdd("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
  Enum(DB_ID_PAPERSOURCE, DB_BIN_MACHINE, 2, {2, 3});
  Db()->ConfigAdd("duplex", DB_CONFIG_TARGET_SCANNER);
  Enable(0, DB_BIN_BITONAL_REAR);
  Enable(0, DB_BIN_COLOR_FRONT);
  Enable(3, DB_BIN_BITONAL_REAR);
  ASSERT_EQ(DB_STS_SUCCESS, Make());
  std::vector<int> units;
  // Device and zibro each receive unit 1 and then unit 2, hence the pairs 1, 1, 2, 2.
  for (const Sent& sent : m_recorder.sent)
    if (sent.szCommand == "setconfig") units.push_back(sent.iUnit);
  EXPECT_EQ((std::vector<int>{1, 1, 2, 2}), units);
  EXPECT_EQ(DB_FIRMWARE_NONE, Db()->GetEdbidFirmwareForceDownload());
  // Cameras are created per side, not per window: front bitonal and front colour share the one
  // front camera.
  EXPECT_EQ((std::vector<std::string>{"front", "rear"}), m_recorder.Arguments("createcamera", "cameraid"));
  EXPECT_EQ((std::vector<std::string>{"window_002", "window_003", "window_004", "window_033"}),
            m_recorder.Arguments("windowadd", "windowid"));
  // The order differs from that of the windowadd tasks: the front colour window, 004, comes before
  // the front bitonal 002.
  EXPECT_EQ((std::vector<std::string>{"window_004", "window_002", "window_003", "window_033"}),
            m_recorder.Arguments("setwindoworder", "windowid"));
  // Scanning from the flatbed: no rear camera or window.
  m_recorder.sent.clear();
  Datum(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE)->CopyCurrentLong(3);
  Datum(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE)->SetDefaultLong(3);
  ASSERT_EQ(DB_STS_SUCCESS, Make());
  // The flatbed has one camera of its own, and the rear windows 003 and 033 drop out although
  // their settings are still enabled.
  EXPECT_EQ(std::vector<std::string>{"flatbed"}, m_recorder.Arguments("createcamera", "cameraid"));
  EXPECT_EQ((std::vector<std::string>{"window_002", "window_004"}), m_recorder.Arguments("windowadd", "windowid"));
  EXPECT_EQ((std::vector<std::string>{"window_004", "window_002"}), m_recorder.Arguments("setwindoworder", "windowid"));
}

TEST_F(DeviceConfiguration, DeviceAnswersEndTheSeries) {
  // The failing device task is the last one sent. The tasks go out in device and zibro pairs, so a
  // failure in the first, second, third or fourth pair leaves 1, 3, 5 or 7 sent. Answer 7 gets a
  // status of its own only on setconfig; on createcamera and setwindoworder it is a plain failure.
  struct Row {
    const char* szCommand;
    int iAnswer;
    EDBSTS edbsts;
    size_t u64Sent;
  } rows[] = {
      {"setconfig", 7, (EDBSTS)15, 1},
      {"setconfig", 3, DB_STS_FAIL, 1},
      {"createcamera", 7, DB_STS_FAIL, 3},
      {"windowadd", 1, DB_STS_FAIL, 5},
      {"setwindoworder", 7, DB_STS_FAIL, 7},
  };
  Db()->ConfigAdd("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.szCommand) + " " + std::to_string(row.iAnswer));
    m_recorder.sent.clear();
    // Assigning the whole map also drops the previous row's answer.
    m_recorder.deviceAnswers = {{row.szCommand, row.iAnswer}};
    EXPECT_EQ(row.edbsts, Make());
    EXPECT_EQ(row.u64Sent, m_recorder.sent.size());
    // The forced unit must be reset on the failure paths too, or it would outlive the series.
    EXPECT_EQ(DB_FIRMWARE_NONE, Db()->GetEdbidFirmwareForceDownload());
  }
  EXPECT_TRUE(Logged("setconfig for Device DLL failed...offline"));
  EXPECT_TRUE(Logged("setconfig for Device DLL failed...3"));
  EXPECT_TRUE(Logged("createcamera for Device DLL failed..."));
  // The machine settings alone.
  m_recorder.sent.clear();
  m_recorder.deviceAnswers.clear();
  Db()->SetDbState(DB_STATE_MACHINEONLY);
  EXPECT_EQ(DB_STS_SUCCESS, Make());
  // Cleared before the next Make, which has to get past the machine settings to reach the windows.
  Db()->ClearDbState(DB_STATE_MACHINEONLY);
  EXPECT_EQ((std::vector<std::string>{"device setconfig", "zibro setconfig"}), m_recorder.Series());
  // No camera in use: no window to add.
  m_recorder.sent.clear();
  // The only enabled camera is switched off, so the series fails instead of ending without a
  // window.
  Datum(0, DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT)->CopyCurrentLong(1);
  EXPECT_EQ(DB_STS_FAIL, Make());
  EXPECT_TRUE(Logged("windowadd failed, none were enabled..."));
}

// Texts that XML does not take reach the settings past the value road (a
// device's report stored as it came) or the model configuration.  The task
// builder writes each such character as U+FFFD, so every document stays one
// that a reader takes and the series goes on.
TEST_F(DeviceConfiguration, TextsXmlDoesNotTakeGoOutReplacedAndTheSeriesGoesOn) {
  // The literal is in two pieces because "b" is a hex digit and would otherwise be read as part of
  // the \x01 escape. The "wh\x02ite" below needs no split, as "i" is not one.
  Datum(0, DB_ID_PRINTERWRITESEQUENCEMESSAGE1, DB_BIN_MACHINE)->CopyCurrentString("a\x01" "b");
  // The clean word is removed first, so the task carries one illumination and the replaced text
  // can be compared exactly.
  Db()->ConfigEnumDelete("illumination", "white", DB_CONFIG_TARGET_ADF);
  Db()->ConfigEnumAdd("illumination", "wh\x02ite", DB_CONFIG_TARGET_ADF);
  EXPECT_EQ(DB_STS_SUCCESS, Make());
  EXPECT_FALSE(Logged("is not well-formed XML..."));
  const std::vector<std::string> series = m_recorder.Series();
  // The last task of the series arrived, so neither replaced text stopped it on the way.
  EXPECT_NE(series.end(), std::find(series.begin(), series.end(), "zibro setwindoworder"));
  EXPECT_NE(std::string::npos, m_recorder.sent[0].szText.find("a\xEF\xBF\xBD" "b")) << m_recorder.sent[0].szText;
  EXPECT_EQ(std::vector<std::string>{"wh\xEF\xBF\xBDite"}, m_recorder.Arguments("createcamera", "illumination"));
  for (const Sent& sent : m_recorder.sent) EXPECT_EQ(0, XmlLint(sent.szText)) << sent.szText;
}

// The documents are sent without the database's lock: while the device
// library holds a document, another thread (its answer coming back) can
// read and store settings.
TEST_F(DeviceConfiguration, SendsLeaveTheDatabaseToOtherThreads) {
  // Stands in for the device library: each send starts a second thread that reads a setting and
  // resets the notifications. Both calls must finish while the send is still open, which they
  // could not do if the sender held the database's lock.
  struct Probe {
    CDatabase* pdatabase;
    int iAnswered = 0;
    int iSends = 0;
    static EOSSTS Send(void* a_pv) {
      Probe* probe = static_cast<Probe*>(a_pv);
      probe->iSends++;
      std::atomic<bool> answered{false};
      std::thread other([&] {
        probe->pdatabase->GetCurrentLongFromId(DB_ID_XRESOLUTION);
        probe->pdatabase->NotifyResetAll();
        answered = true;
      });
      for (int i = 0; i < 30000 && !answered; i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Counted before the join, so only an answer that came during the wait counts.
      if (answered) probe->iAnswered++;
      // The thread uses answered by reference, so it must end before this frame does; destroying a
      // thread that is still joinable would also terminate the program.
      other.join();
      return OS_STS_SUCCESS;
    }
  } probe{Db()};
  // With no zibro procedure only the device's tasks remain: setconfig, createcamera, windowadd and
  // setwindoworder, four sends.
  ASSERT_EQ(DB_STS_SUCCESS, Db()->MakeXmlAll(nullptr, Probe::Send, &probe));
  EXPECT_EQ(4, probe.iSends);
  EXPECT_EQ(probe.iSends, probe.iAnswered);
}

TEST_F(DeviceConfiguration, BarcodeSubCommandOfTheCamera) {
  Record(DB_ID_BARCODEENABLE, "barcodeenable", kSwitch);
  Enum(DB_ID_BARCODEENABLE, DB_BIN_BITONAL_FRONT, 2, {1, 2}, DB_ACCESS_READWRITE, 0);
  Record(DB_ID_BARCODETYPE, "barcodetype", {{1, "code39"}, {2, "qr"}});
  Enum(DB_ID_BARCODETYPE, DB_BIN_BITONAL_FRONT, 1, {1, 2}, DB_ACCESS_READWRITE, 0);
  Record(DB_ID_BARCODESEARCHAREA, "barcodesearcharea", {{1, "entiredocument"}, {2, "partialdocument"}});
  Enum(DB_ID_BARCODESEARCHAREA, DB_BIN_BITONAL_FRONT, 1, {1, 2}, DB_ACCESS_READWRITE, 0);
  Range(DB_ID_BARCODECOUNT, DB_BIN_BITONAL_FRONT, 3, 1, 10, DB_ACCESS_READWRITE, 0);
  Range(DB_ID_BARCODESEARCHREGIONWIDTH, DB_BIN_BITONAL_FRONT, 1200, 0, 9600, DB_ACCESS_READWRITE, 0);
  ASSERT_EQ(DB_STS_SUCCESS, Make());
  // The types are sent as the whole current list, not just the current value: code39 is current,
  // yet qr goes out too.
  EXPECT_EQ((std::vector<std::string>{"code39", "qr"}), m_recorder.Arguments("createcamera", "barcodetype"));
  EXPECT_EQ(std::vector<std::string>{"3"}, m_recorder.Arguments("createcamera", "barcodecount"));
  // While the search area is the entire document the region is left out, even though a width of
  // 1200 is set.
  EXPECT_EQ(std::string::npos, m_recorder.sent[2].szText.find("<region>"));
  Datum(0, DB_ID_BARCODESEARCHAREA, DB_BIN_BITONAL_FRONT)->CopyCurrentLong(2);
  // Without this, sent[2] would still be the createcamera task of the first series.
  m_recorder.sent.clear();
  ASSERT_EQ(DB_STS_SUCCESS, Make());
  EXPECT_NE(std::string::npos,
            m_recorder.sent[2].szText.find("\t\t\t<region>\n\t\t\t\t<imagewidth>1200</imagewidth>\n\t\t\t</region>\n"))
      << m_recorder.sent[2].szText;
  EXPECT_EQ(0, XmlLint(m_recorder.sent[2].szText));
}

// A starting address a host task set before its fields is checked again
// before anything goes to the device.
TEST_F(DeviceConfiguration, StartingAddressIsCheckedAgainstTheFinalFields) {
  // The indexing format is configured before MakeDbIa is called, which has to succeed for the
  // address check to be tested.
  Db()->ConfigEnumAdd("indexingformat", "none", DB_CONFIG_TARGET_SCANNER);
  ASSERT_TRUE(Db()->MakeDbIa());
  Enum(DB_ID_INDEXINGFORMAT, DB_BIN_MACHINE, 5, {1, 5});
  String(DB_ID_IMAGEADDRESS_A, DB_BIN_MACHINE, "FFF", 9);
  String(DB_ID_IMAGEADDRESS_B, DB_BIN_MACHINE, "", 9);
  // The address has a part for level A and one for level B, but field B is still empty, so it is
  // refused. Once B holds "1111" the same address is accepted.
  String(DB_ID_IMAGEADDRESS, DB_BIN_MACHINE, "A.1", 30);
  EXPECT_EQ(DB_STS_FAIL, Make());
  // The check comes before the first send, so a refused address leaves the device with no part of
  // a new configuration.
  EXPECT_TRUE(m_recorder.sent.empty());
  EXPECT_TRUE(Logged("Starting image address refused...<A.1>"));
  Datum(0, DB_ID_IMAGEADDRESS_B, DB_BIN_MACHINE)->CopyCurrentString("1111");
  EXPECT_EQ(DB_STS_SUCCESS, Make());
}

TEST_F(DeviceConfiguration, WindowQuestionsOfTheGuiBridge) {
  char format[16];
  EXPECT_TRUE(Db()->GetNeedSendWindowAdd(DB_BIN_BITONAL_FRONT, 0, 0, format, sizeof format));
  EXPECT_STREQ("bw", format);
  // The format is filled in even when the answer is no, so callers can't take a written format as
  // a yes.
  EXPECT_FALSE(Db()->GetNeedSendWindowAdd(DB_BIN_COLOR_FRONT, 0, 0, format, sizeof format));
  EXPECT_STREQ("gray_8", format);
  // Bin 7 lies past the last camera bin, rear colour, which is 5; it still gets a format, rgb_24.
  EXPECT_FALSE(Db()->GetNeedSendWindowAdd((EDBBIN)7, 0, 0, format, sizeof format));
  EXPECT_STREQ("rgb_24", format);
  Record(DB_ID_TOGGLEPATCH, "patchtogglemode", {{1, "none"}, {2, "on"}, {5, "detectonly"}});
  Enum(DB_ID_TOGGLEPATCH, DB_BIN_MACHINE, 2, {1, 2, 5});
  // With patch toggling on, the front colour window is needed although its camera is switched off.
  EXPECT_TRUE(Db()->GetNeedSendWindowAdd(DB_BIN_COLOR_FRONT, 0, 0, format, sizeof format));
  char state[16];
  Db()->GetPatchToggleState(DB_BIN_BITONAL_FRONT, state, sizeof state);
  EXPECT_STREQ("on", state);
  Enable(0, DB_BIN_COLOR_FRONT);
  // With both front cameras enabled the state changes from "on" to "alwayson". The rear, whose
  // cameras are off, stays "off" despite the toggle mode.
  Db()->GetPatchToggleState(DB_BIN_BITONAL_FRONT, state, sizeof state);
  EXPECT_STREQ("alwayson", state);
  Db()->GetPatchToggleState(DB_BIN_BITONAL_REAR, state, sizeof state);
  EXPECT_STREQ("off", state);
  EXPECT_FALSE(Db()->KeepStampingPreviewImageRear());
}

}  // namespace
