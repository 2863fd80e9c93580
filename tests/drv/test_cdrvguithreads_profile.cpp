// Profile reports taken on two threads at once: the host asks for the
// profile list while the GUI's dispatcher answers its get commands with the
// current profile.  Both reports are built in the profile list's one report
// builder; each copy must be whole and hold only its own report.
#include <pugixml.hpp>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/drv/test_drv_gui_support.h"

namespace {

using guitest::GuiTest;

// Whether the text parses as one XML document.
bool Parses(const std::string& a_text) {
  pugi::xml_document document;
  return document.load_buffer(a_text.data(), a_text.size());
}

size_t Count(const std::string& a_text, const std::string& a_what) { return testsupport::CountOf(a_text, a_what); }

class ProfileReportThreadTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    m_system = m_dir / "sys";
    m_userRoot = m_dir / "user";
    m_logs = m_dir / "logs";
    ASSERT_NO_FATAL_FAILURE(RemakeDatabaseWithFolders(m_system, m_userRoot, m_logs));
    const char* user = m_database->ProfileGetUserProfileDirectory();
    ASSERT_TRUE(user && std::string(user).find(m_userRoot) == 0) << (user ? user : "(none)");
    UsePanel();
    // Several profiles, so that the list and the item differ in length.
    for (const char* name : {"Letters", "Photos", "Receipts", "Invoices"})
      ASSERT_EQ(DB_STS_SUCCESS, m_database->ProfileCreate(name, nullptr)) << name;
  }
  std::string m_system, m_userRoot, m_logs;
};

TEST_F(ProfileReportThreadTest, HostListAndGuiItemCopiesStayWhole) {
  const int gets = 40;
  std::vector<std::string> script = {"send \t<uiready/>"};
  for (int i = 0; i < gets; ++i) script.push_back("send \t<get/>");
  script.push_back("sleep 60000");
  Script(script);
  StartPanel();
  CDrvCommandFsm fsm(m_gui.get());
  CDrvDispatch dispatch;
  ASSERT_EQ(OS_STS_SUCCESS, dispatch.Init(&fsm, m_database.get(), m_dev.get(), m_gui.get(), nullptr));
  fsm.ResetCommandFsm(DRV_STATE_INITIALIZED);

  // The host's side: the list, asked for again and again until the GUI has
  // had all its answers.
  std::atomic<bool> stop{false};
  std::vector<std::string> hostCopies;
  std::thread host([&] {
    long id = 0;
    while (!stop || hostCopies.size() < 20) {
      m_database->GetXmlTask()->Clear();
      const std::string task = drvtest::Task(++id, "<get><id>profilelist</id></get>");
      dispatch.Process(task.c_str());
      fsm.ChangeState(dispatch.GetTaskRun());
      hostCopies.push_back(m_database->GetXmlTask()->GetTaskBuffer());
    }
  });
  char last[64];
  snprintf(last, sizeof last, "reply='%020d'", gets + 1);
  const bool answered = PanelGot(last);
  stop = true;
  host.join();
  ASSERT_TRUE(answered) << LogText();

  for (const std::string& copy : hostCopies) {
    ASSERT_TRUE(Parses(copy)) << copy;
    EXPECT_EQ(1u, Count(copy, "<reportprofilelist>")) << copy;
    EXPECT_EQ(1u, Count(copy, "</reportprofilelist>")) << copy;
    EXPECT_EQ(0u, Count(copy, "<reportprofileitem>")) << copy;
  }
  int replies = 0;
  for (const std::string& text : Received()) {
    if (text.find("<reportprofilesdirectory>") == std::string::npos) continue;
    ++replies;
    ASSERT_TRUE(Parses(text)) << text;
    EXPECT_EQ(1u, Count(text, "<reportprofileitem>")) << text;
    EXPECT_EQ(1u, Count(text, "</reportprofileitem>")) << text;
    EXPECT_EQ(0u, Count(text, "reportprofilelist")) << text;
  }
  EXPECT_EQ(gets, replies);
  EXPECT_EQ(OS_STS_SUCCESS, Act(DRV_GUIACTION_STOP));
}

}  // namespace
