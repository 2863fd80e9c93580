// What the GUI bridge's tests share: the driver's platform objects with a
// database and a device facade, the scanpanel stand-in with its script and
// transcript, and bounded waits.
#ifndef TEST_DRV_GUI_SUPPORT_H
#define TEST_DRV_GUI_SUPPORT_H

#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// First: the driver's entry header must come before the configuration's.
#include "tests/drv/test_drv_support.h"

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvgui.h"
#include "os/os_coscfg.h"
#include "os/os_cosxmltask.h"

namespace guitest {

// Waits up to the bound for the condition; false when it never held.
inline bool WaitUntil(const std::function<bool()>& a_condition, int a_iTimeoutMs = 60000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(a_iTimeoutMs);
  while (!a_condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// One block of the stand-in's transcript.
struct Block {
  std::string kind;  // ARG, ENV <name>, SENT, RECV
  std::string text;
};

inline std::vector<Block> ReadTranscript(const std::string& a_path) {
  std::vector<Block> blocks;
  if (!testsupport::FileExists(a_path)) return blocks;
  const std::string all = testsupport::ReadFileText(a_path);
  size_t at = 0;
  while (at < all.size()) {
    const size_t eol = all.find('\n', at);
    if (eol == std::string::npos) break;
    const std::string head = all.substr(at, eol - at);
    const size_t space = head.rfind(' ');
    const size_t length = strtoul(head.c_str() + space + 1, nullptr, 10);
    if (eol + 1 + length > all.size()) break;
    blocks.push_back({head.substr(0, space), all.substr(eol + 1, length)});
    at = eol + 1 + length + 1;
  }
  return blocks;
}

// The texts the panel received, in order.
inline std::vector<std::string> Received(const std::string& a_path) {
  std::vector<std::string> texts;
  for (const Block& block : ReadTranscript(a_path))
    if (block.kind == "RECV") texts.push_back(block.text);
  return texts;
}

// The process id of our child running the program, 0 when none runs.
inline int ChildNamed(const std::string& a_comm) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  int found = 0;
  while (dirent* entry = readdir(proc)) {
    const int pid = atoi(entry->d_name);
    if (pid <= 0) continue;
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = fopen(stat.c_str(), "r");
    if (!file) continue;
    char comm[64] = "", state = 0;
    int ppid = 0;
    if (fscanf(file, "%*d (%63[^)]) %c %d", comm, &state, &ppid) == 3 && ppid == getpid() && a_comm == comm &&
        state != 'Z')
      found = pid;
    fclose(file);
  }
  closedir(proc);
  return found;
}

// The stand-in's script and transcript in the test's folder, named to the
// program through the variables it reads.
class Panel {
 public:
  explicit Panel(const testsupport::TempDir& a_dir)
      : m_transcript(a_dir / "transcript.txt"),
        m_script(a_dir / "script.txt"),
        m_envScript("SCANPANEL_SCRIPT", m_script.c_str()),
        m_envTranscript("SCANPANEL_TRANSCRIPT", m_transcript.c_str()) {}
  void Script(const std::vector<std::string>& a_lines) const {
    std::string text;
    for (const std::string& line : a_lines) text += line + "\n";
    testsupport::WriteFileText(m_script, text);
  }
  std::vector<std::string> Received() const { return guitest::Received(m_transcript); }
  // Waits until the panel has received a message holding the text.
  bool Got(const std::string& a_text, int a_iTimeoutMs = 60000) const {
    return WaitUntil(
        [&] {
          for (const std::string& text : Received())
            if (text.find(a_text) != std::string::npos) return true;
          return false;
        },
        a_iTimeoutMs);
  }
  const std::string& Transcript() const { return m_transcript; }

 private:
  std::string m_transcript, m_script;
  testsupport::ScopedEnv m_envScript, m_envTranscript;
};

// The driver's platform objects with a database that knows its model and a
// device facade, the stand-in GUI program named as the GUI, its script and
// transcript in the test's folder.
class GuiTest : public drvtest::DriverPlatformTest {
 protected:
  void SetUp() override {
    DriverPlatformTest::SetUp();
    m_database = std::make_unique<CDatabase>();
    ASSERT_TRUE(m_database->IsConstructed());
    m_database->SetModelName(DB_FIRMWARE_ADF, "simduplex");
    m_dev = std::make_unique<CDev>(m_database.get(), nullptr, nullptr, nullptr, nullptr);
    m_panel = std::make_unique<Panel>(m_dir);
    m_transcript = m_panel->Transcript();
    // Named events of the shared-memory channels live here, for both sides.
    m_common = m_dir / "common";
    mkdir(m_common.c_str(), 0755);
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, m_common.c_str());
    m_envCommon = std::make_unique<testsupport::ScopedEnv>("SCANPANEL_COMMONDIR", m_common.c_str());
    m_envUiTimeout = std::make_unique<testsupport::ScopedEnv>("UI_TIMEOUT", nullptr);
  }
  void TearDown() override {
    m_gui.reset();
    m_dev.reset();
    m_database.reset();
    m_envPanel.reset();
    m_panel.reset();
    m_envCommon.reset();
    m_envUiTimeout.reset();
    DriverPlatformTest::TearDown();
  }

  // The settings of the simulated duplex model, as a session begin leaves
  // them.
  void LoadModel() {
    ASSERT_EQ(DB_STS_SUCCESS, m_database->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
    const std::string inquiry =
        "<reportinquiry><string><id>model</id><value>simduplex</value></string><enum><id>cameratype</id>"
        "<value>front</value><value>rear</value></enum></reportinquiry>";
    m_database->ConfigSetString("model", "simduplex", DB_CONFIG_TARGET_ADF);
    ASSERT_TRUE(m_database->ConfigLoadReportInquiry(inquiry.c_str(), 0, false, false, DB_FIRMWARE_ADF) &&
                m_database->ConfigProcessReportInquiry(nullptr, nullptr));
    m_database->FixDefaultAll();
    m_database->ProfileSetCurrent(nullptr);
  }

  // The profile folders (system, user, log) in the test's own folder. The
  // database reads them when it is made, so it is made again with them
  // (one at a time: its setting objects are the process's), and given the
  // model's settings.
  void RemakeDatabaseWithFolders(const std::string& a_system, const std::string& a_user, const std::string& a_logs) {
    for (const std::string& folder : {a_system, a_user, a_logs}) mkdir(folder.c_str(), 0755);
    // The store keeps the texts it is given.
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, a_system.c_str());
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_USERROOTDIRECTORY, a_user.c_str());
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_USERROOTDIRECTORYSHARED, a_user.c_str());
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, a_logs.c_str());
    m_dev.reset();
    m_database.reset();
    m_database = std::make_unique<CDatabase>();
    ASSERT_TRUE(m_database->IsConstructed());
    m_database->SetModelName(DB_FIRMWARE_ADF, "simduplex");
    m_dev = std::make_unique<CDev>(m_database.get(), nullptr, nullptr, nullptr, nullptr);
    LoadModel();
  }

  // The channel kind as the configuration prefers it: 1 TCP, 5 shared
  // memory, 8 message queues.
  void UseChannels(int a_iKind) {
    m_kind = std::to_string(a_iKind);
    // The store keeps the text it is given.
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_GUISOCKETS, m_kind.c_str());
  }
  void UsePanel(const std::string& a_path = DRV_SCANPANEL_PATH) {
    m_envPanel = std::make_unique<testsupport::ScopedEnv>("VSQ_FORCESCANPANEL", a_path.c_str());
  }
  void Script(const std::vector<std::string>& a_lines) { m_panel->Script(a_lines); }
  void MakeGui() { m_gui = std::make_unique<CDrvGui>(m_database.get(), m_dev.get(), nullptr); }
  EOSSTS Act(EDRVGUIACTION a_e) { return m_gui->Action(a_e, nullptr); }
  EOSSTS ActValue(EDRVGUIACTION a_e, int a_iValue) {
    CDrvGuiValue record;
    record.edrvguiaction = a_e;
    record.iValue = a_iValue;
    return m_gui->Action(a_e, &record);
  }
  EOSSTS Message(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText, EDEVBUTTONS a_edevbuttons,
                 EDBINFOBUTTON* a_pedbinfobutton = nullptr, int a_iTimeout = 0) {
    CDrvGuiMessageManager record;
    record.edrvguiaction = DRV_GUIACTION_MESSAGEMANAGER;
    record.edevdlg = a_edevdlg;
    record.edevmsg = a_edevmsg;
    record.szText = a_szText;
    record.iTimeout = a_iTimeout;
    record.edevbuttons = a_edevbuttons;
    record.blInfoButton = false;
    record.pedbinfobutton = a_pedbinfobutton;
    return m_gui->Action(DRV_GUIACTION_MESSAGEMANAGER, &record);
  }
  // Starts the stand-in and waits until both channels are connected.
  void StartPanel() {
    MakeGui();
    ASSERT_EQ(OS_STS_SUCCESS, Act(DRV_GUIACTION_START));
    ASSERT_EQ(OS_STS_SUCCESS, Act(DRV_GUIACTION_ISGUIRUNNING)) << LogText();
  }
  std::vector<std::string> Received() const { return m_panel->Received(); }
  bool PanelGot(const std::string& a_text, int a_iTimeoutMs = 60000) const { return m_panel->Got(a_text, a_iTimeoutMs); }
  // The events the device facade holds for the host.
  std::string HostEvents() {
    COsXmlTask task(nullptr, 0x10000);
    m_dev->GetDriverEvent(&task);
    return task.GetTaskBuffer();
  }

  std::unique_ptr<CDatabase> m_database;
  std::unique_ptr<CDev> m_dev;
  std::unique_ptr<CDrvGui> m_gui;
  std::unique_ptr<Panel> m_panel;
  std::string m_transcript, m_kind, m_common;
  std::unique_ptr<testsupport::ScopedEnv> m_envPanel, m_envCommon, m_envUiTimeout;
};

}  // namespace guitest

#endif
