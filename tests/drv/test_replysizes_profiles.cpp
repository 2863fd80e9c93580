// Replies on the profile roads at the largest count the design allows: a
// user profile in every slot but the default's (2,047), each with the most a
// name writes (60 characters, nearly all of them "]]>" runs, which a CDATA
// section holds only split in two).  The profiles are files made from one
// template in the test's own user folder, not 2,047 creates.  One case per
// road, one load of the database each: the host's profile list, the host's
// switch of profile (checked with a get after its answer), the GUI's
// profile report after create, destroy and reset, and the GUI's full report
// after a window bin set over a shown preview.  Every reply is read whole
// by xmllint and answers success only when it is whole and true; each is
// longer than the fixed buffer that used to hold it.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "db/db_cdbprofilelistimpl.h"
#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvdispatch.h"
#include "tests/drv/test_drv_gui_support.h"

namespace {

using guitest::GuiTest;
using testsupport::CountOf;
using testsupport::Status;

const int kUserProfiles = (int)DB_PROFILE_SLOTS - 1;
// The fixed buffers the replies outgrew: the profile list's report builder
// and the host's and the GUI's reply tasks.
const size_t kOldList = 0x40000, kOldReply = 0x60000;
// The GUI's change report, which held the full report after a window bin set
// with the preview shown.
const size_t kOldChangeReport = 0xA0000;

// The n-th profile's name: "P" and the number, filled with "]]>" to the 60
// characters a name may have.
std::string Name(int a_iNumber) {
  std::string name = "P" + std::to_string(a_iNumber);
  while (name.size() < 60) name += "]]>";
  name.resize(60);
  return name;
}

// The text as one CDATA section to a reader: each "]]>" split in two.
std::string Cdata(const std::string& a_text) {
  std::string out = "<![CDATA[";
  for (size_t at = 0; at < a_text.size(); ++at) {
    if (a_text.compare(at, 3, "]]>") == 0) {
      out += "]]]]><![CDATA[>";
      at += 2;
    } else {
      out += a_text[at];
    }
  }
  return out + "]]>";
}

// A user profile as the list reads it: the header; the settings it applies
// do not change what a switch reports, which is every setting of the bins.
std::string ProfileFile(int a_iNumber, const std::string& a_id) {
  return "<profile>\n\t<header>\n\t\t<id>" + Cdata(Name(a_iNumber)) +
         "</id>\n\t\t<driverversion>01000000</driverversion>\n\t\t<family></family>\n"
         "\t\t<group>profilenormalsave</group>\n\t\t<readonly>false</readonly>\n\t\t<hidden>false</hidden>\n"
         "\t\t<profileid>" +
         a_id + "</profileid>\n\t\t<graphicfilename><![CDATA[]]></graphicfilename>\n\t</header>\n" +
         "\t<database>\n\t</database>\n</profile>\n";
}

class ProfileRepliesTest;

struct Road {
  const char* szName;
  int iFiles;  // user profile files laid before the load
  void (ProfileRepliesTest::*pfnRun)();
};

// A case is named by its road, also where gtest prints its parameter.
void PrintTo(const Road& a_road, std::ostream* a_pos) { *a_pos << a_road.szName; }

class ProfileRepliesTest : public GuiTest, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    m_system = m_dir / "sys";
    m_user = m_dir / "user";
    m_logs = m_dir / "logs";
    m_profiles = m_user + "/profiles";
    for (const std::string& folder : {m_user, m_profiles}) mkdir(folder.c_str(), 0755);
    for (int n = 1; n <= GetParam().iFiles; ++n) {
      char id[24];
      snprintf(id, sizeof id, "%017d", n);
      testsupport::WriteFileText(m_profiles + "/" + id + ".profile", ProfileFile(n, id));
    }
    ASSERT_NO_FATAL_FAILURE(RemakeDatabaseWithFolders(m_system, m_user, m_logs));
  }
  void TearDown() override {
    m_dispatch.reset();
    m_fsm.reset();
    GuiTest::TearDown();
  }

  // A host task run as the driver runs it, with its reply.
  std::string Host(const std::string& a_body) {
    if (!m_dispatch) {
      if (!m_gui) MakeGui();
      m_fsm = std::make_unique<CDrvCommandFsm>(m_gui.get());
      m_dispatch = std::make_unique<CDrvDispatch>();
      EXPECT_EQ(OS_STS_SUCCESS, m_dispatch->Init(m_fsm.get(), m_database.get(), m_dev.get(), m_gui.get(), nullptr));
      m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
    }
    m_database->GetXmlTask()->Clear();
    m_dispatch->Process(drvtest::Task(++m_lTask, a_body).c_str());
    m_fsm->ChangeState(m_dispatch->GetTaskRun());
    return m_database->GetXmlTask()->GetTaskBuffer();
  }

  // A successful reply that xmllint reads whole, listing the profiles, and
  // longer than the buffer that used to hold it.
  void ExpectWholeList(const std::string& a_what, const std::string& a_reply, size_t a_u64Items, size_t a_u64Old) {
    SCOPED_TRACE(a_what);
    EXPECT_EQ("success", Status(a_reply)) << a_reply.substr(0, 400);
    EXPECT_TRUE(drvtest::WellFormed(m_dir, a_reply)) << a_reply.size() << " bytes, ending "
                                                     << a_reply.substr(a_reply.size() > 300 ? a_reply.size() - 300 : 0);
    EXPECT_EQ(1u, CountOf(a_reply, "</reportprofilelist>"));
    EXPECT_EQ(a_u64Items, CountOf(a_reply, "</profileitem>"));
    EXPECT_GT(a_reply.size(), a_u64Old) << "the case no longer reaches past the old buffer";
  }

 public:
  void HostList() {
    const std::string list = Host("<get><id>profilelist</id></get>");
    ExpectWholeList("host list", list, DB_PROFILE_SLOTS, kOldList);
    EXPECT_NE(std::string::npos, list.find(Cdata(Name(kUserProfiles))));
  }

  void HostSetProfile() {
    const std::string set =
        Host("<set><id>profile</id><profileitem><value>" + Cdata(Name(1)) + "</value></profileitem></set>");
    ExpectWholeList("set profile", set, DB_PROFILE_SLOTS, kOldReply);
    // The change report follows the list.
    const size_t listEnd = set.find("</reportprofilelist>");
    EXPECT_NE(std::string::npos, set.find("<reportenum>", listEnd == std::string::npos ? 0 : listEnd));
    // True: the profile is current.
    const std::string item = Host("<get><id>profile</id></get>");
    EXPECT_EQ("success", Status(item)) << item;
    EXPECT_EQ(Cdata(Name(1)), testsupport::Element(item, "value")) << item;
    EXPECT_EQ("current", testsupport::Element(item, "profilestate")) << item;
  }

  // The GUI creates the last profile a slot takes, destroys it again and
  // resets the list; each answer carries the whole list.
  void GuiReports() {
    const std::string created = Name(kUserProfiles);
    Script({"send \t<uiready/>", "send \t<create><id>profile</id><text>" + Cdata(created) + "</text></create>",
            "send \t<destroy><id>profile</id><text></text></destroy>",
            "send \t<reset><id>profilelist</id></reset>"});
    UsePanel();
    StartPanel();
    ASSERT_TRUE(PanelGot("reply='00000000000000000004'")) << LogText();
    struct Answer {
      const char* szCommand;
      size_t u64Items;
      bool blHoldsCreated;
    } answers[] = {{"create", DB_PROFILE_SLOTS, true}, {"destroy", DB_PROFILE_SLOTS - 1, false},
                   {"reset", DB_PROFILE_SLOTS - 1, false}};
    const std::vector<std::string> received = Received();
    for (int i = 0; i < 3; ++i) {
      char reply[40];
      snprintf(reply, sizeof reply, "reply='%020d'", i + 2);
      std::string text;
      for (const std::string& message : received)
        if (message.find(reply) != std::string::npos) text = message;
      ExpectWholeList(answers[i].szCommand, text, answers[i].u64Items, kOldReply);
      EXPECT_EQ(answers[i].blHoldsCreated, text.find(Cdata(created)) != std::string::npos) << answers[i].szCommand;
    }
    EXPECT_EQ(OS_STS_SUCCESS, Act(DRV_GUIACTION_STOP));
  }

  // With the preview shown, the GUI registers the window bin and moves it to
  // another bin: the answer is the full report, with the whole list the
  // registration asks for and the new bin.  The question whether to scan a
  // new preview, which only a change over a shown preview asks (the model
  // has no automatic update), marks the road; the user declines it.
  void GuiWindowBin() {
    m_database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, DB_ID_PREVIEWMODE_ENUM_TRUE, false);
    ASSERT_EQ(DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_FRONT, m_database->GetCurrentLongFromId(DB_ID_WINDOWBIN));
    DbLookup2* record = m_database->LookupEdbid(DB_ID_WINDOWBIN);
    const std::string word = record->szLexicon;
    const std::string bin = m_database->LookupDbEnum(record, DB_ID_WINDOWBIN_ENUM_BASE_COLOR_FRONT)->szLexicon;
    Script({"send \t<uiready/>", "send \t<register><id>" + word + "</id></register>",
            "send \t<setvalue><id>" + word + "</id><value>" + bin + "</value></setvalue>", "answer no"});
    UsePanel();
    StartPanel();
    ASSERT_TRUE(PanelGot("reply='00000000000000000003'")) << LogText();
    const std::vector<std::string> received = Received();
    size_t asked = received.size(), answer = received.size();
    for (size_t i = 0; i < received.size(); ++i) {
      if (received[i].find("<messagetype>exclamation</messagetype>") != std::string::npos) asked = i;
      if (received[i].find("reply='00000000000000000003'") != std::string::npos) answer = i;
    }
    ASSERT_LT(answer, received.size());
    EXPECT_LT(asked, answer) << "no preview question before the answer";
    const std::string& text = received[answer];
    ExpectWholeList("window bin", text, DB_PROFILE_SLOTS, kOldChangeReport);
    // The full report's parts around the profiles, the new bin its value.
    for (const char* part : {"</reportenum>", "</reportvalues>", "</reportaccesses>", "</reportdebug>"})
      EXPECT_EQ(1u, CountOf(text, part)) << part;
    EXPECT_EQ(1u, CountOf(text, "<reportvalues>\n\t\t<id>" + word + "</id>\n\t\t<value>" + bin + "</value>"))
        << text.substr(text.find("</reportprofilelist>") == std::string::npos ? 0 : text.find("</reportprofilelist>"));
    EXPECT_EQ(OS_STS_SUCCESS, Act(DRV_GUIACTION_STOP));
    EXPECT_EQ(DB_ID_WINDOWBIN_ENUM_BASE_COLOR_FRONT, m_database->GetCurrentLongFromId(DB_ID_WINDOWBIN));
  }

 protected:
  std::string m_system, m_user, m_logs, m_profiles;
  std::unique_ptr<CDrvCommandFsm> m_fsm;
  std::unique_ptr<CDrvDispatch> m_dispatch;
  long m_lTask = 0;
};

TEST_P(ProfileRepliesTest, EveryReplyIsWholeAndTrue) { (this->*GetParam().pfnRun)(); }

INSTANTIATE_TEST_SUITE_P(Roads, ProfileRepliesTest,
                         ::testing::Values(Road{"HostProfileList", kUserProfiles, &ProfileRepliesTest::HostList},
                                           Road{"HostSetProfile", kUserProfiles, &ProfileRepliesTest::HostSetProfile},
                                           Road{"GuiCreateDestroyReset", kUserProfiles - 1,
                                                &ProfileRepliesTest::GuiReports},
                                           Road{"GuiWindowBinWithPreview", kUserProfiles,
                                                &ProfileRepliesTest::GuiWindowBin}),
                         [](const ::testing::TestParamInfo<Road>& a_info) { return a_info.param.szName; });

}  // namespace
