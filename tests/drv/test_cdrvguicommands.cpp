// The GUI's setting commands on the simulated duplex model, sent by the
// scanpanel stand-in: registration and the reports, setvalue and
// setvaluelist, windows, queries, simulation, the stamp text cache, and
// the sort manager's edits.
#include <algorithm>
#include <string>
#include <vector>

#include "db/db_cdbdatum.h"
#include "db/db_cdblookup.h"
#include "db/db_cdbsorter.h"
#include "db/db_cdbversion.h"
#include "db/db_dbrecords.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cstamp.h"
#include "tests/db/test_sortinquiry.h"
#include "tests/drv/test_drv_gui_support.h"

namespace {

using guitest::GuiTest;
using guitest::WaitUntil;

// Ids on the wire are twenty digits with leading zeros, so Id(7) is "00000000000000000007". The
// answers are found by searching for this exact text between quotes, which means the width here
// must match the width in the envelope.
std::string Id(long a_lId) {
  char text[32];
  snprintf(text, sizeof text, "%020ld", a_lId);
  return text;
}

// Sets up the database in the test itself and lets one Run send a whole script of commands. A test
// prepares settings first, calls Run once, then reads the answers by task number and the database
// afterwards. m_database is read directly, so what the GUI wrote can be compared with what it
// reported.
class GuiCommandTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    LoadModel();
    UsePanel();
    // As a host's UI begin leaves it: no preview on the GUI yet.
    m_database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, 1, false);
  }
  // Runs the tasks, one a line of the script, and waits for the answer to
  // the last one.
  void Run(const std::vector<std::string>& a_tasks) {
    // The uiready message takes id 1, so the first task of a_tasks goes out with id 2. Waiting for
    // the answer to uiready keeps the tasks from being sent before the GUI has accepted the panel.
    std::vector<std::string> script = {"send \t<uiready/>", "wait reply='" + Id(1) + "'"};
    for (const std::string& task : a_tasks) script.push_back("send " + task);
    script.push_back("sleep 60000");
    Script(script);
    StartPanel();
    // Only the last answer is awaited: with six tasks that is the reply to id 7. A failure here
    // leaves Run but not the test that called it, since ASSERT returns from its own function only.
    ASSERT_TRUE(PanelGot("reply='" + Id((long)a_tasks.size() + 1) + "'")) << LogText();
  }
  // The answers to the n-th task (the first task after uiready is 1).
  std::vector<std::string> AnswersTo(long a_lTask) const {
    // The offset of one makes up for uiready: AnswersTo(6) collects the messages that hold
    // reply='00000000000000000007'. All matches are returned in the order received, so a test can
    // also check that a task was answered exactly once.
    std::vector<std::string> answers;
    for (const std::string& text : Received())
      if (text.find("reply='" + Id(a_lTask + 1) + "'") != std::string::npos) answers.push_back(text);
    return answers;
  }
  // Takes the first answer if there are several. A task without an answer gives an empty string,
  // so the expectations on its text fail in the ordinary way instead of reading past an empty
  // vector.
  std::string AnswerTo(long a_lTask) const {
    const std::vector<std::string> answers = AnswersTo(a_lTask);
    return answers.empty() ? "" : answers[0];
  }
  // The three lines of a setting's plain enum entry at its current value.
  std::string EnumEntry(EDBID a_edbid) {
    // Reads the value at the time of the call. Called after Run, it therefore describes the
    // setting as the tasks left it. The setting has to be an enum whose current value is in the
    // dictionary, because both records are used without a check.
    DbLookup2* record = m_database->LookupEdbid(a_edbid);
    const DbLookupEnum* entry = m_database->LookupDbEnum(record, m_database->GetCurrentLongFromId(a_edbid));
    return std::string("\t\t<id>") + record->szLexicon + "</id>\n\t\t<value>" + entry->szLexicon +
           "</value>\n\t\t<text><![CDATA[" + entry->szLabel + "]]></text>\n";
  }
  // The word used on the wire can differ from the name of the id in the code: for
  // DB_ID_XRESOLUTION it is imageresolutionx. Tests build their commands with this lookup so that
  // they do not depend on the spelling.
  std::string Word(EDBID a_edbid) { return m_database->LookupEdbid(a_edbid)->szLexicon; }
};

// Every setting word of the dictionary, registered in one task.
std::string RegisterAll(CDatabase* a_pdatabase) {
  std::string task = "\t<register>";
  // Ids without a record or with an empty word are left out, so the only empty id in the task is
  // the one added on purpose at the end.
  for (int id = 1; id < DB_ID_LAST; ++id) {
    DbLookup2* record = a_pdatabase->LookupEdbid((EDBID)id);
    if (record && record->szLexicon && record->szLexicon[0]) task += std::string("<id>") + record->szLexicon + "</id>";
  }
  // Two entries that name no setting close the list. The unknown word must come back among the
  // undefined ones, and the empty one must only leave a line in the log; neither may fail the
  // registration.
  return task + "<id>nosuchsetting</id><id></id></register>";
}

// The layout of a reply: every line indented by tabs only, each element
// line ends in a line feed, and the last line is </task>.
const char kLayoutCheck[] = R"(
import sys
text = open(sys.argv[1]).read()
lines = text.split('\n')
assert lines[-1] == '</task>', lines[-1]
for line in lines[1:-1]:
    stripped = line.lstrip('\t')
    assert stripped.startswith('<'), repr(line)
    assert not stripped[0:1].isspace(), repr(line)
print('ok')
)";

TEST_F(GuiCommandTest, TheFullReportOfEveryRegisteredWordIsWellFormedAndLaidOut) {
  // The order matters: the second task reports on the words that the first one registered.
  Run({RegisterAll(m_database.get()), "\t<getregistered/>"});
  EXPECT_EQ("success", drvtest::Status(AnswerTo(1)));
  const std::string report = AnswerTo(2);
  ASSERT_EQ("success", drvtest::Status(report)) << report;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, report)) << report;
  // The layout is checked by a small Python script on the saved reply, separately from the check
  // that the XML is well formed, because a parser accepts any indentation.
  testsupport::WriteFileText(m_dir / "check.py", kLayoutCheck);
  testsupport::WriteFileText(m_dir / "report.txt", report);
  std::string out;
  // A failed assert ends Python with a status other than zero, and what the program printed is
  // shown with the failure.
  EXPECT_EQ(0, testsupport::RunProgram({"python3", m_dir / "check.py", m_dir / "report.txt"}, &out)) << out;
  // The worked example of a resolution, an unknown word for every camera.
  EXPECT_NE(std::string::npos, report.find(EnumEntry(DB_ID_XRESOLUTION))) << report;
  // The search is confined to this one element, so the word counts only if it is reported as
  // undefined and not merely mentioned elsewhere in the report.
  const std::string undefined = drvtest::Element(report, "reportundefines");
  EXPECT_NE(std::string::npos, undefined.find("\t\t<id><![CDATA[nosuchsetting]]></id>\n")) << undefined;
  for (const char* element : {"<reportwindows>", "<reportenum>", "<reportrange>", "<reportvalues>", "<reportaccesses>",
                              "<reportprofilesdirectory>", "<reportdebug>"})
    EXPECT_NE(std::string::npos, report.find(element)) << element;
  EXPECT_TRUE(Logged("We have an empty id in the register list..."));
}

TEST_F(GuiCommandTest, QueriesOfValuesAndCameras) {
  // Known and unknown names are mixed over the query commands to show that they treat an unknown
  // one differently: getvalues succeeds with nothing to report, while getallcamerawindowvalues
  // fails.
  Run({"\t<register><id>" + Word(DB_ID_XRESOLUTION) + "</id></register>",
       "\t<getvalues><id>nosuchname</id><id>alsonot</id></getvalues>",
       "\t<getvalues><id>XResolution</id></getvalues>", "\t<getallcamerawindowvalues><id>nosuchword</id></getallcamerawindowvalues>",
       "\t<getallcamerawindowvalues><id>" + Word(DB_ID_XRESOLUTION) + "</id></getallcamerawindowvalues>",
       "\t<getvaluesregistered/>"});
  // With two unknown names the values element is still written, only with no entry in it.
  EXPECT_NE(std::string::npos, AnswerTo(2).find("\t<reportvalues>\n\t</reportvalues>\n</task>")) << AnswerTo(2);
  // The query asked for XResolution, which is not the wire word, and the entry still comes back
  // under the wire word.
  EXPECT_NE(std::string::npos, AnswerTo(3).find(EnumEntry(DB_ID_XRESOLUTION))) << AnswerTo(3);
  EXPECT_EQ("fail", drvtest::Status(AnswerTo(4)));
  const std::string cameras = AnswerTo(5);
  // One entry for each of four cameras is expected, and the next check pins the pair of lines that
  // names the rear color camera.
  EXPECT_EQ(4u, testsupport::CountOf(cameras, "<cameratype>")) << cameras;
  EXPECT_NE(std::string::npos, cameras.find("<cameratype>rear</cameratype>\n\t\t<windowtype>color</windowtype>"));
  EXPECT_NE(std::string::npos, AnswerTo(6).find(EnumEntry(DB_ID_XRESOLUTION)));
}

TEST_F(GuiCommandTest, SetValueAnswersWhatItWroteOrRefused) {
  const std::string resolution = Word(DB_ID_XRESOLUTION);
  // Taken before the panel runs, because the refused frame width in task 6 must leave the cropping
  // mode at this value.
  const int cropping = m_database->GetCurrentLongFromId(DB_ID_CROPPINGMODE);
  DbLookup2* record = m_database->LookupEdbid(DB_ID_XRESOLUTION);
  // Task 2 sends the value the setting already has. Even though nothing changes, the answer must
  // carry the full entry.
  const std::string current = m_database->LookupDbEnum(record, m_database->GetCurrentLongFromId(DB_ID_XRESOLUTION))->szLexicon;
  // Task 1 registers the words. Tasks 3, 4 and 6 send values that must be refused: an unknown enum
  // word, a number with letters behind it, and a width that is too large. Task 5 names an unknown
  // setting, and task 7 uses the set form of the command.
  Run({"\t<register><id>" + resolution + "</id><id>" + Word(DB_ID_CONTRAST) + "</id><id>" + Word(DB_ID_FRAMEWIDTH) +
           "</id></register>",
       "\t<setvalue><id>" + resolution + "</id><value>" + current + "</value></setvalue>",
       "\t<setvalue><id>" + resolution + "</id><value>no_such_dpi</value></setvalue>",
       "\t<setvalue><id>" + Word(DB_ID_CONTRAST) + "</id><value>12abc</value></setvalue>",
       "\t<setvalue><id>nosuchword</id><value>1</value></setvalue>",
       "\t<setvalue><id>" + Word(DB_ID_FRAMEWIDTH) + "</id><value>99999999</value></setvalue>",
       "\t<set><id>" + Word(DB_ID_CONTRAST) + "</id><value>12</value></set>"});
  const std::string same = AnswerTo(2);
  EXPECT_EQ("success", drvtest::Status(same));
  EXPECT_NE(std::string::npos, same.find(EnumEntry(DB_ID_XRESOLUTION))) << same;
  // Pairs each task number with its expected status. An unknown setting in task 5 counts as
  // success and is listed as undefined, whereas an unknown value for a known setting in task 3 is
  // a bad value.
  struct Case {
    long task;
    const char* status;
  } cases[] = {{3, "badvalue"}, {4, "badvalue"}, {5, "success"}, {6, "badvalue"}, {7, "success"}};
  for (const Case& c : cases) EXPECT_EQ(c.status, drvtest::Status(AnswerTo(c.task))) << c.task << AnswerTo(c.task);
  EXPECT_NE(std::string::npos, AnswerTo(5).find("<reportundefines>\n\t\t<id><![CDATA[nosuchword]]></id>"));
  EXPECT_EQ(cropping, m_database->GetCurrentLongFromId(DB_ID_CROPPINGMODE)) << "the frame's refusal puts the cropping back";
  EXPECT_EQ(12, m_database->GetCurrentLongFromId(DB_ID_CONTRAST));
  EXPECT_NE(std::string::npos, AnswerTo(7).find("<id>" + Word(DB_ID_CONTRAST) + "</id>\n\t\t<value>12</value>"));
}

TEST_F(GuiCommandTest, SuspendedChangesAreAnsweredBareAndReportedOnceAtTheResume) {
  // Contrast is set to 10, 20 and 30 between the suspend and the resume, so tasks 3 to 5 are the
  // silent ones and task 6 has to do the reporting.
  Run({"\t<register><id>" + Word(DB_ID_CONTRAST) + "</id></register>", "\t<updatesuspend/>",
       "\t<setvalue><id>" + Word(DB_ID_CONTRAST) + "</id><value>10</value></setvalue>",
       "\t<setvalue><id>" + Word(DB_ID_CONTRAST) + "</id><value>20</value></setvalue>",
       "\t<setvalue><id>" + Word(DB_ID_CONTRAST) + "</id><value>30</value></setvalue>", "\t<updateresume/>"});
  // Each of the three changes still gets exactly one answer, because the panel waits on replies by
  // id; only the values are missing from it.
  for (long task = 3; task <= 5; ++task) {
    const std::vector<std::string> answers = AnswersTo(task);
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(std::string::npos, answers[0].find("<reportvalues>")) << answers[0];
  }
  // A single message answers the resume and carries 30, the last of the three values, which is
  // also what the database holds.
  const std::vector<std::string> resume = AnswersTo(6);
  ASSERT_EQ(1u, resume.size());
  EXPECT_NE(std::string::npos, resume[0].find("<value>30</value>"));
  EXPECT_EQ(30, m_database->GetCurrentLongFromId(DB_ID_CONTRAST));
}

TEST_F(GuiCommandTest, AValueListIsOneTransaction) {
  // Kept to prove the final check: contrast must not have been 12 from the start.
  const int before = m_database->GetCurrentLongFromId(DB_ID_CONTRAST);
  // Each item of a list names its window as well as its setting. The tag is the word for the
  // window that is current now, so the values land where GetCurrentLongFromId reads them.
  const std::string tag = "<windowtag>" + std::string(m_database->LookupDbEnum(m_database->LookupEdbid(DB_ID_WINDOWBIN),
                                                                               m_database->GetWindowBin())->szLexicon) +
                          "</windowtag>";
  const std::string contrast = "<id>" + Word(DB_ID_CONTRAST) + "</id>" + tag;
  const std::string brightness = "<id>" + Word(DB_ID_BRIGHTNESS) + "</id>" + tag;
  const std::string resolution = "<id>" + Word(DB_ID_XRESOLUTION) + "</id>" + tag;
  // In task 1 the last item has an unknown enum word, and that fails the whole list. In task 2 the
  // second value follows the first without an id and window of its own. Task 3 sends the first
  // item alone, and task 4 an empty list, which is a success with nothing to do.
  Run({"\t<setvaluelist>" + contrast + "<value>12abc</value>" + brightness + "<value>5</value>" + resolution +
           "<value>no_such_dpi</value></setvaluelist>",
       "\t<setvaluelist>" + contrast + "<value>12abc</value><value>3</value></setvaluelist>",
       "\t<setvaluelist>" + contrast + "<value>12abc</value></setvaluelist>", "\t<setvaluelist/>"});
  EXPECT_EQ("fail", drvtest::Status(AnswerTo(1)));
  EXPECT_EQ("fail", drvtest::Status(AnswerTo(2))) << "a value needs its own id and window";
  EXPECT_EQ("success", drvtest::Status(AnswerTo(3)));
  EXPECT_EQ("success", drvtest::Status(AnswerTo(4)));
  // Without this the next line would also pass if nothing had been written. Note that a list takes
  // "12abc" as 12, whereas a plain setvalue answers the same text with badvalue.
  EXPECT_NE(before, 12);
  EXPECT_EQ(12, m_database->GetCurrentLongFromId(DB_ID_CONTRAST)) << "the leading number is written";
}

// The simulated model scans one window: there is none to add, and the
// only one cannot be deleted.
TEST_F(GuiCommandTest, WindowCommandsOnAOneWindowModelFailAndChangeNothing) {
  // The rest of the test rests on this: with more than one window in the model, windowadd could
  // succeed.
  ASSERT_EQ(1, m_database->GetWindowMax());
  const int bin = m_database->GetWindowBin();
  // Both commands must fail, and the window read before the run must still be the current one
  // afterwards.
  Run({"\t<register><id>" + Word(DB_ID_WINDOWBIN) + "</id></register>", "\t<windowadd/>", "\t<windowdelete/>"});
  EXPECT_EQ("fail", drvtest::Status(AnswerTo(2)));
  EXPECT_EQ("fail", drvtest::Status(AnswerTo(3)));
  EXPECT_EQ(bin, (int)m_database->GetWindowBin());
}

// The simulated models' window list comes from the default database,
// which a model's configuration can only narrow: the list is widened here
// to four windows, as a model with more windows has it.  With windows 1
// and 2 scanning and window 3 idle, windowadd takes window 3, switches its
// camera on and makes it current.
TEST_F(GuiCommandTest, WindowAddTakesTheFirstWindowNotInUse) {
  // The window list may exist in either of two bins, and a bin without one is passed over.
  for (int bin : {0, (int)DB_BIN_MACHINE}) {
    CDbDatum* windows = CDbDatum::DbDatumFind(0, DB_ID_WINDOW, bin);
    if (!windows) continue;
    // Each window is added to the current list and to the default list. The one window there was
    // before and these three make the four asserted below.
    for (int window = DB_ID_WINDOW_ENUM_1; window <= DB_ID_WINDOW_ENUM_3; ++window) {
      ASSERT_EQ(OS_STS_SUCCESS, m_database->EnumAddItem(windows, window));
      ASSERT_EQ(OS_STS_SUCCESS, m_database->EnumAddDefaultItem(windows, window));
    }
  }
  // Run after the lists are changed and before the number of windows is read, so that the count
  // rests on the settled defaults.
  m_database->FixDefaultAll();
  ASSERT_EQ(4, m_database->GetWindowMax());
  // Windows 1 and 2 scan with the current camera, window 3 with none.
  const EDBBIN bin = CDatabase::GetBinFromWindowBin(m_database->GetWindowBin());
  // Every camera of windows 1 to 3 is set explicitly, so the outcome does not depend on what the
  // model had switched on.
  for (int window = 1; window <= 3; ++window)
    for (int camera = DB_BIN_BITONAL_FRONT; camera <= DB_BIN_COLOR_REAR; ++camera) {
      CDbDatum* enable = m_database->FindInWindowBin((EDBID_WINDOW)window, (EDBBIN)camera, DB_ID_CAMERAENABLE);
      ASSERT_NE(nullptr, enable);
      // True only for windows 1 and 2 at the current camera. All cameras of window 3 are off,
      // which makes 3 the lowest window that windowadd can take.
      enable->SetCurrentLong(window < 3 && camera == bin ? DB_ID_CAMERAENABLE_ENUM_TRUE : DB_ID_CAMERAENABLE_ENUM_FALSE);
    }
  Run({"\t<register><id>" + Word(DB_ID_WINDOWBIN) + "</id></register>", "\t<windowadd/>"});
  const std::string added = AnswerTo(2);
  EXPECT_EQ("success", drvtest::Status(added)) << added;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, added));
  EXPECT_EQ(3, (int)m_database->GetWindow());
  // Any camera of window 3 will do: the test requires that one was switched on, not which one.
  bool on = false;
  for (int camera = DB_BIN_BITONAL_FRONT; camera <= DB_BIN_COLOR_REAR; ++camera) {
    CDbDatum* enable = m_database->FindInWindowBin((EDBID_WINDOW)3, (EDBBIN)camera, DB_ID_CAMERAENABLE);
    on = on || (enable && m_database->GetCurrentLong(enable) == DB_ID_CAMERAENABLE_ENUM_TRUE);
  }
  EXPECT_TRUE(on) << "a camera of window 3 scans";
}

// The values report of a resolution of 300 dpi, the worked example: its
// word, its value word and its label as text.
TEST_F(GuiCommandTest, TheResolutionAt300DpiIsReportedInItsThreeLines) {
  // Set straight in the database before the panel starts, so the report shows a stored value and
  // not the echo of a setvalue.
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(DB_ID_XRESOLUTION, DB_ID_XRESOLUTION_ENUM_300_DPI, false));
  Run({"\t<getvalues><id>xresolution</id></getvalues>"});
  const std::string report = AnswerTo(1);
  // The label is looked up while the two words are spelled out below: a change of the wire words
  // must break this test, a change of the label's wording must not.
  const std::string label =
      m_database->LookupDbEnum(m_database->LookupEdbid(DB_ID_XRESOLUTION), DB_ID_XRESOLUTION_ENUM_300_DPI)->szLabel;
  EXPECT_NE(std::string::npos, report.find("\t<reportvalues>\n\t\t<id>imageresolutionx</id>\n\t\t<value>300_dpi</value>\n"
                                           "\t\t<text><![CDATA[" + label + "]]></text>\n\t</reportvalues>\n"))
      << report;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, report)) << report;
}

// A rear setting while the sides are linked: the front setting is written
// and copied to the rear.
TEST_F(GuiCommandTest, ARearSettingWithLinkedSidesWritesTheFrontAndCopiesIt) {
  if (!m_database->IsIdSupported(DB_ID_SIDESDIFFERENT)) GTEST_SKIP() << "the model has no linked sides";
  m_database->SetCurrentLongFromId(DB_ID_SIDESDIFFERENT, 1, false);
  // Makes the rear color camera the current window, so the plain contrast command below is
  // addressed to the rear.
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(DB_ID_WINDOWBIN, DB_ID_WINDOWBIN_ENUM_BASE_COLOR_REAR, false));
  CDbDatum* front = m_database->FindInBin(DB_BIN_COLOR_FRONT, DB_ID_CONTRAST);
  CDbDatum* rear = m_database->FindInBin(DB_BIN_COLOR_REAR, DB_ID_CONTRAST);
  ASSERT_TRUE(front && rear);
  // The new value has to differ from what the front holds, or an unwritten front would pass. It is
  // 15, or 16 if the front is already at 15.
  const int value = m_database->GetCurrentLong(front) == 15 ? 16 : 15;
  Run({"\t<register><id>" + Word(DB_ID_CONTRAST) + "</id></register>",
       "\t<setvalue><id>" + Word(DB_ID_CONTRAST) + "</id><value>" + std::to_string(value) + "</value></setvalue>"});
  const std::string answer = AnswerTo(2);
  EXPECT_EQ("success", drvtest::Status(answer)) << answer;
  EXPECT_NE(std::string::npos, answer.find("<id>" + Word(DB_ID_CONTRAST) + "</id>\n\t\t<value>" +
                                           std::to_string(value) + "</value>"))
      << answer;
  // The command was given for the rear, so the front datum shows the redirection and the rear
  // datum shows the copy.
  EXPECT_EQ(value, m_database->GetCurrentLong(front)) << "the front setting is written";
  EXPECT_EQ(value, m_database->GetCurrentLong(rear)) << "and copied to the rear";
  EXPECT_TRUE(drvtest::WellFormed(m_dir, answer)) << answer;
}

TEST_F(GuiCommandTest, QueriesLabelsSimulationAndDebug) {
  // Eight independent commands share one run. Only the simulation pair depends on order: task 4
  // queries what task 3 set.
  Run({"\t<querysupport/>", "\t<getlabels><id>range_contrast</id><id>nosuchlabel</id></getlabels>",
       "\t<setsimulation><simulation>once</simulation><simmodel>m1</simmodel><paper>a]]>b</paper></setsimulation>",
       "\t<querysimulation/>", "\t<setdebug><logging>on</logging><logginglevel>7</logginglevel></setdebug>",
       "\t<reportversionuser><version>5.1</version></reportversionuser>", "\t<getlogdirectory/>",
       "\t<getallversions/>"});
  const std::string support = AnswerTo(1);
  std::vector<size_t> at;
  // Notes where each child begins in the answer. The list is in the expected order, so the
  // positions must rise from one to the next.
  for (const char* child : {"<processid>", "<model>", "<clearflash>", "<fwdownload>", "<imagetest>", "<zoomtofitwidth>",
                            "<criticalerror>", "<frontside>", "<acddetectonly>", "<eolmode>", "<printer>",
                            "<dualstacking>", "<calibrateuddslandscape>", "<profilemax>65536</profilemax>"})
    at.push_back(support.find(child));
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << support;
  // The order check alone would miss an absent last child: find returns npos, the largest size_t,
  // which still sorts at the end.
  EXPECT_EQ(at.end(), std::find(at.begin(), at.end(), std::string::npos)) << support;
  CDbDatum* contrast = m_database->Find(DB_ID_CONTRAST);
  // A range label is asked for by its name without a number, and the answer lists a label for each
  // value. With a minimum of -50 and a step of 1, for example, the first two would be
  // range_contrast_-50 and range_contrast_-49.
  const int low = m_database->RangeGetDefaultMin(contrast), step = m_database->RangeGetDefaultStep(contrast);
  const std::string labels = AnswerTo(2);
  // The requested name comes first with an empty text, directly followed by the entry of the
  // lowest value.
  EXPECT_NE(std::string::npos, labels.find("<label><![CDATA[range_contrast]]></label>\n\t\t<text><![CDATA[]]></text>\n"
                                           "\t\t<label><![CDATA[range_contrast_" + std::to_string(low) + "]]></label>"))
      << labels;
  EXPECT_NE(std::string::npos, labels.find("range_contrast_" + std::to_string(low + step) + "]]>"));
  EXPECT_NE(std::string::npos, labels.find("<label><![CDATA[nosuchlabel]]></label>\n\t\t<text><![CDATA[???]]></text>"));
  const std::string simulation = AnswerTo(4);
  EXPECT_NE(std::string::npos, simulation.find("<simulation><![CDATA[false]]></simulation>")) << simulation;
  // A CDATA section cannot contain its own end mark, so "a]]>b" is split over two sections, the
  // first holding "a]]" and the second ">b". An XML reader joins them to the text that was set.
  EXPECT_NE(std::string::npos, simulation.find("<paper><![CDATA[a]]]]><![CDATA[>b]]></paper>")) << simulation;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, simulation));
  EXPECT_NE(std::string::npos, AnswerTo(5).find("<logginglevel>7</logginglevel>"));
  EXPECT_STREQ("5.1", m_database->GetDbVersion()->GetVersionUi());
  for (long task = 1; task <= 8; ++task) EXPECT_TRUE(drvtest::WellFormed(m_dir, AnswerTo(task))) << AnswerTo(task);
}

// Label names the GUI asks for with characters XML does not take, or bytes
// that are no UTF-8, come back as text a reader takes: U+FFFD in their place,
// as the assistant gets them.
TEST_F(GuiCommandTest, LabelNamesXmlCannotCarryComeBackReplaced) {
  // The literals are split after the escapes because a hex escape takes every hex digit that
  // follows: "\x01b" would be the single byte 1B. The four ids hold a control character, a byte
  // that UTF-8 does not use, a lead byte with nothing after it, and a range name with a control
  // character.
  Run({"\t<getlabels><id>a\x01" "b</id><id>a\xFF" "b</id><id>\xC3</id><id>range_\x02</id></getlabels>"});
  const std::string labels = AnswerTo(1);
  EXPECT_TRUE(drvtest::WellFormed(m_dir, labels)) << labels;
  // The three UTF-8 bytes of U+FFFD.
  const std::string r = "\xEF\xBF\xBD";
  // Two matches, since the first and the second id differ only in the bad byte and become the same
  // text once it is replaced.
  EXPECT_EQ(2u, testsupport::CountOf(labels, "<label><![CDATA[a" + r + "b]]></label>\n\t\t<text><![CDATA[???]]></text>"))
      << labels;
  EXPECT_NE(std::string::npos, labels.find("<label><![CDATA[" + r + "]]></label>\n\t\t<text><![CDATA[???]]></text>"))
      << labels;
  // A range's labels are its values' own: none for a setting of no name.
  EXPECT_NE(std::string::npos, labels.find("<label><![CDATA[range_" + r + "]]></label>\n\t\t<text><![CDATA[]]></text>"))
      << labels;
}

// The stamp text cache works on the database alone.
class StampTest : public GuiTest {
 protected:
  // The model must be loaded before it can be asked about the stamp. A skip in SetUp also keeps
  // the test body from running.
  void SetUp() override {
    GuiTest::SetUp();
    LoadModel();
    if (!m_database->IsIdSupported(DB_ID_STAMPTEXTMESSAGE3)) GTEST_SKIP() << "the model has no digital stamp";
  }
};

TEST_F(StampTest, RememberChangeRestore) {
  CStamp stamp(m_database.get());
  // A text that is set before the snapshot and not touched afterwards, to show that the restore
  // leaves it as it was.
  m_database->SetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1, "first");
  stamp.RememberText();
  EXPECT_FALSE(stamp.CheckIfValuesChanged());
  m_database->SetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE3, "changed");
  m_database->SetCurrentStringFromId(DB_ID_STAMPTEXTTEMPLATE, "template");
  EXPECT_TRUE(stamp.CheckIfValuesChanged());
  // Both changed texts return to the empty strings they had at RememberText. The snapshot survives
  // the restore: the second half of the test restores from it again without a new RememberText.
  stamp.RestoreText();
  EXPECT_STREQ("", m_database->GetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE3));
  EXPECT_STREQ("", m_database->GetCurrentStringFromId(DB_ID_STAMPTEXTTEMPLATE));
  EXPECT_STREQ("first", m_database->GetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1));
  EXPECT_FALSE(stamp.CheckIfValuesChanged());
  CDbDatum* digits = m_database->Find(DB_ID_STAMPTEXTINDEXDIGITS);
  // A different value can only be chosen if the list has at least two items.
  if (digits && m_database->EnumGetItemCount(digits) > 1) {
    const int original = m_database->GetCurrentLong(digits);
    // Takes the first item, or the second if the first is the current one. With items 1 and 2 and
    // a current value of 1, the result is 2.
    int other = m_database->EnumGetItem(digits, 0);
    if (other == original) other = m_database->EnumGetItem(digits, 1);
    m_database->SetCurrentLong(digits, other, false);
    EXPECT_TRUE(stamp.CheckIfValuesChanged());
    stamp.RestoreText();
    EXPECT_EQ(original, m_database->GetCurrentLongFromId(DB_ID_STAMPTEXTINDEXDIGITS));
  }
}

// The GUI remembers the stamp texts, changes one and restores them: the
// restore answers the values it put back and the settings hold them again.
class GuiStampTest : public GuiCommandTest {
 protected:
  // The base SetUp comes first because it loads the model that the support check asks about. The
  // stamp itself is switched on last, and the test stops if that is refused.
  void SetUp() override {
    GuiCommandTest::SetUp();
    if (!m_database->IsIdSupported(DB_ID_STAMPTEXTMESSAGE3)) GTEST_SKIP() << "the model has no digital stamp";
    // The texts can be changed while the stamp text is on.
    ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(DB_ID_STAMPTEXT, DB_ID_STAMPTEXT_ENUM_ON, false));
  }
};

TEST_F(GuiStampTest, TheGuiRemembersAndRestoresTheStampTexts) {
  m_database->SetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1, "first");
  // Starts the third message empty, so that "changed" is a real change and the empty string is
  // what the restore must bring back.
  m_database->SetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE3, "");
  const std::string message3 = Word(DB_ID_STAMPTEXTMESSAGE3);
  // The snapshot in task 2 has to come before the setvalue in task 3, or the changed text would be
  // the one remembered. The restore is sent twice to compare one that has work to do with one that
  // has none.
  Run({"\t<register><id>" + message3 + "</id><id>" + Word(DB_ID_STAMPTEXTMESSAGE1) + "</id></register>",
       "\t<stamptextremember/>", "\t<setvalue><id>" + message3 + "</id><value>changed</value></setvalue>",
       "\t<stamptextrestore/>", "\t<stamptextrestore/>"});
  EXPECT_EQ("success", drvtest::Status(AnswerTo(2))) << AnswerTo(2);
  EXPECT_EQ("success", drvtest::Status(AnswerTo(3))) << AnswerTo(3);
  const std::string restored = AnswerTo(4);
  EXPECT_EQ("success", drvtest::Status(restored)) << restored;
  // The restored setting must appear in the answer, because the panel still shows the changed text
  // and learns of the old one only from here.
  EXPECT_NE(std::string::npos, restored.find("<id>" + message3 + "</id>")) << restored;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, restored)) << restored;
  EXPECT_STREQ("", m_database->GetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE3));
  EXPECT_STREQ("first", m_database->GetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1));
  // Nothing changed since: the second restore writes and reports nothing.
  const std::string again = AnswerTo(5);
  EXPECT_EQ("success", drvtest::Status(again)) << again;
  EXPECT_EQ(std::string::npos, again.find("<id>" + message3 + "</id>")) << again;
}

// The GUI's sort-manager commands reach the sorter's edits as the host's
// do, here with a scanner that sorts by patch code.
class GuiSortTest : public GuiCommandTest {
 protected:
  void SetUp() override {
    GuiCommandTest::SetUp();
    // The inquiry data that describe the patch sorting go in before the sorter loads its
    // configuration. The sorter is then given the inquiry part, and the load comes last, since it
    // works from what was set before.
    m_database->ConfigSetString("sortpatch", sortertest::kPatchInquiry, DB_CONFIG_TARGET_NONE);
    m_sorter = m_database->GetDbSorter();
    m_sorter->Set(DB_GROUP_SORTALL, DB_SORTER_DATATYPE_INQUIRY, "<sortpatch></sortpatch>");
    ASSERT_EQ(DB_STS_SUCCESS, m_sorter->LoadSorterDbConfig());
  }
  static std::string Send(const std::string& a_command) { return "\t<sortmgrsend>" + a_command + "</sortmgrsend>"; }
  // Wraps one rule in its configuration. An empty a_rule gives an empty rule element, which the
  // end commands use when they have no data to send.
  static std::string Patch(const std::string& a_rule) {
    return "<sortpatchconfig><sortpatchrule>" + a_rule + "</sortpatchrule></sortpatchconfig>";
  }
  // Counts the rules in the XML the sorter rebuilds from its present state, so a test sees what
  // was really kept and not what was answered.
  int PatchRules() {
    char* device = m_sorter->ReconstructXML(DB_SORTER_FEATURE_PATCH, false);
    // The text is copied before the buffer is released, as the caller has to free it with
    // OsMemFree. A null result counts as no rules.
    const std::string text = device ? device : "";
    OsMemFree(device);
    int rules = 0;
    // Searching on from at + 1 steps past the match just found; starting at the same place would
    // find it forever.
    for (size_t at = text.find("<sortpatchrule>"); at != std::string::npos; at = text.find("<sortpatchrule>", at + 1))
      rules++;
    return rules;
  }
  // Borrowed from the database, so the fixture does not free it.
  CDbSorter* m_sorter = nullptr;
};

// An end of the other kind ends the open add; the add's own end then
// answers for what became of it: a cancel fails with the add kept, a kept
// end fails with the add undone.
TEST_F(GuiSortTest, AnAddEndedByAChangeEndAnswersAtItsOwnEndByWhatBecameOfIt) {
  const std::string add = Send("<sortmgraddbegin>" + Patch("<sortpatchtype>patchtype3</sortpatchtype>") +
                               "</sortmgraddbegin>");
  // Left open on purpose: the caller closes the element, with or without a cancel inside, which
  // gives both kinds of end from one string.
  const std::string changeEnd = "<sortmgrchangeend>" + Patch("<sortmgrid>0</sortmgrid>");
  // Task 1 sets one rule. Task 2 opens an add, task 3 ends it with a plain change end, and the
  // cancel in task 4 fails as the add was already kept. Task 5 opens the add again, task 6 ends it
  // with a cancelled change end, and the plain add end in task 7 fails because nothing is left to
  // keep.
  Run({Send("<sortmgrset><sortpatchconfig><sortpatchenable>true</sortpatchenable><sortpatchrule><sortpatchtype>"
            "patchtype1</sortpatchtype></sortpatchrule></sortpatchconfig></sortmgrset>"),
       add, Send(changeEnd + "</sortmgrchangeend>"),
       Send("<sortmgraddend>" + Patch("") + "<cancel>true</cancel></sortmgraddend>"), add,
       Send(changeEnd + "<cancel>true</cancel></sortmgrchangeend>"),
       Send("<sortmgraddend>" + Patch("") + "</sortmgraddend>")});
  // Indexed by task - 1, because task numbers start at 1.
  const char* const expected[] = {"success", "success", "success", "fail", "success", "success", "fail"};
  for (long task = 1; task <= 7; task++) {
    const std::string answer = AnswerTo(task);
    EXPECT_EQ(expected[task - 1], drvtest::Status(answer)) << task << "\n" << answer;
    EXPECT_TRUE(drvtest::WellFormed(m_dir, answer)) << answer;
  }
  // The first add stays, the second went with its cancel.
  EXPECT_EQ(2, PatchRules());
}

// No model is loaded here, so the cache has no stamp settings to work on. Remembering, comparing
// and restoring must still be harmless, and the restore reports success.
TEST_F(GuiTest, AStampCacheOnAModelWithoutStampsSeesNoChange) {
  CStamp stamp(m_database.get());
  stamp.RememberText();
  EXPECT_FALSE(stamp.CheckIfValuesChanged());
  EXPECT_EQ(OS_STS_SUCCESS, stamp.RestoreText());
}

}  // namespace
