// What the GUI bridge pushes to the scanpanel stand-in on its own: the
// writer's health checks during a scan (the source, the countdown of an
// unknown source, the device going offline), their suspension, the scan
// state's start, the value updates, and the main enable of a data source.
#include <string>
#include <vector>

#include "db/db_cdbdatum.h"
#include "drv/drv_cdrvguiimpl.h"
#include "tests/drv/test_drv_gui_support.h"

namespace {

using guitest::GuiTest;
using guitest::WaitUntil;

const char kMarkerHead[] = "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n\t<";

class GuiHealthTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    LoadModel();
    UsePanel();
    Script({"send \t<uiready/>", "sleep 60000"});
    Online(true);
    // Nothing but show UI decides whether a scan shows its dialog.
    m_database->SetCurrentLongFromId(DB_ID_INDICATORS, 1, false);
    if (m_database->Find(DB_ID_INDICATORSWARMUP)) m_database->SetCurrentLongFromId(DB_ID_INDICATORSWARMUP, 1, false);
    m_database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, 1, false);
  }
  void TearDown() override {
    if (m_impl) m_impl->Action(DRV_GUIACTION_STOP, nullptr);
    m_impl.reset();
    GuiTest::TearDown();
  }
  void Online(bool a_blOnline) {
    CDbDatum* online = m_database->Find(DB_ID_DEVICEONLINE);
    ASSERT_NE(nullptr, online);
    online->SetCurrentLong(a_blOnline ? 2 : 1);
  }
  // The bridge made and its GUI started and ready.  A caller goes on only
  // when it did not fail (ASSERT_NO_FATAL_FAILURE).
  void Start() {
    m_impl = std::make_unique<CDrvGuiImpl>(m_database.get(), m_dev.get(), nullptr, DRV_SCANPANEL_PATH);
    ASSERT_TRUE(m_impl->IsConstructed());
    ASSERT_EQ(OS_STS_SUCCESS, m_impl->Action(DRV_GUIACTION_START, nullptr));
    ASSERT_TRUE(PanelGot("reply='00000000000000000001'")) << LogText();
  }
  EOSSTS ActValue(EDRVGUIACTION a_e, int a_iValue) {
    CDrvGuiValue record;
    record.edrvguiaction = a_e;
    record.iValue = a_iValue;
    return m_impl->Action(a_e, &record);
  }
  // A task of its own through the mailbox; waits until the panel has it.
  // Whatever the writer sent before reached the panel before it.
  void Marker(const std::string& a_name) {
    m_impl->SendToGui((kMarkerHead + a_name + "/>\n</task>").c_str(), __FILE__, __LINE__);
    ASSERT_TRUE(PanelGot("<" + a_name + "/>")) << a_name;
  }
  // The texts the panel received after the marker (all with no marker).
  std::vector<std::string> After(const std::string& a_name) const {
    std::vector<std::string> after;
    bool seen = a_name.empty();
    for (const std::string& text : Received()) {
      if (seen) after.push_back(text);
      seen = seen || text.find("<" + a_name + "/>") != std::string::npos;
    }
    return after;
  }
  // What the bridge pushed after the marker, less the plain idle checks
  // that the writer sends between scans whenever it has been idle.
  std::vector<std::string> PushesAfter(const std::string& a_name) const {
    std::vector<std::string> pushes;
    for (const std::string& text : After(a_name))
      if (text.find("<notifydevicestatus>") == std::string::npos || text.find("<id>scansource</id>") != std::string::npos)
        pushes.push_back(text);
    return pushes;
  }
  // The periodic health checks after the marker.
  std::vector<std::string> ChecksAfter(const std::string& a_name) const {
    std::vector<std::string> checks;
    for (const std::string& text : After(a_name))
      if (text.find("<notifydevicestatus>") != std::string::npos) checks.push_back(text);
    return checks;
  }
  // Waits for a health check after the marker that holds the text.
  bool CheckWith(const std::string& a_marker, const std::string& a_text) const {
    return WaitUntil([&] {
      for (const std::string& check : ChecksAfter(a_marker))
        if (check.find(a_text) != std::string::npos) return true;
      return false;
    });
  }
  size_t LoggedCount(const std::string& a_text) const {
    const std::string log = LogText();
    size_t count = 0;
    for (size_t at = log.find(a_text); at != std::string::npos; at = log.find(a_text, at + 1)) ++count;
    return count;
  }
  static std::string SourcePrefix(const std::string& a_word, const std::string& a_text) {
    return "\t\t<id>scansource</id>\n\t\t<value>" + a_word + "</value>\n\t\t<text>" + a_text;
  }
  static std::string SourceItem(const std::string& a_word, const std::string& a_text) {
    return "\t\t<id>scansource</id>\n\t\t<value>" + a_word + "</value>\n\t\t<text>" + a_text + "</text>\n";
  }
  // The texts for a failure's message, however many there are.
  static std::string Listed(const std::vector<std::string>& a_texts) {
    std::string listed = std::to_string(a_texts.size()) + " texts";
    for (const std::string& text : a_texts) listed += "\n---\n" + text;
    return listed;
  }
  std::string Label(const char* a_szName, const char* a_szDefault = "???") {
    return m_database->LabelGet(a_szName, a_szDefault, -1);
  }

  std::unique_ptr<CDrvGuiImpl> m_impl;
};

// A scan whose source is not known yet: the checks count down from 45, one
// a second.
TEST_F(GuiHealthTest, AnUnknownScanSourceCountsDownFrom45) {
  m_database->SetScanSource(DB_SCANSOURCE_UNKNOWN);
  ASSERT_NO_FATAL_FAILURE(Start());
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  Marker("beforescan");
  ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANNING);
  const std::string label = Label("detectingscansource");
  std::vector<std::string> counted;
  ASSERT_TRUE(WaitUntil([&] {
    counted.clear();
    for (const std::string& check : ChecksAfter("beforescan"))
      if (check.find(SourcePrefix("detecting", label + " (")) != std::string::npos) counted.push_back(check);
    return counted.size() >= 3;
  })) << LogText();
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(std::string::npos, counted[i].find(SourceItem("detecting", label + " (" + std::to_string(45 - i) + ")")))
        << counted[i];
  // The scan's start itself sent the plain label, before any countdown.
  std::string first;
  for (const std::string& check : ChecksAfter("beforescan"))
    if (first.empty() && check.find("<id>scansource</id>") != std::string::npos) first = check;
  EXPECT_NE(std::string::npos, first.find(SourceItem("detecting", label))) << first;
  ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANOVER);
}

// The source word and label of each scan source and preview mode, and the
// device going offline during the scan: every check then says so.
TEST_F(GuiHealthTest, ChecksDuringAScanNameTheSourceOrTheDeviceOffline) {
  const struct {
    int iSource;
    int iPreview;
    const char* szWord;
    const char* szLabel;
  } cases[] = {
      {3, 2, "adf", "previewscanningfromadf"},
      {3, 1, "adf", "scanningfromadf"},
      {4, 2, "flatbed", "previewscanningfromflatbed"},
      {4, 1, "flatbed", "scanningfromflatbed"},
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANNING);
  int round = 0;
  for (const auto& c : cases) {
    m_database->SetScanSource((EDBSCANSOURCE)c.iSource);
    m_database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, c.iPreview, false);
    const std::string marker = "case" + std::to_string(++round);
    Marker(marker);
    EXPECT_TRUE(CheckWith(marker, SourceItem(c.szWord, Label(c.szLabel)))) << c.szLabel;
  }
  Online(false);
  Marker("offline");
  ASSERT_TRUE(CheckWith("offline", "<value>false</value>")) << LogText();
  // Two more checks after the first offline one: all say offline.
  ASSERT_TRUE(WaitUntil([&] { return ChecksAfter("offline").size() >= 3; }));
  const std::vector<std::string> checks = ChecksAfter("offline");
  for (size_t i = checks.size() - 2; i < checks.size(); ++i) {
    EXPECT_NE(std::string::npos, checks[i].find("\t\t<id>deviceonline</id>\n\t\t<value>false</value>\n\t\t<text>false</text>\n"))
        << checks[i];
    EXPECT_EQ(std::string::npos, checks[i].find("scansource")) << checks[i];
  }
  ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANOVER);
}

// While suspended, the writer's idle checks send nothing, but queued tasks
// still go; resumed, the checks come again.
TEST_F(GuiHealthTest, SuspendedChecksSendNothingWhileQueuedTasksStillGo) {
  m_database->SetScanSource((EDBSCANSOURCE)3);
  ASSERT_NO_FATAL_FAILURE(Start());
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANNING);
  m_impl->SuspendHealthCheck();
  Marker("suspended");
  // Two idle checks pass unsent.
  const size_t skipped = LoggedCount("drv2g>>> healthcheck is suspended...");
  ASSERT_TRUE(WaitUntil([&] { return LoggedCount("drv2g>>> healthcheck is suspended...") >= skipped + 2; }))
      << LogText();
  Marker("stillqueued");
  EXPECT_TRUE(ChecksAfter("suspended").empty()) << Listed(ChecksAfter("suspended"));
  m_impl->ResumeHealthCheck();
  EXPECT_TRUE(CheckWith("stillqueued", SourceItem("adf", Label("scanningfromadf"))));
  ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANOVER);
}

// A scan start with the indicators off and show UI clear clears the cancel
// and message flags and sends nothing; with show UI set it shows the
// scanning dialog and the first check.
TEST_F(GuiHealthTest, AScanStartWithoutIndicatorsOnlyClearsItsFlags) {
  ASSERT_NO_FATAL_FAILURE(Start());
  DrvGuiState* st = m_impl->State();
  st->blRequestCancelPressed = true;
  st->blMessageCount = true;
  Marker("quietstart");
  ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANNING);
  Marker("quietend");
  EXPECT_FALSE(st->blRequestCancelPressed);
  EXPECT_FALSE(st->blMessageCount);
  EXPECT_FALSE(st->blScanning);
  std::vector<std::string> between;
  for (const std::string& text : PushesAfter("quietstart"))
    if (text.find("<quietend/>") == std::string::npos) between.push_back(text);
  EXPECT_TRUE(between.empty()) << Listed(between);
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANNING);
  Marker("shownstart");
  EXPECT_TRUE(st->blScanning);
  bool initializing = false, check = false;
  for (const std::string& text : After("quietend")) {
    initializing = initializing || text.find("<messagetype>initializing</messagetype>") != std::string::npos;
    check = check || text.find("<notifydevicestatus>") != std::string::npos;
  }
  EXPECT_TRUE(initializing);
  EXPECT_TRUE(check);
  ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANOVER);
}

// The values the host's changes left in the notification list reach a
// visible GUI in one task of its own; nothing goes to a hidden GUI or when
// nothing changed.
TEST_F(GuiHealthTest, UpdateValuesSendsTheChangedValuesToAVisibleGui) {
  const std::string word = m_database->LookupEdbid(DB_ID_CONTRAST)->szLexicon;
  Script({"send \t<uiready/>", "send \t<register><id>" + word + "</id></register>", "sleep 60000"});
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(PanelGot("reply='00000000000000000002'"));
  CDbDatum* contrast = m_database->Find(DB_ID_CONTRAST);
  ASSERT_NE(nullptr, contrast);
  const int step = m_database->RangeGetDefaultStep(contrast);
  const int value = m_database->GetCurrentLong(contrast) + (step > 0 ? step : 1);
  m_database->NotifyResetAll();
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(DB_ID_CONTRAST, value, false));
  Marker("hidden");
  EXPECT_EQ(OS_STS_SUCCESS, m_impl->Action(DRV_GUIACTION_UPDATEVALUES, nullptr));
  Marker("shown");
  EXPECT_EQ(1u, PushesAfter("hidden").size()) << Listed(PushesAfter("hidden"));
  ActValue(DRV_GUIACTION_SETUIVISIBLE, 1);
  EXPECT_EQ(OS_STS_SUCCESS, m_impl->Action(DRV_GUIACTION_UPDATEVALUES, nullptr));
  Marker("updated");
  const std::vector<std::string> update = PushesAfter("shown");
  ASSERT_EQ(2u, update.size()) << Listed(update);
  EXPECT_EQ(0u, update[0].find("<task bytes='")) << update[0];
  EXPECT_NE(std::string::npos, update[0].find(" reply='00000000000000000000'>\n\t<reportvalues>\n")) << update[0];
  EXPECT_NE(std::string::npos,
            update[0].find("\t\t<id>" + word + "</id>\n\t\t<value>" + std::to_string(value) + "</value>\n"))
      << update[0];
  EXPECT_EQ(std::string::npos, update[0].find("<reportstatus>")) << update[0];
  EXPECT_TRUE(drvtest::WellFormed(m_dir, update[0])) << update[0];
  m_database->NotifyResetAll();
  EXPECT_EQ(OS_STS_SUCCESS, m_impl->Action(DRV_GUIACTION_UPDATEVALUES, nullptr));
  Marker("nothing");
  EXPECT_EQ(1u, PushesAfter("updated").size()) << Listed(PushesAfter("updated"));
}

// The main enable with a GUI shows the scan UI and remembers the settings;
// without its flag it starts a scan (here without a driver: it fails);
// without a record the GUI is marked failed.
TEST_F(GuiHealthTest, MainEnableShowsTheScanUiOrStartsAScan) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CDbDatum* contrast = m_database->Find(DB_ID_CONTRAST);
  ASSERT_NE(nullptr, contrast);
  const int before = m_database->GetCurrentLong(contrast);
  Marker("enable");
  EXPECT_EQ(OS_STS_SUCCESS, ActValue(DRV_GUIACTION_MAINENABLEDS, 1));
  ASSERT_TRUE(PanelGot("<uimode>scan</uimode>"));
  const int step = m_database->RangeGetDefaultStep(contrast);
  m_database->SetCurrentLongFromId(DB_ID_CONTRAST, before + (step > 0 ? step : 1), false);
  m_database->RestoreAll();
  EXPECT_EQ(before, m_database->GetCurrentLong(contrast)) << "the enable remembered the settings";
  Marker("scan");
  EXPECT_EQ(OS_STS_FAIL, ActValue(DRV_GUIACTION_MAINENABLEDS, 0));
  Marker("scanned");
  EXPECT_EQ(1u, PushesAfter("scan").size()) << Listed(PushesAfter("scan"));
  EXPECT_EQ(OS_STS_FAIL, m_impl->Action(DRV_GUIACTION_MAINENABLEDS, nullptr));
  EXPECT_EQ((uint32_t)DRV_GUISTART_FAILED, m_impl->State()->u32StartState.load());
  EXPECT_TRUE(Logged("a_pdrvguibase is null..."));
}

}  // namespace
