// The GUI process and its channels with the scanpanel stand-in: the
// command line and environment it gets, the framing in both directions on
// each channel kind, the dispatcher's answers, the message manager's tasks,
// the user's answers to boxes, the stop and the death of the GUI.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "db/db_cdbdatum.h"
#include "os/os_coslocale.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "tests/drv/test_drv_gui_support.h"

namespace {

using guitest::ChildNamed;
using guitest::GuiTest;
using guitest::WaitUntil;

const char kUiExit[] = "\t<uiexit>\n\t</uiexit>\n</task>";

std::string ProcFile(int a_iPid, const char* a_szName) {
  std::ifstream in("/proc/" + std::to_string(a_iPid) + "/" + a_szName, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of a variable in a NUL-separated environment block.
std::string EnvironValue(const std::string& a_environ, const std::string& a_name) {
  size_t at = 0;
  while (at < a_environ.size()) {
    const size_t end = a_environ.find('\0', at);
    const std::string entry = a_environ.substr(at, end - at);
    if (entry.compare(0, a_name.size() + 1, a_name + "=") == 0) return entry.substr(a_name.size() + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "\x01missing";
}

// A Python reader of the transcript: every message's bytes field is its
// length and the driver's ids run 1, 2, 3...
const char kTranscriptCheck[] = R"(
import re, sys
data = open(sys.argv[1], 'rb').read()
at, ids = 0, []
while at < len(data):
    eol = data.index(b'\n', at)
    kind, length = data[at:eol].rsplit(b' ', 1)
    text = data[eol + 1:eol + 1 + int(length)]
    at = eol + 1 + int(length) + 1
    while kind in (b'RECV', b'SENT') and text:
        declared = int(re.search(rb"bytes='(\d{20})'", text).group(1))
        message, text = text[:declared], text[declared:]
        assert message.endswith(b'</task>'), (declared, message)
        if kind == b'RECV':
            assert not text, text
            ids.append(int(re.search(rb" id='(\d{20})'", message).group(1)))
assert ids == list(range(1, len(ids) + 1)), ids
print(len(ids))
)";

class GuiChannelTest : public GuiTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    UseChannels(GetParam());
    UsePanel();
  }
};

TEST_P(GuiChannelTest, ThePanelGetsItsChannelsAndEveryMessageIsFramed) {
  m_database->ConfigSetString("uinewlayout", "1", DB_CONFIG_TARGET_SCANNER);
  Script({"send \t<uiready/>", "join \t<uivisible/>|\t<nosuchcommand/><uivisible/>", "split \t<uivisible/>",
          "wait reply='00000000000000000004'"});
  StartPanel();
  const int pid = ChildNamed("scanpanel");
  ASSERT_NE(0, pid);
  const std::string cmdline = ProcFile(pid, "cmdline");
  EXPECT_EQ(std::string(DRV_SCANPANEL_PATH) + '\0' + "-newlayout" + '\0', cmdline);
  const std::string environ = ProcFile(pid, "environ");
  const std::string uisockets = EnvironValue(environ, "VSQ_UISOCKETS");
  EXPECT_EQ(0u, uisockets.find("<uisockets>\n\t<drv2gui>\n\t\t<address><![CDATA[")) << uisockets;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, uisockets)) << uisockets;
  EXPECT_EQ(uisockets, EnvironValue(environ, "VSQ_UISOCKETSUNICODE"));
  EXPECT_EQ(DRV_LIBRARY_PATH, EnvironValue(environ, "VSQ_UIRESOURCEFILE"));
  EXPECT_EQ("\x01missing", EnvironValue(environ, "UI_TIMEOUT"));

  // Answers in order: uiready, uivisible, badcmd and uivisible of the
  // joined tasks, the split one.
  ASSERT_TRUE(PanelGot("reply='00000000000000000004'")) << LogText();
  std::vector<std::string> replies;
  for (const std::string& text : Received())
    if (text.find("<reportstatus>") != std::string::npos)
      replies.push_back(text.substr(text.find("reply='") + 7, 20) + " " + drvtest::Status(text));
  const std::vector<std::string> expected = {"00000000000000000001 success", "00000000000000000002 success",
                                             "00000000000000000003 badcmd", "00000000000000000003 success",
                                             "00000000000000000004 success"};
  EXPECT_EQ(expected, replies);

  EXPECT_EQ(OS_STS_SUCCESS, Act(DRV_GUIACTION_STOP));
  ASSERT_TRUE(PanelGot(kUiExit));
  std::string exit;
  for (const std::string& text : Received())
    if (text.find(kUiExit) != std::string::npos) exit = text;
  char head[128];
  snprintf(head, sizeof head, "' reply='00000000000000000000' bytes='%020zu'>\n", exit.size());
  EXPECT_EQ(std::string(head) + kUiExit, exit.substr(30)) << exit;
  EXPECT_TRUE(isdigit((unsigned char)exit[10]) && isdigit((unsigned char)exit[29])) << exit;
  EXPECT_TRUE(WaitUntil([] { return ChildNamed("scanpanel") == 0; }));
  EXPECT_EQ(OS_STS_FAIL, Act(DRV_GUIACTION_ISGUIRUNNING));
  for (const std::string& text : Received()) EXPECT_TRUE(drvtest::WellFormed(m_dir, text)) << text;
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"python3", "-c", kTranscriptCheck, m_transcript}, &out)) << out;
  EXPECT_TRUE(Logged("drv2g>>> exiting from twain commands gui thread..."));
  EXPECT_TRUE(Logged("g2drv>>> exiting from gui commands twain thread..."));
}

// The panel answers three boxes in turn.
TEST_P(GuiChannelTest, YesNoAndCancelAnswerABox) {
  Script({"send \t<uiready/>", "answer yes", "answer no", "answer cancel"});
  StartPanel();
  for (EDBINFOBUTTON expected : {DB_INFOBUTTON_OK, DB_INFOBUTTON_NO, DB_INFOBUTTON_CANCEL}) {
    EDBINFOBUTTON answer = DB_INFOBUTTON_NONE;
    EXPECT_EQ(OS_STS_SUCCESS, Message(DEV_DLG_MESSAGE, DEV_MSG_INFORMATION, "Go on? <&]]>", DEV_BUTTONS_YESNOCANCEL,
                                      &answer));
    EXPECT_EQ(expected, answer);
  }
  const std::vector<std::string> texts = Received();
  ASSERT_FALSE(texts.empty());
  size_t boxes = 0;
  for (const std::string& text : texts) {
    if (text.find("<dialogshow>") == std::string::npos) continue;
    ++boxes;
    EXPECT_NE(std::string::npos, text.find("\t<reportlabels>\n\t\t<label>mainform</label>")) << text;
    EXPECT_NE(std::string::npos, text.find("<messagetype>info</messagetype>\n\t\t<text><![CDATA[Go on? <&]]]]><![CDATA[>]]></text>"))
        << text;
    EXPECT_NE(std::string::npos, text.find("<buttons>yesnocancel</buttons>")) << text;
    EXPECT_TRUE(drvtest::WellFormed(m_dir, text)) << text;
  }
  EXPECT_EQ(3u, boxes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GuiChannelTest, ::testing::Values(1, 5, 8));

// ---------------------------------------------------------------------------
// On the preferred channels: the dispatcher, the message manager and the
// GUI's end.

class GuiPanelTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    UsePanel();
  }
  // A task whose bytes field is right but whose envelope is as given.
  static std::string RawTask(const std::string& a_attributes, const std::string& a_body) {
    std::string text = "<task bytes='00000000000000000000' " + a_attributes + ">" + a_body + "</task>";
    char bytes[32];
    snprintf(bytes, sizeof bytes, "%020zu", text.size());
    text.replace(13, 20, bytes);
    return text;
  }
};

TEST_F(GuiPanelTest, ABadTaskIsAnsweredFailAndTheDispatcherGoesOn) {
  Script({"send \t<uiready/>", "raw " + RawTask("id='abc' reply='0'", "<uivisible/>"),
          "raw " + RawTask("reply='0'", "<uivisible/>"), "send \t<requestscancancel/>", "send \t<calibrateend/>",
          "send \t<getvalues/>", "wait reply='00000000000000000004'"});
  StartPanel();
  ASSERT_TRUE(PanelGot("reply='00000000000000000004'")) << LogText();
  std::vector<std::string> statuses;
  for (const std::string& text : Received())
    if (text.find("<reportstatus>") != std::string::npos)
      statuses.push_back(text.substr(text.find("reply='") + 7, 20) + " " + drvtest::Status(text));
  // A word as the id answers task 0; a missing id answers fail; the scan
  // cancel runs on the reader, so its answer may come first; a calibration
  // end without a session fails; a values query of nothing is a success.
  std::vector<std::string> expected = {
      "00000000000000000000 fail",    "00000000000000000000 success", "00000000000000000001 success",
      "00000000000000000002 success", "00000000000000000003 fail",    "00000000000000000004 success"};
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(expected, statuses);
  EXPECT_TRUE(PanelGot("<imagesize>0</imagesize>"));
}

TEST_F(GuiPanelTest, ABrokenLengthEndsTheReaderAsABrokenChannel) {
  Script({"send \t<uiready/>", "raw <task bytes='00000000000000000000' id='2' reply='0'><uivisible/></task>",
          "sleep 60000"});
  StartPanel();
  EXPECT_TRUE(WaitUntil([&] { return Logged("g2drv>>> broken message from the GUI..."); })) << LogText();
  EXPECT_TRUE(WaitUntil([&] { return Logged("g2drv>>> exiting from gui commands twain thread..."); }));
  // A wait for the user's answer gives up instead of sleeping for ever.
  EDBINFOBUTTON answer = DB_INFOBUTTON_OK;
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  Message(DEV_DLG_MESSAGE, DEV_MSG_INFORMATION, "Still there?", DEV_BUTTONS_YESNO, &answer);
  EXPECT_EQ(DB_INFOBUTTON_CANCEL, answer);
}

TEST_F(GuiPanelTest, AKilledPanelWithItsWindowShownCancelsTheHostsUi) {
  Script({"send \t<uiready/>", "send \t<uivisible/>", "sleep 60000"});
  StartPanel();
  ASSERT_TRUE(PanelGot("reply='00000000000000000002'"));
  g_poslog->SetDsState(5);
  const int pid = ChildNamed("scanpanel");
  ASSERT_NE(0, pid);
  kill(pid, SIGKILL);
  EXPECT_TRUE(WaitUntil([&] {
    const std::string events = HostEvents();
    return events.find("uibutton") != std::string::npos && events.find("cancel") != std::string::npos;
  })) << LogText();
}

// The tasks of the message manager, as the panel receives them.
TEST_F(GuiPanelTest, TheMessageManagerSendsItsExactTasks) {
  Script({"send \t<uiready/>", "wait <uimode>setup</uimode>"});
  StartPanel();
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  const char* multifeed = m_database->LabelGet("messagemultifeed", "???", -1);
  const char* warmup = m_database->LabelGet("messagewarmuplamps", "lamps warmup{0}", -1);
  EXPECT_EQ(OS_STS_SUCCESS, Message(DEV_DLG_SCANNING, DEV_MSG_MULTIFEED, nullptr, DEV_BUTTONS_OK));
  EXPECT_EQ(OS_STS_SUCCESS, Message(DEV_DLG_POWERUP, DEV_MSG_LAMPSWARMINGUP, nullptr, DEV_BUTTONS_NONE, nullptr, 7));
  EXPECT_EQ(OS_STS_SUCCESS, Message(DEV_DLG_SCANNING, DEV_MSG_LAMPSWARMINGUP, nullptr, DEV_BUTTONS_NONE, nullptr, 9));
  EXPECT_EQ(OS_STS_SUCCESS, ActValue(DRV_GUIACTION_MESSAGEMANAGERUICREATE, DEV_MSG_GUISETUP));
  ASSERT_TRUE(PanelGot("<uimode>setup</uimode>"));
  std::string all;
  for (const std::string& text : Received()) {
    EXPECT_TRUE(drvtest::WellFormed(m_dir, text)) << text;
    all += text.substr(text.find('>') + 1) + "\n";
  }
  const std::string labels = "\t<reportlabels>\n\t\t<label>mainform</label>\n\t\t<text><![CDATA[]]></text>\n\t</reportlabels>\n";
  const std::string expected[] = {
      "\n" + labels + "\t<dialogshow>\n\t\t<dialogtype>scanning</dialogtype>\n\t\t<messagetype>none</messagetype>\n\t\t<text></text>\n\t\t<messagetimeout></messagetimeout>\n\t\t<buttons></buttons>\n\t</dialogshow>\n</task>",
      "\n\t<dialogupdate>\n\t\t<dialogtype>scanning</dialogtype>\n\t\t<messagetype>multifeed</messagetype>\n\t\t<text><![CDATA[" +
          std::string(multifeed) + "]]></text>\n\t\t<messagetimeout></messagetimeout>\n\t\t<buttons>ok</buttons>\n\t</dialogupdate>\n</task>",
      "\n\t<dialogupdate>\n\t\t<dialogtype>powerup</dialogtype>\n\t\t<messagetype>warmup</messagetype>\n\t\t<text><![CDATA[" +
          std::string(warmup) + "]]></text>\n\t\t<messagetimeout>7</messagetimeout>\n\t\t<buttons></buttons>\n\t</dialogupdate>\n</task>",
      "\n\t<dialogupdate>\n\t\t<dialogtype>scanning</dialogtype>\n\t\t<messagetype>warmup</messagetype>\n\t\t<text><![CDATA[" +
          std::string(warmup) + "]]></text>\n\t\t<messagetimeout>9</messagetimeout>\n\t\t<buttons>cancel</buttons>\n\t</dialogupdate>\n</task>",
      "\n\t<uicreate>\n\t\t<uimode>setup</uimode>\n\t\t<modal>false</modal>\n\t</uicreate>\n</task>",
  };
  for (const std::string& task : expected) EXPECT_NE(std::string::npos, all.find(task)) << task << "\nin\n" << all;
}

TEST_F(GuiPanelTest, ASecondOkBoxWhileOneWaitsAnswers21) {
  Script({"send \t<uiready/>", "wait <dialogshow>", "wait <uimode>setup</uimode>", "clear ok"});
  StartPanel();
  EOSSTS first = DRV_GUI_STS_BUSY;
  std::thread box([&] {
    CDrvGuiMessageManagerAndWaitForOk record;
    record.edrvguiaction = DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK;
    record.edevdlg = DEV_DLG_MESSAGE;
    record.edevmsg = DEV_MSG_ERRORBOX;
    record.szText = "first";
    first = m_gui->Action(DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK, &record);
  });
  ASSERT_TRUE(PanelGot("<dialogshow>"));
  CDrvGuiMessageManagerAndWaitForOk second;
  second.edrvguiaction = DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK;
  second.edevdlg = DEV_DLG_MESSAGE;
  second.edevmsg = DEV_MSG_ERRORBOX;
  second.szText = "second";
  EXPECT_EQ(DRV_GUI_STS_BUSY, m_gui->Action(DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK, &second));
  ActValue(DRV_GUIACTION_MESSAGEMANAGERUICREATE, DEV_MSG_GUISETUP);
  box.join();
  EXPECT_EQ(OS_STS_SUCCESS, first);
  // The box is closed: the next one is shown.
  second.szText = "third";
  EOSSTS third = DRV_GUI_STS_BUSY;
  std::thread next([&] { third = m_gui->Action(DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK, &second); });
  EXPECT_TRUE(PanelGot("third"));
  // The stop ends the wait for an answer that will not come.
  Act(DRV_GUIACTION_STOP);
  next.join();
  EXPECT_EQ(OS_STS_SUCCESS, third);
}

// A dialog's answer, first in its task, runs on the reader: the waiting
// box gets the button and the dialog's shown mark is cleared, so that the
// next message to the dialog opens it again.
TEST_F(GuiPanelTest, ADialogAnswerAnswersTheBoxAndClosesTheDialog) {
  Script({"send \t<uiready/>", "answer cancel", "sleep 60000"});
  StartPanel();
  EDBINFOBUTTON answer = DB_INFOBUTTON_NONE;
  EXPECT_EQ(OS_STS_SUCCESS, Message(DEV_DLG_CALIBRATE, DEV_MSG_CALIBRATING, nullptr, DEV_BUTTONS_OKCANCEL, &answer));
  EXPECT_EQ(DB_INFOBUTTON_CANCEL, answer);
  EXPECT_EQ(OS_STS_SUCCESS, Message(DEV_DLG_CALIBRATE, DEV_MSG_CALIBRATING, nullptr, DEV_BUTTONS_NONE));
  ASSERT_TRUE(WaitUntil([&] {
    size_t opened = 0;
    for (const std::string& text : Received())
      opened += text.find("<dialogshow>\n\t\t<dialogtype>calibrate</dialogtype>") != std::string::npos;
    return opened == 2;
  })) << LogText();
  std::vector<std::string> statuses;
  for (const std::string& text : Received())
    if (text.find("reply='00000000000000000002'") != std::string::npos) statuses.push_back(drvtest::Status(text));
  EXPECT_EQ((std::vector<std::string>{"success"}), statuses);
  EXPECT_FALSE(Logged("Unexpected dialog...")) << LogText();
}

// A dialog answer that is not the first command of its task escapes the
// reader: the dispatcher runs it on its own element, and the box that waits
// gets the answer.  The first command of the same task is still answered.
TEST_F(GuiPanelTest, ADialogAnswerAfterAnotherCommandReachesTheWaitingBox) {
  Script({"send \t<uiready/>", "wait <dialogshow>",
          "send \t<nosuchcommand/><dialogcleared><button>no</button><dialogtype>calibrate</dialogtype></dialogcleared>",
          "sleep 60000"});
  StartPanel();
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  EDBINFOBUTTON answer = DB_INFOBUTTON_NONE;
  std::atomic<bool> answered{false};
  std::thread box([&] {
    Message(DEV_DLG_MESSAGE, DEV_MSG_INFORMATION, "Go on?", DEV_BUTTONS_YESNO, &answer);
    answered = true;
  });
  const bool got = WaitUntil([&] { return answered.load(); });
  // A box that missed its answer is let go by the stop.
  if (!got) Act(DRV_GUIACTION_STOP);
  box.join();
  ASSERT_TRUE(got) << "the box never got its answer" << LogText();
  EXPECT_EQ(DB_INFOBUTTON_NO, answer);
  // The answer's reply was queued before the box woke: wait for it.
  std::vector<std::string> statuses;
  EXPECT_TRUE(WaitUntil([&] {
    statuses.clear();
    for (const std::string& text : Received())
      if (text.find("reply='00000000000000000002'") != std::string::npos) statuses.push_back(drvtest::Status(text));
    return statuses.size() >= 2;
  }));
  EXPECT_EQ((std::vector<std::string>{"badcmd", "success"}), statuses);
  EXPECT_FALSE(Logged("Unexpected dialog...")) << LogText();
  EXPECT_FALSE(Logged("Unrecognized button...")) << LogText();
}

TEST_F(GuiPanelTest, UiTimeoutReachesThePanelOnlyWhenSet) {
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_UITIMEOUT, "30");
  Script({"send \t<uiready/>"});
  StartPanel();
  const int pid = ChildNamed("scanpanel");
  ASSERT_NE(0, pid);
  EXPECT_EQ("30", EnvironValue(ProcFile(pid, "environ"), "UI_TIMEOUT"));
  EXPECT_EQ(std::string(DRV_SCANPANEL_PATH) + '\0', ProcFile(pid, "cmdline"));
}

}  // namespace

namespace {

// A task longer than the writer's first buffer reaches the GUI whole, the
// buffer grown for it; one longer than any frame the GUI takes is refused
// whole, never cut, and the next task still goes.
TEST_F(GuiPanelTest, ATaskLongerThanTheWritersBufferGoesWhole) {
  Script({"send \t<uiready/>"});
  CDrvGuiImpl gui(m_database.get(), m_dev.get(), nullptr, DRV_SCANPANEL_PATH);
  ASSERT_TRUE(gui.IsConstructed());
  ASSERT_EQ(OS_STS_SUCCESS, gui.Action(DRV_GUIACTION_START, nullptr));
  ASSERT_TRUE(gui.IsGuiRunning()) << LogText();
  const std::string head = "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>";
  const std::string longTask = head + "<long>" + std::string(2 * DRV_TASKMGR_BUFFER, 'x') + "</long></task>";
  EXPECT_EQ(OS_STS_SUCCESS, gui.SendToGui(longTask.c_str(), __FILE__, __LINE__));
  ASSERT_TRUE(PanelGot("</long>"));
  for (const std::string& text : Received()) {
    if (text.find("<long>") != std::string::npos) {
      EXPECT_EQ(longTask.size(), text.size());
    }
  }
  const std::string tooLong = head + std::string(DRV_GUIFRAME_MAX, 'x') + "</task>";
  EXPECT_EQ(OS_STS_FAIL, gui.SendToGui(tooLong.c_str(), __FILE__, __LINE__));
  EXPECT_TRUE(Logged("Task too long for the GUI"));
  const std::string shortTask = head + "\n\t<x/>\n</task>";
  EXPECT_EQ(OS_STS_SUCCESS, gui.SendToGui(shortTask.c_str(), __FILE__, __LINE__));
  EXPECT_TRUE(PanelGot("<x/>"));
  gui.Action(DRV_GUIACTION_STOP, nullptr);
}

}  // namespace

// The success of a magnification test: the front and rear results take the
// label's places; without a rear result the front-only label is used.
TEST_F(GuiPanelTest, AMagnificationSuccessCarriesTheFrontAndRearResults) {
  LoadModel();
  if (!m_database->IsIdSupported(DB_ID_CALIBRATIONTYPE)) GTEST_SKIP() << "the model has no calibration type";
  // The labels in the current language, which a locale gives.
  COsLocale locale;
  ASSERT_EQ(OS_STS_SUCCESS, m_database->UpdateLabels());
  // The magnification test, whatever the model lists.
  ASSERT_EQ(OS_STS_SUCCESS, m_database->Find(DB_ID_CALIBRATIONTYPE)->SetCurrentLong(5));
  ASSERT_EQ(5, m_database->GetCurrentLongFromId(DB_ID_CALIBRATIONTYPE));
  Script({"send \t<uiready/>", "wait <uimode>about</uimode>"});
  StartPanel();
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  struct Case {
    const char* front;
    const char* rear;
    const char* text;
  } cases[] = {{"0.4%", "0.5%", "The magnification test succeeded: front 0.4%, rear 0.5%."},
               {"0.3%", "", "The magnification test of the front succeeded: 0.3%."}};
  for (const Case& c : cases) {
    m_database->ConfigSetString("magnificationtestresultfront", c.front, DB_CONFIG_TARGET_SCANNER);
    m_database->ConfigSetString("magnificationtestresultrear", c.rear, DB_CONFIG_TARGET_SCANNER);
    EXPECT_EQ(OS_STS_SUCCESS, Message(DEV_DLG_CALIBRATE, DEV_MSG_SUCCESS, nullptr, DEV_BUTTONS_NONE));
  }
  EXPECT_EQ(OS_STS_SUCCESS, ActValue(DRV_GUIACTION_MESSAGEMANAGERUICREATE, DEV_MSG_GUIABOUT));
  ASSERT_TRUE(PanelGot("<uimode>about</uimode>"));
  for (const Case& c : cases) EXPECT_TRUE(PanelGot(std::string("<text><![CDATA[") + c.text + "]]></text>")) << c.text;
}

// An image end that arrives while a preview runs waits for the preview's
// end without holding the reader: a command after it is answered first,
// and the image end's answer follows the preview's.
TEST_F(GuiPanelTest, AnImageEndDuringAPreviewIsAnsweredAfterThePreview) {
  Script({"send \t<uiready/>", "send \t<imageend/>", "send \t<uivisible/>", "sleep 60000"});
  auto impl = std::make_unique<CDrvGuiImpl>(m_database.get(), m_dev.get(), nullptr, DRV_SCANPANEL_PATH);
  DrvGuiState* st = impl->State();
  st->blRequestPreviewPressed = true;
  ASSERT_EQ(OS_STS_SUCCESS, impl->Action(DRV_GUIACTION_START, nullptr));
  ASSERT_TRUE(PanelGot("reply='00000000000000000003'")) << LogText();
  for (const std::string& text : Received())
    EXPECT_EQ(std::string::npos, text.find("reply='00000000000000000002'")) << "the image end waits";
  // The preview runs and ends (without a driver it fails at once).
  st->blRequestPreviewPressed = false;
  impl->DispatcherRequestPreview(nullptr, 9);
  ASSERT_TRUE(PanelGot("reply='00000000000000000002'")) << LogText();
  size_t preview = 0, end = 0;
  const std::vector<std::string> all = Received();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].find("reply='00000000000000000009'") != std::string::npos) preview = i;
    if (all[i].find("reply='00000000000000000002'") != std::string::npos) end = i;
  }
  EXPECT_LT(preview, end);
  EXPECT_EQ("fail", drvtest::Status(all[preview]));
  EXPECT_EQ("success", drvtest::Status(all[end]));
  impl->Action(DRV_GUIACTION_STOP, nullptr);
}
