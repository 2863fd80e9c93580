// The GUI manager's choice of the program and its creation on demand, the
// facade's bounce, the GUI object's record checks, the interface lock and
// the waits on the GUI signal event.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "drv/drv_cdrvguiimpl.h"
#include "os/os_cossync.h"
#include "tests/drv/test_drv_gui_support.h"

namespace {

using guitest::GuiTest;
using guitest::WaitUntil;

// Large enough for the record of any action.
union AnyRecord {
  CDrvGuiBase base;
  CDrvGuiValue value;
  CDrvGuiInterfaceLock lock;
  CDrvGuiMessageManager message;
  CDrvGuiMessageManagerAndWaitForOk ok;
  CDrvGuiDisplayMessageManager display;
  AnyRecord() : message() {}
};

class GuiManagerTest : public GuiTest {
 protected:
  // A file the manager finds but that cannot be run: the GUI object is
  // made and its start fails at the spawn.
  std::string NotAProgram() {
    const std::string path = m_dir / "panelfile";
    testsupport::WriteFileText(path, "not a program");
    chmod(path.c_str(), 0644);
    return path;
  }
  void Indicators(bool a_blOn, int a_iMode) {
    if (!m_database->Find(DB_ID_INDICATORSMODE)) LoadModel();
    m_database->SetCurrentLongFromId(DB_ID_INDICATORS, a_blOn ? 2 : 1, true);
    CDbDatum* mode = m_database->Find(DB_ID_INDICATORSMODE);
    ASSERT_NE(nullptr, mode);
    m_database->EnumDeleteAllItems(mode);
    m_database->EnumAddItem(mode, a_iMode);
  }
};

TEST_F(GuiManagerTest, ForceGuiNoneAnswers49ToEveryActionButTheMessageProcedure) {
  testsupport::ScopedEnv none("VSQ_FORCEGUI", "NONE");
  m_database->ConfigSetString("ui", "scanpanel", DB_CONFIG_TARGET_SCANNER);
  MakeGui();
  for (int action = DRV_GUIACTION_UNDEFINED; action <= DRV_GUIACTION_LAST; ++action) {
    AnyRecord record;
    record.base.edrvguiaction = (EDRVGUIACTION)action;
    const EOSSTS sts = m_gui->Action((EDRVGUIACTION)action, &record.base);
    if (action == DRV_GUIACTION_DISPLAYMESSAGEMANAGER) {
      EXPECT_EQ(OS_STS_SUCCESS, sts);
      EXPECT_NE(nullptr, record.display.pfnMessageProc);
    } else {
      EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, sts) << action;
    }
  }
  EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, Act(DRV_GUIACTION_DISPLAYMESSAGEMANAGER));
  EXPECT_TRUE(Logged("gui>>> TWAIN GUI set to 'none'..."));
  EXPECT_FALSE(Logged("scanpanel -->"));
}

TEST_F(GuiManagerTest, TheModelsUiNamesTheProgramBesideTheHomeDirectory) {
  const std::string home = m_dir / "home";
  mkdir(home.c_str(), 0755);
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY, home.c_str());
  m_database->ConfigSetString("ui", "scanpanel", DB_CONFIG_TARGET_SCANNER);
  MakeGui();
  EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, Act(DRV_GUIACTION_NOGUI));
  EXPECT_TRUE(Logged("gui>>> scanpanel --> <" + home + "/scanpanel>")) << LogText();
  EXPECT_TRUE(Logged("gui>>> TWAIN GUI executable (" + home + "/scanpanel) not found! GUI will not be loaded"));
  // Every source of the choice before the model's was asked, in its own words.
  for (const char* line : {"gui>>> VSQ_FORCEGUI...<>", "gui>>> DRV_CFGTAGLOCAL_FORCE_SCANPANEL...<>",
                           "gui>>> OS_CFGTAG_FORCE_GUI...<>"})
    EXPECT_TRUE(Logged(line)) << line;
}

// Any other text is the program's path, a wildcard resolved to the match.
TEST_F(GuiManagerTest, AnyOtherUiTextIsThePathWildcardsResolved) {
  const std::string file = NotAProgram();
  m_database->ConfigSetString("ui", (m_dir / "panel*").c_str(), DB_CONFIG_TARGET_SCANNER);
  MakeGui();
  // The first action that needs a GUI makes and starts it: NOGUI answers 1.
  EXPECT_EQ(OS_STS_FAIL, Act(DRV_GUIACTION_NOGUI));
  EXPECT_TRUE(WaitUntil([&] { return Logged("Failed to launch the GUI...<" + file + ">"); })) << LogText();
}

TEST_F(GuiManagerTest, TwainDirectHostsHaveNoGuiUnlessAVariableNamesOne) {
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION, "/opt/x/TwainDirect.OnTwain.exe");
  m_database->ConfigSetString("ui", "scanpanel", DB_CONFIG_TARGET_SCANNER);
  MakeGui();
  EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, Act(DRV_GUIACTION_ISGUIRUNNING));
  EXPECT_TRUE(Logged("assistant>>> TwainDirect.OnTwain.exe detected, turning the GUI off..."));
  m_gui.reset();
  UsePanel(NotAProgram());
  MakeGui();
  EXPECT_EQ(OS_STS_FAIL, Act(DRV_GUIACTION_NOGUI));
}

TEST_F(GuiManagerTest, ARecordOfAnotherActionIsRefused) {
  UsePanel(NotAProgram());
  MakeGui();
  CDrvGuiMessageManager record = {};
  record.edrvguiaction = DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK;
  ASSERT_EQ(OS_STS_FAIL, Act(DRV_GUIACTION_NOGUI));
  EXPECT_EQ(OS_STS_FAIL, m_gui->Action(DRV_GUIACTION_MESSAGEMANAGER, &record));
  EXPECT_TRUE(Logged("Bad CDrvGuiBase...13 != 12"));
  // An interface lock before any GUI object exists takes no lock.
  m_gui.reset();
  MakeGui();
  CDrvGuiInterfaceLock lock = {{DRV_GUIACTION_INTERFACELOCK}, "test"};
  EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, m_gui->Action(DRV_GUIACTION_INTERFACELOCK, &lock));
}

TEST_F(GuiManagerTest, AMultifeedCreatesTheGuiOnlyWithErrorIndicators) {
  UsePanel(NotAProgram());
  m_cfg->Set(DRV_CFGSECTION_DSIDENTITY, 1008, "5");
  Indicators(false, 4);
  MakeGui();
  EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, Message(DEV_DLG_SCANNING, DEV_MSG_MULTIFEED, nullptr, DEV_BUTTONS_OK));
  EXPECT_FALSE(Logged("CreateDrvGuiImpl triggered"));
  // A clear never creates it either.
  EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, Message(DEV_DLG_SCANNING, DEV_MSG_SHOW, nullptr, DEV_BUTTONS_NONE));
  m_gui.reset();
  Indicators(true, 4);
  MakeGui();
  CDrvGuiMessageManager record = {};
  record.edrvguiaction = DRV_GUIACTION_MESSAGEMANAGER;
  record.edevdlg = DEV_DLG_SCANNING;
  record.edevmsg = DEV_MSG_MULTIFEED;
  record.iTimeout = 8;
  record.edevbuttons = DEV_BUTTONS_OK;
  m_gui->Action(DRV_GUIACTION_MESSAGEMANAGER, &record);
  EXPECT_TRUE(Logged("gui>>> CreateDrvGuiImpl triggered...DRV_GUIACTION_MESSAGEMANAGER"));
  EXPECT_EQ(3, record.iTimeout);
}

TEST_F(GuiManagerTest, ForceGuiBounceReplacesTheGuiAtTheNextClear) {
  UsePanel(NotAProgram());
  Indicators(true, 4);
  for (const char* bounce : {"1", "0"}) {
    m_cfg->Set(DRV_CFGSECTION_DSIDENTITY, 1006, bounce);
    MakeGui();
    Message(DEV_DLG_SCANNING, DEV_MSG_MULTIFEED, nullptr, DEV_BUTTONS_OK);
    EXPECT_EQ(OS_STS_FAIL, Act(DRV_GUIACTION_NOGUI));
    EXPECT_EQ(OS_STS_SUCCESS, ActValue(DRV_GUIACTION_MESSAGEMANAGERCLEAR, DEV_DLG_SCANNING));
    // After a bounce the new manager has no GUI until something asks again.
    const EOSSTS visible = Act(DRV_GUIACTION_GETUIVISIBLE);
    EXPECT_EQ(bounce[0] == '1' ? DRV_GUI_STS_NOGUIMANAGER : OS_STS_FAIL, visible) << bounce;
    m_gui.reset();
  }
}

// A retired bridge (its driver is going) makes and starts no GUI, whether
// or not it made one before: every action that would answers 49, as
// without a GUI, and so does every message; the stop still reaches a GUI
// object made before.
TEST_F(GuiManagerTest, ARetiredBridgeMakesAndStartsNoGui) {
  UsePanel(NotAProgram());
  Indicators(true, 4);
  struct Row {
    const char* name;
    EDRVGUIACTION action;
  };
  const Row rows[] = {{"message", DRV_GUIACTION_MESSAGEMANAGER}, {"start", DRV_GUIACTION_START},
                      {"noGui", DRV_GUIACTION_NOGUI}, {"setState", DRV_GUIACTION_SETSTATE}};
  auto act = [&](EDRVGUIACTION a_e) {
    if (a_e == DRV_GUIACTION_MESSAGEMANAGER)
      return Message(DEV_DLG_SCANNING, DEV_MSG_MULTIFEED, nullptr, DEV_BUTTONS_OK);
    if (a_e == DRV_GUIACTION_SETSTATE) return ActValue(a_e, DRV_GUISTATE_SCANNING);
    return Act(a_e);
  };
  for (const bool madeBefore : {false, true}) {
    MakeGui();
    if (madeBefore) {
      ASSERT_EQ(OS_STS_FAIL, Act(DRV_GUIACTION_NOGUI)) << "the GUI object is made";
    }
    const size_t starts = LogCount("thr>>> starting <GuiStart>");
    const size_t made = LogCount("CreateDrvGuiImpl triggered");
    m_gui->Retire();
    for (const Row& row : rows) {
      const bool reachesObject = madeBefore && row.action != DRV_GUIACTION_MESSAGEMANAGER &&
                                 row.action != DRV_GUIACTION_START;
      const EOSSTS sts = act(row.action);
      if (!reachesObject) {
        EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, sts) << row.name << " " << madeBefore;
      }
    }
    EXPECT_EQ(starts, LogCount("thr>>> starting <GuiStart>")) << madeBefore << LogText();
    EXPECT_EQ(made, LogCount("CreateDrvGuiImpl triggered")) << madeBefore;
    // Without a GUI object the stop, too, answers 49.
    const EOSSTS object = madeBefore ? OS_STS_SUCCESS : DRV_GUI_STS_NOGUIMANAGER;
    EXPECT_EQ(object, Act(DRV_GUIACTION_STOP)) << madeBefore;
    EXPECT_EQ(object, Act(DRV_GUIACTION_NOGUI)) << madeBefore;
    m_gui.reset();
  }
}

// A bounce on a retired bridge stops its GUI and makes a manager that is
// retired as well: the next message makes no GUI.
TEST_F(GuiManagerTest, ABounceOfARetiredBridgeMakesNoGuiAfterwards) {
  UsePanel(NotAProgram());
  Indicators(true, 4);
  m_cfg->Set(DRV_CFGSECTION_DSIDENTITY, 1006, "1");
  MakeGui();
  Message(DEV_DLG_SCANNING, DEV_MSG_MULTIFEED, nullptr, DEV_BUTTONS_OK);
  ASSERT_EQ(1u, LogCount("CreateDrvGuiImpl triggered")) << LogText();
  m_gui->Retire();
  EXPECT_EQ(OS_STS_SUCCESS, ActValue(DRV_GUIACTION_MESSAGEMANAGERCLEAR, DEV_DLG_SCANNING));
  ASSERT_TRUE(Logged("gui>>> bounce...")) << LogText();
  EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, Message(DEV_DLG_SCANNING, DEV_MSG_MULTIFEED, nullptr, DEV_BUTTONS_OK));
  EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, Act(DRV_GUIACTION_NOGUI));
  EXPECT_EQ(1u, LogCount("CreateDrvGuiImpl triggered")) << LogText();
}

// ---------------------------------------------------------------------------
// The interface lock and the waits, on a GUI object of its own.

class GuiLockTest : public GuiManagerTest {
 protected:
  void MakeImpl(const std::string& a_path) {
    m_impl = std::make_unique<CDrvGuiImpl>(m_database.get(), m_dev.get(), nullptr, a_path.c_str());
    ASSERT_TRUE(m_impl->IsConstructed());
  }
  void TearDown() override {
    m_impl.reset();
    GuiManagerTest::TearDown();
  }
  std::unique_ptr<CDrvGuiImpl> m_impl;
};

TEST_F(GuiLockTest, TheLockIsRecursiveAndASecondThreadWaitsForTheLastUnlock) {
  MakeImpl("x");
  m_impl->InterfaceLock("first");
  m_impl->InterfaceLock("first");
  // An unlock from a thread that holds no level is ignored.
  std::thread([&] { m_impl->InterfaceUnlock("stranger"); }).join();
  m_impl->InterfaceUnlock("first");
  // One level is left: the lock word cannot be had from another thread.
  void volatile** word = &m_impl->State()->pvInterfaceLock;
  bool had = true;
  std::thread([&] {
    had = COsSync::SpinLockNoWait(word) == OS_STS_SUCCESS;
    if (had) COsSync::SpinUnlock(word);
  }).join();
  EXPECT_FALSE(had);
  std::atomic<bool> taken{false};
  std::thread second([&] {
    m_impl->InterfaceLock("second");
    taken = true;
    m_impl->InterfaceUnlock("second");
  });
  m_impl->InterfaceUnlock("first");
  second.join();
  EXPECT_TRUE(taken);
  EXPECT_TRUE(Logged("InterfaceUnlock: stranger is not the owner, ignored..."));
  EXPECT_TRUE(Logged("InterfaceUnlock: second 0"));
}

TEST_F(GuiLockTest, AfterUiReadyTheLockIsNoLongerTaken) {
  MakeImpl("x");
  m_impl->InterfaceLock("before");
  m_impl->DispatcherUiReady(nullptr, 0);
  std::atomic<bool> through{false};
  std::thread([&] {
    m_impl->InterfaceLock("after");
    through = true;
  }).join();
  EXPECT_TRUE(through);
  // A level taken before the GUI was ready is still released.
  m_impl->InterfaceUnlock("before");
  EXPECT_TRUE(Logged("InterfaceUnlock: before 0"));
}

TEST_F(GuiLockTest, WaitForGuiTimesOutThenGivesUpAtOnceOnAFailedStart) {
  m_database->SetModelName(DB_FIRMWARE_ADF, "");
  MakeImpl(NotAProgram());
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->Action(DRV_GUIACTION_START, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return m_impl->State()->possyncGui.load() != nullptr; }));
  EXPECT_EQ(DRV_GUI_STS_BUSY, m_impl->WaitForGui(300));
  // A wait far longer than any test: only the failed start can end it, and
  // its result tells which did.
  const long kLongerThanAnyTest = 24L * 3600 * 1000;
  EOSSTS late = OS_STS_SUCCESS;
  std::atomic<bool> ended{false};
  std::thread waiter([&] {
    late = m_impl->WaitForGui(kLongerThanAnyTest);
    ended = true;
  });
  // The model becomes known: the start goes on to the spawn, which fails.
  m_database->SetModelName(DB_FIRMWARE_ADF, "simduplex");
  const bool gaveUp = WaitUntil([&] { return ended.load(); });
  // A waiter that missed the failure is let go, so that the test ends.
  if (!gaveUp) m_impl->State()->u32StartState = DRV_GUISTART_FAILED;
  waiter.join();
  EXPECT_TRUE(gaveUp) << "the wait did not end on the failed start" << LogText();
  EXPECT_EQ(OS_STS_FAIL, late);
  EXPECT_EQ(DB_INFOBUTTON_CANCEL, m_impl->TestInfoBox(-1));
}

// A GUI that sends commands before its uiready: the dispatcher and the
// reader run them at once instead of waiting for a uiready that only they
// could take in.  The device is offline and show UI is off, so that the
// message each command shows first asks for a ready GUI.
TEST_F(GuiLockTest, TheGuisOwnCommandsBeforeUiReadyNeverMakeItsThreadsWait) {
  const struct {
    const char* szCommand;
    const char* szShown;
  } cases[] = {
      {"send \t<uivisible/>", "<messagetype>deviceoffline</messagetype>"},  // on the dispatcher
      {"send \t<requestscancancel/>", "<messagetype>canceling</messagetype>"},  // on the reader
  };
  UsePanel();
  for (const auto& c : cases) {
    unlink(m_transcript.c_str());
    Script({c.szCommand, "send \t<uiready/>", "sleep 60000"});
    MakeImpl(DRV_SCANPANEL_PATH);
    m_impl->State()->ablDialogShown[DRV_GUIDIALOG_SCANNING] = true;
    ASSERT_EQ(OS_STS_SUCCESS, m_impl->Action(DRV_GUIACTION_START, nullptr));
    EXPECT_TRUE(PanelGot("reply='00000000000000000002'")) << c.szCommand << LogText();
    EXPECT_TRUE(PanelGot(c.szShown)) << c.szCommand;
    EXPECT_FALSE(Logged("Error waiting on the GUI")) << c.szCommand;
    // Stopped first, as the driver does before it lets a bridge go.
    m_impl->Action(DRV_GUIACTION_STOP, nullptr);
    m_impl.reset();
  }
}

}  // namespace
