// The driver assistant's body with the assistpanel stand-in: the start and
// its channels, the handshake, the show protocol on the transcript, the
// labels, the replies and the close.
#include <sys/types.h>

#include <fstream>
#include <sstream>

#include "db/db_cdbdatum.h"
#include "drv/drv_cdrvassistantimpl.h"
#include "os/os_coslocale.h"
#include "tests/drv/test_drv_assistant_support.h"
#include "tests/support/thread_ends.h"

namespace {

using assisttest::ImageReport;
using assisttest::Request;

class AssistantImplTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    m_assistant = std::make_unique<assisttest::Assistant>(m_dir);
  }
  void TearDown() override {
    if (m_body) {
      m_body->Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
      m_body.reset();
    }
    // Every task the driver sent reads as XML.
    if (m_assistant) {
      for (const std::string& text : m_assistant->Received())
        EXPECT_TRUE(drvtest::WellFormed(m_dir, text)) << text;
    }
    m_assistant.reset();
    m_locale.reset();
    GuiTest::TearDown();
  }
  // The body made and started as at scan begin; waits until it is ready.
  void Start(const std::vector<std::string>& a_script = {}) {
    m_assistant->Script(a_script);
    m_body = std::make_unique<CDrvAssistantImpl>(m_database.get(), nullptr, DRV_ASSISTPANEL_PATH);
    ASSERT_TRUE(m_body->IsConstructed());
    ASSERT_EQ(0, m_body->Action(DRV_ASSISTANTACTION_SCANBEGIN, nullptr));
    ASSERT_EQ(0, m_body->WaitForDrvAssistant(60000)) << LogText();
    ASSERT_EQ((uint32_t)DRVASSISTANT_SHOWSTATE_SHOWBEGIN, m_body->GetShowState());
  }
  int Offer(EDEVSTS a_edevsts, const std::string& a_report, const char* a_szSecond = nullptr) {
    CDrvAssistantActionUserAction record(a_edevsts, a_report.c_str(), a_szSecond);
    return m_body->Action(DRV_ASSISTANTACTION_USERACTION, &record);
  }
  // The model's settings and the labels of the current language.
  void LoadLabels() {
    LoadModel();
    m_locale = std::make_unique<COsLocale>();
    ASSERT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage("en_usa"));
    ASSERT_EQ(OS_STS_SUCCESS, m_database->UpdateLabels());
  }
  // The running assistant was given its program path and nothing else.
  static void ExpectThePathAloneOnTheCommandLine() {
    const int pid = guitest::ChildNamed("assistpanel");
    ASSERT_NE(0, pid);
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::stringstream args;
    args << cmdline.rdbuf();
    EXPECT_EQ(std::string(DRV_ASSISTPANEL_PATH) + std::string(1, '\0'), args.str());
  }
  std::unique_ptr<assisttest::Assistant> m_assistant;
  std::unique_ptr<CDrvAssistantImpl> m_body;
  std::unique_ptr<COsLocale> m_locale;
};

TEST_F(AssistantImplTest, StartsThePathAloneAndOpensTheInterfaceWithTheExactTask) {
  Start();
  ExpectThePathAloneOnTheCommandLine();

  const std::vector<std::string> received = m_assistant->Received();
  ASSERT_GE(received.size(), 2u);
  const std::string open =
      "<task id='00000000000000000001' reply='00000000000000000000' bytes='00000000000000000235'>\n\t<interfaceopen>\n"
      "\t\t<reportinquiry>\n\t\t\t<supported>\n\t\t\t\t<id>interactivemultifeed</id>\n\t\t\t</supported>\n"
      "\t\t</reportinquiry>\n\t</interfaceopen>\n</task>";
  EXPECT_EQ(open, received[0]);
  EXPECT_EQ((long)open.size(), drvtest::Field(open, "bytes"));
  // Without labels asked, sessionbegin carries none.
  EXPECT_EQ(2, drvtest::Field(received[1], "id"));
  if (g_poslocale) {
    EXPECT_NE(std::string::npos, received[1].find("<sessionbegin>\n\t\t<languageinfo>")) << received[1];
  }
  EXPECT_NE(std::string::npos, received[1].find("\t\t<mainform><![CDATA["));
  EXPECT_EQ(std::string::npos, received[1].find("<reportlabels>"));
  EXPECT_EQ((long)received[1].size(), drvtest::Field(received[1], "bytes"));
}

// The model's installed profile folder is composed before the spawn but
// never passed: the program still gets its path alone.  A folder that does
// not fit is left empty, and the start goes on.
TEST_F(AssistantImplTest, TheStartComposesTheModelProfileFolderAndPassesItNot) {
  struct Case {
    std::string system;
    std::string expected;
  };
  const std::string system = m_dir / "opt";
  const Case cases[] = {
      {system, system + "/simmodel/lib/profiles/simduplex"},
      {"/" + std::string(600, 's'), ""},
  };
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY, "simmodel");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system.substr(0, 40));
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, c.system.c_str());
    Start();
    EXPECT_EQ(c.expected, m_body->GetProfileFolder());
    EXPECT_EQ(!c.expected.empty(), Logged("### Driver Assistant profiles <" + c.expected + ">")) << LogText();
    ExpectThePathAloneOnTheCommandLine();
    m_body->Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
    m_body.reset();
    ASSERT_TRUE(guitest::WaitUntil([] { return guitest::ChildNamed("assistpanel") == 0; }));
  }
}

// The start waits until the device's session has stored the model name,
// which this thread does while the start looks, and composes the folder of
// the name it saw.
TEST_F(AssistantImplTest, TheStartWaitsForTheModelThatASessionStoresMeanwhile) {
  const std::string system = m_dir / "opt";
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY, "simmodel");
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, system.c_str());
  m_database->SetModelName(DB_FIRMWARE_ADF, "");
  m_body = std::make_unique<CDrvAssistantImpl>(m_database.get(), nullptr, DRV_ASSISTPANEL_PATH);
  ASSERT_TRUE(m_body->IsConstructed());
  ASSERT_EQ(0, m_body->Action(DRV_ASSISTANTACTION_SCANBEGIN, nullptr));
  // Without a model the start spawns no assistant: the wait runs out.
  EXPECT_EQ(DRV_ASSISTANT_TIMEOUT, m_body->WaitForDrvAssistant(300));
  m_database->SetModelName(DB_FIRMWARE_ADF, "simsimplex");
  ASSERT_EQ(0, m_body->WaitForDrvAssistant(60000)) << LogText();
  EXPECT_EQ(system + "/simmodel/lib/profiles/simsimplex", m_body->GetProfileFolder());
  ExpectThePathAloneOnTheCommandLine();
}

// Every channel kind carries a whole episode: the reader listens before
// the start accepts on it, so that TCP works as the local kinds do.
TEST_F(AssistantImplTest, AnEpisodeRunsOverEveryChannelKind) {
  for (int kind : {1, 5, 8}) {
    SCOPED_TRACE(kind);
    UseChannels(kind);
    Start({"decision retry"});
    EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_USERACTION, Request("continue")));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return m_body->GetShowState() == (uint32_t)DRVASSISTANT_SHOWSTATE_USERACTION; }))
        << LogText();
    m_body->Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
    m_body.reset();
    ASSERT_TRUE(guitest::WaitUntil([] { return guitest::ChildNamed("assistpanel") == 0; }));
    std::remove(m_assistant->Transcript().c_str());
  }
}

// The first entry of an episode opens the show and is handled at once.
TEST_F(AssistantImplTest, TheFirstEntryOpensTheShow) {
  struct Case {
    EDEVSTS edevsts;
    std::string report;
    const char* szFollowing;
    uint32_t u32State;
  };
  const Case cases[] = {
      {DEV_STS_USERACTION, Request("continue"), "userinput", DRVASSISTANT_SHOWSTATE_USERACTIONPENDING},
      {DEV_STS_SUCCESS, ImageReport("page1.tif"), "showimage", DRVASSISTANT_SHOWSTATE_SHOWIMAGE},
  };
  Start({"imageend never", "decision wait"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szFollowing);
    const size_t before = m_assistant->Received().size();
    EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(c.edevsts, c.report, c.edevsts == DEV_STS_USERACTION ? nullptr : Request("show").c_str()));
    EXPECT_EQ(c.u32State, m_body->GetShowState());
    // Only the show's tasks count: a health check may come in between.
    std::vector<std::string> shows;
    ASSERT_TRUE(guitest::WaitUntil([&] {
      const std::vector<std::string> received = m_assistant->Received();
      shows.clear();
      for (size_t i = before; i < received.size(); ++i)
        for (const char* task : {"<showbegin>", "<showimage>", "<userinput>"})
          if (received[i].find(task) != std::string::npos) shows.push_back(received[i]);
      return shows.size() >= 2;
    }));
    EXPECT_EQ("\n\t\t<useraction>" + std::string(c.edevsts == DEV_STS_USERACTION ? "continue" : "show") +
                  "</useraction>\n\t",
              drvtest::Element(shows[0], "showbegin"));
    EXPECT_NE(std::string::npos, shows[1].find(std::string("<") + c.szFollowing + ">"));
    m_body->Action(DRV_ASSISTANTACTION_HIDE, nullptr);
  }
  EXPECT_EQ(0u, m_database->TestDbState(DB_STATE_ASSISTANT));
}

TEST_F(AssistantImplTest, ASheetEndsTheShowAndAnotherEndIsAStateError) {
  Start({"imageend never", "decision wait"});
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_SUCCESS, ImageReport("front.tif"), Request("show").c_str()));
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_SUCCESS, ImageReport("rear.tif"), Request("show").c_str()));
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_ENDOFSHEET, ""));
  EXPECT_EQ((uint32_t)DRVASSISTANT_SHOWSTATE_SHOWEND, m_body->GetShowState());
  EXPECT_EQ(DRV_ASSISTANT_NOTTAKEN, Offer(DEV_STS_ENDOFSHEET, ""));
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_USERACTION, Request("rescan")));
  EXPECT_EQ((uint32_t)DRVASSISTANT_SHOWSTATE_USERACTIONPENDING, m_body->GetShowState());
  // Anything more before the decision goes to the host.
  EXPECT_EQ(DRV_ASSISTANT_NOTTAKEN, Offer(DEV_STS_SUCCESS, ImageReport("next.tif")));
  ASSERT_TRUE(m_assistant->Got("userinput"));
  EXPECT_EQ(2u, m_assistant->ReceivedWith("showimage").size());
  EXPECT_EQ(1u, m_assistant->ReceivedWith("showend").size());
  EXPECT_EQ("rescan", drvtest::Element(m_assistant->ReceivedWith("userinput")[0], "useraction"));
  EXPECT_NE(std::string::npos, m_assistant->ReceivedWith("showimage")[1].find("<imagefilename>rear.tif"));
}

// An image report of the longest text a scan hands on goes to the
// assistant whole, as the host gets it.
TEST_F(AssistantImplTest, TheLongestImageReportIsShownWhole) {
  Start({"imageend never", "decision wait"});
  const std::string shortest = ImageReport("");
  const std::string name(65535 - shortest.size(), 'n');
  const std::string report = ImageReport(name);
  ASSERT_EQ(65535u, report.size());
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_SUCCESS, report, Request("show").c_str()));
  ASSERT_TRUE(guitest::WaitUntil([&] { return !m_assistant->ReceivedWith("showimage").empty(); })) << LogText();
  EXPECT_NE(std::string::npos, m_assistant->ReceivedWith("showimage")[0].find("<imagefilename>" + name + "</imagefilename>"));
}

// Once the sheet has ended the assistant may decide before it is asked.  A
// decision that comes while the scanner's request is on its way to the
// body (forced through the body's hook, where the request has found the
// sheet ended) is the one taken: the request is not sent to the assistant
// after it, nor left pending for another decision, and goes to the host as
// a state error.
class EarlyDecision {
 public:
  explicit EarlyDecision(CDrvAssistantImpl* a_pbody) : m_pbody(a_pbody) {
    s_pself = this;
    CDrvAssistantImpl::SetHook(&EarlyDecision::At);
  }
  ~EarlyDecision() {
    CDrvAssistantImpl::SetHook(nullptr);
    s_pself = nullptr;
  }

 private:
  static void At(CDrvAssistantImpl*, EDRVASSISTANTHOOK a_ehook) {
    if (a_ehook == DRVASSISTANT_HOOK_ASKING) s_pself->Decide();
  }
  // The dispatcher's handling of the assistant's userinput task.
  void Decide() {
    char name[] = "userinput";
    char content[] = "\n\t\t<useraction>skip</useraction>\n\t";
    char id[] = "77";
    OsXmlCallback callback = {m_pbody, nullptr, 1, name, content, nullptr, id};
    m_pbody->ExitTaskUserinput(&callback);
  }
  static EarlyDecision* s_pself;
  CDrvAssistantImpl* m_pbody;
};
EarlyDecision* EarlyDecision::s_pself = nullptr;

TEST_F(AssistantImplTest, ADecisionThatComesWithTheRequestIsTheOneTaken) {
  Start({"imageend never", "decision wait"});
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_SUCCESS, ImageReport("front.tif"), Request("show").c_str()));
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_ENDOFSHEET, ""));
  ASSERT_EQ((uint32_t)DRVASSISTANT_SHOWSTATE_SHOWEND, m_body->GetShowState());
  {
    EarlyDecision decision(m_body.get());
    EXPECT_EQ(DRV_ASSISTANT_NOTTAKEN, Offer(DEV_STS_USERACTION, Request("rescan")));
  }
  EXPECT_EQ((uint32_t)DRVASSISTANT_SHOWSTATE_USERACTION, m_body->GetShowState());
  EXPECT_TRUE(Logged("DrvAssistant>>> state error: 29 4 "));
  // The decision was answered; the close that follows every task sent
  // before it shows that no request was.
  ASSERT_TRUE(m_assistant->Got("reportstatus"));
  EXPECT_NE(std::string::npos, m_assistant->ReceivedWith("reportstatus")[0].find(" reply='77'>"));
  m_body->Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
  ASSERT_TRUE(m_assistant->Got("interfaceclose"));
  EXPECT_EQ(0u, m_assistant->ReceivedWith("userinput").size());
}

TEST_F(AssistantImplTest, TheDecisionAndImageEndsAreAnsweredWithTheIdAsReceived) {
  Start({"imageend never", "decision wait",
         "sendid 7 <imageend><imagefilename>early.tif</imagefilename></imageend>"});
  ASSERT_TRUE(m_assistant->Got("reportstatus"));
  const std::string reply = m_assistant->ReceivedWith("reportstatus")[0];
  EXPECT_NE(std::string::npos, reply.find(" reply='7'>")) << reply;
  EXPECT_EQ("success", drvtest::Status(reply));
}

// Every image end and decision is answered with its id as received, up to
// the 1,023 characters an id may have, whatever room the reply's text
// needs.
TEST_F(AssistantImplTest, RepliesEchoIdsOfEveryLengthUpToTheLimit) {
  const std::vector<std::string> imageEndIds = {"7", std::string(500, '5'), std::string(1023, '3')};
  const std::string decisionId(1023, '4');
  std::vector<std::string> script = {"imageend never", "decision skip", "decisionid " + decisionId};
  for (size_t i = 0; i < imageEndIds.size(); ++i)
    script.push_back("sendid " + imageEndIds[i] + " <imageend><imagefilename>image" + std::to_string(i) +
                     ".tif</imagefilename></imageend>");
  ASSERT_NO_FATAL_FAILURE(Start(script));
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_USERACTION, Request("continue")));
  ASSERT_TRUE(m_assistant->Got("reportstatus", imageEndIds.size() + 1)) << LogText();
  const std::vector<std::string> replies = m_assistant->ReceivedWith("reportstatus");
  std::vector<std::string> ids = imageEndIds;
  ids.push_back(decisionId);
  for (const std::string& id : ids) {
    size_t answered = 0;
    for (const std::string& reply : replies)
      if (reply.find(" reply='" + id + "'>") != std::string::npos) {
        ++answered;
        EXPECT_EQ("success", drvtest::Status(reply)) << reply;
      }
    EXPECT_EQ(1u, answered) << "id of " << id.size() << " characters";
  }
  EXPECT_TRUE(guitest::WaitUntil(
      [&] { return m_body->GetShowState() == (uint32_t)DRVASSISTANT_SHOWSTATE_USERACTION; }));
}

// An id XML cannot carry as it stands is still answered, with what XML
// does not take replaced, so the reply reads as XML (checked on teardown).
TEST_F(AssistantImplTest, IdsXmlCannotCarryAreAnsweredReplaced) {
  const std::vector<std::string> ids = {"a\x01" "b", "c\xFF\xFF" "d", "e\xC3", "f<&>g"};
  std::vector<std::string> script = {"imageend never"};
  for (size_t i = 0; i < ids.size(); ++i)
    script.push_back("sendid " + ids[i] + " <imageend><imagefilename>image" + std::to_string(i) +
                     ".tif</imagefilename></imageend>");
  ASSERT_NO_FATAL_FAILURE(Start(script));
  ASSERT_TRUE(m_assistant->Got("reportstatus", ids.size())) << LogText();
  const std::vector<std::string> replies = m_assistant->ReceivedWith("reportstatus");
  const char* const replaced[] = {"a\xEF\xBF\xBD" "b", "c\xEF\xBF\xBD\xEF\xBF\xBD" "d", "e\xEF\xBF\xBD", "f___g"};
  for (const char* id : replaced) {
    size_t answered = 0;
    for (const std::string& reply : replies)
      answered += reply.find(" reply='" + std::string(id) + "'>") != std::string::npos;
    EXPECT_EQ(1u, answered) << id;
  }
}

TEST_F(AssistantImplTest, AUserInputIsTakenOnlyWhileADecisionIsAsked) {
  Start({"imageend never", "decision skip"});
  // Not asked: no reply and the state stays.
  EXPECT_EQ(0u, m_assistant->ReceivedWith("reportstatus").size());
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_USERACTION, Request("continue")));
  ASSERT_TRUE(guitest::WaitUntil(
      [&] { return m_body->GetShowState() == (uint32_t)DRVASSISTANT_SHOWSTATE_USERACTION; }));
  ASSERT_TRUE(m_assistant->Got("reportstatus"));
  const std::string decision = m_assistant->Sent().back();
  EXPECT_NE(std::string::npos, decision.find("<useraction>skip</useraction>"));
  EXPECT_NE(std::string::npos,
            m_assistant->ReceivedWith("reportstatus")[0].find("reply='" +
                                                              decision.substr(decision.find("id='") + 4, 20) + "'"));
}

// A decision too long for the user input it is passed on in is refused
// with a reply, never left unanswered; the decision stays asked for, and
// one that fits is then taken.
TEST_F(AssistantImplTest, ADecisionTooLongIsAnsweredFailAndOneThatFitsIsTaken) {
  const std::string tooLong(1100, 'x');
  Start({"imageend never", "decision " + tooLong, "decision skip"});
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_USERACTION, Request("continue")));
  ASSERT_TRUE(m_assistant->Got("reportstatus", 2)) << LogText();
  const std::vector<std::string> sent = m_assistant->Sent();
  std::vector<std::string> decisions;
  for (const std::string& text : sent)
    if (text.find("<userinput>") != std::string::npos) decisions.push_back(text.substr(text.find("id='") + 4, 20));
  ASSERT_EQ(2u, decisions.size());
  const std::vector<std::string> replies = m_assistant->ReceivedWith("reportstatus");
  EXPECT_EQ("fail", drvtest::Status(replies[0])) << replies[0];
  EXPECT_NE(std::string::npos, replies[0].find("reply='" + decisions[0] + "'")) << replies[0];
  EXPECT_EQ("success", drvtest::Status(replies[1])) << replies[1];
  EXPECT_NE(std::string::npos, replies[1].find("reply='" + decisions[1] + "'")) << replies[1];
  EXPECT_TRUE(guitest::WaitUntil(
      [&] { return m_body->GetShowState() == (uint32_t)DRVASSISTANT_SHOWSTATE_USERACTION; }));
  EXPECT_TRUE(Logged("DrvAssistant>>> user input too long...")) << LogText();
}

// Label names the assistant asks for reach the session begin as text,
// whatever characters they hold.
TEST_F(AssistantImplTest, LabelNamesWithMarkupCharactersStayText) {
  LoadLabels();
  Start({"labels a&b x]]>y page"});
  const std::string session = m_assistant->ReceivedWith("sessionbegin")[0];
  EXPECT_TRUE(drvtest::WellFormed(m_dir, session)) << session;
  const std::string labels = drvtest::Element(session, "reportlabels");
  EXPECT_NE(std::string::npos, labels.find("<label><![CDATA[a&b]]></label>")) << labels;
  EXPECT_NE(std::string::npos, labels.find("<label><![CDATA[x]]]]><![CDATA[>y]]></label>")) << labels;
  EXPECT_NE(std::string::npos, labels.find("<label>page</label>")) << labels;
}

// Label names with characters XML does not take, or bytes that are no
// UTF-8, reach the session begin with U+FFFD in their place, as the GUI
// gets them; the session begin reads as XML (and so every task sent, as
// the tear-down checks).
TEST_F(AssistantImplTest, LabelNamesXmlCannotCarryComeBackReplaced) {
  LoadLabels();
  Start({"labels a\x01" "b a\xFF" "b \xC3 x]]>\x02 page"});
  const std::string session = m_assistant->ReceivedWith("sessionbegin")[0];
  EXPECT_TRUE(drvtest::WellFormed(m_dir, session)) << session;
  const std::string labels = drvtest::Element(session, "reportlabels");
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(2u, testsupport::CountOf(labels, "<label>a" + r + "b</label>\n\t\t\t<text><![CDATA[???]]></text>"))
      << labels;
  EXPECT_NE(std::string::npos, labels.find("<label>" + r + "</label>")) << labels;
  EXPECT_NE(std::string::npos, labels.find("<label><![CDATA[x]]]]><![CDATA[>" + r + "]]></label>")) << labels;
  EXPECT_NE(std::string::npos, labels.find("<label>page</label>")) << labels;
}

TEST_F(AssistantImplTest, LabelsAreSentAsAskedInOrder) {
  LoadLabels();
  Start({"labels cancel_scanning ___nosuchlabel___ page"});
  const std::string session = m_assistant->ReceivedWith("sessionbegin")[0];
  const std::string labels = drvtest::Element(session, "reportlabels");
  const size_t first = labels.find("<label>cancel_scanning</label>");
  const size_t missing = labels.find("<label>___nosuchlabel___</label>\n\t\t\t<text><![CDATA[???]]></text>");
  const size_t last = labels.find("<label>page</label>");
  ASSERT_NE(std::string::npos, first) << labels;
  ASSERT_NE(std::string::npos, missing) << labels;
  ASSERT_NE(std::string::npos, last) << labels;
  EXPECT_LT(first, missing);
  EXPECT_LT(missing, last);
}

TEST_F(AssistantImplTest, AnEmptyLabelRequestSendsEveryLabelAndASecondReportStartsAfresh) {
  LoadLabels();
  Start({"labels all", "send <reportinterfaceopen></reportinterfaceopen>"});
  ASSERT_TRUE(m_assistant->Got("sessionbegin", 2));
  const std::vector<std::string> sessions = m_assistant->ReceivedWith("sessionbegin");
  const std::string labels = drvtest::Element(sessions[0], "reportlabels");
  EXPECT_NE(std::string::npos, labels.find("\t\t\t<page><![CDATA[")) << sessions[0].substr(0, 3000);
  EXPECT_NE(std::string::npos, labels.find("\t\t\t<cancel_scanning><![CDATA["));
  EXPECT_EQ(std::string::npos, sessions[1].find("<reportlabels>"));
}

TEST_F(AssistantImplTest, ALostAssistantLeavesTheOffersAnsweredAndTheCloseQuick) {
  Start({"die showimage 1"});
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_SUCCESS, ImageReport("a.tif"), Request("show").c_str()));
  ASSERT_TRUE(guitest::WaitUntil([&] { return guitest::ChildNamed("assistpanel") == 0; }));
  ASSERT_TRUE(guitest::WaitUntil([&] { return !m_body->IsDrvAssistantRunning(); }));
  // Refused sends are answered as without an assistant: still taken.
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_SUCCESS, ImageReport("b.tif"), Request("show").c_str()));
  EXPECT_EQ(DRV_ASSISTANT_TAKEN, Offer(DEV_STS_USERACTION, Request("continue")));
}

// A start thread that ended before it made its ready event or failed (it
// died at once): the offer that started it is answered as failed instead of
// waiting for it for ever.
TEST_F(AssistantImplTest, AnOfferWhoseStartThreadDiedAtOnceIsAnsweredFailed) {
  m_body = std::make_unique<CDrvAssistantImpl>(m_database.get(), nullptr, DRV_ASSISTPANEL_PATH);
  ASSERT_TRUE(m_body->IsConstructed());
  testsupport::ProcedureDies dies("DrvAssistantStart");
  EXPECT_EQ(DRV_ASSISTANT_FAILED, testsupport::ReturnsWithin<int>("the offer that starts the assistant", [&] {
              return Offer(DEV_STS_SUCCESS, ImageReport("a.tif"), Request("show").c_str());
            }));
  EXPECT_EQ(1, dies.Died());
  EXPECT_EQ((uint32_t)DRVASSISTANT_LOAD_FAILED, m_body->GetLoadState());
}

// The wait for the ready report of a start whose thread died at once ends
// with that thread, as a failed start, not at the end of its bound.
TEST_F(AssistantImplTest, TheWaitForTheReadyReportEndsWithADeadStartThread) {
  m_body = std::make_unique<CDrvAssistantImpl>(m_database.get(), nullptr, DRV_ASSISTPANEL_PATH);
  ASSERT_TRUE(m_body->IsConstructed());
  testsupport::ProcedureDies dies("DrvAssistantStart");
  ASSERT_EQ(0, m_body->Action(DRV_ASSISTANTACTION_SCANBEGIN, nullptr));
  ASSERT_TRUE(dies.AwaitDied(1)) << "the start thread never came to its procedure";
  EXPECT_EQ(DRV_ASSISTANT_FAILED, m_body->WaitForDrvAssistant(60000));
}

// With the device offline the idle check says so; online, it follows.
TEST_F(AssistantImplTest, HealthChecksFollowTheDevice) {
  LoadModel();
  CDbDatum* online = CDbDatum::DbDatumFindQuick(0, DB_ID_DEVICEONLINE, DB_BIN_MACHINE);
  ASSERT_NE(nullptr, online);
  online->SetCurrentLong(1);
  m_database->SetDbState(DB_STATE_DIAGNOSTIC);
  Start();
  ASSERT_TRUE(m_assistant->Got("notifydevicestatus"));
  const std::string check = m_assistant->ReceivedWith("notifydevicestatus")[0];
  EXPECT_NE(std::string::npos, check.find("<value>false</value>")) << check;
  {
    // The writer reads the value under the database's lock.
    DbLock lock(m_database.get());
    online->SetCurrentLong(2);
  }
  ASSERT_TRUE(guitest::WaitUntil([&] {
    const std::vector<std::string> checks = m_assistant->ReceivedWith("notifydevicestatus");
    return checks.back().find("<value>true</value>") != std::string::npos;
  }));
  // Health checks use up message numbers too.
  const std::vector<std::string> received = m_assistant->Received();
  for (size_t i = 0; i < received.size(); ++i) EXPECT_EQ((long)i + 1, drvtest::Field(received[i], "id"));
  m_database->ClearDbState(DB_STATE_DIAGNOSTIC);
}

TEST_F(AssistantImplTest, TheInterfaceLockIsRecursivePerThread) {
  CDrvAssistantImpl body(m_database.get(), nullptr, DRV_ASSISTPANEL_PATH);
  body.InterfaceLock("first");
  body.InterfaceLock("second");
  std::atomic<bool> taken{false};
  std::thread other([&] {
    body.InterfaceLock("other");
    taken = true;
    body.InterfaceUnlock("other");
  });
  body.InterfaceUnlock("second");
  EXPECT_FALSE(taken.load());
  body.InterfaceUnlock("first");
  other.join();
  EXPECT_TRUE(taken.load());
}

TEST_F(AssistantImplTest, ActionsOutsideTheSetAndMismatchedRecordsFail) {
  CDrvAssistantImpl body(m_database.get(), nullptr, DRV_ASSISTPANEL_PATH);
  EXPECT_EQ(DRV_ASSISTANT_FAILED, body.Action(DRV_ASSISTANTACTION_UNDEFINED, nullptr));
  EXPECT_EQ(DRV_ASSISTANT_FAILED, body.Action(DRV_ASSISTANTACTION_LAST, nullptr));
  EXPECT_EQ(DRV_ASSISTANT_FAILED, body.Action(DRV_ASSISTANTACTION_USERACTION, nullptr));
  CDrvAssistantActionUserAction record(DEV_STS_SUCCESS, "x", nullptr);
  EXPECT_EQ(DRV_ASSISTANT_FAILED, body.Action(DRV_ASSISTANTACTION_HIDE, &record));
  EXPECT_EQ(DRV_ASSISTANT_NOTRUNNING, body.WaitForDrvAssistant(60000));
}

}  // namespace
