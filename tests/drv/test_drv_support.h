// What the driver-core tests share: the platform objects with the driver's
// own configuration tables in a private folder, host tasks, the log, the
// double of a model's device library, and replies read back by xmllint.
#ifndef TEST_DRV_SUPPORT_H
#define TEST_DRV_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/driverentry.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvdispatch.h"
#include "drv/drv_cdrvgui.h"
#include "os/os_coscfg.h"
#include "os/os_cosxmltask.h"
#include "tests/support/platform_test.h"

namespace drvtest {

// A host task with its envelope; a negative id leaves the id out.
inline std::string Task(long a_lId, const std::string& a_body, long a_lReply = 0) {
  std::string envelope = "<task bytes='00000000000000000000'";
  if (a_lId >= 0) {
    char id[32];
    snprintf(id, sizeof id, " id='%020ld'", a_lId);
    envelope += id;
  }
  char reply[40];
  snprintf(reply, sizeof reply, " reply='%020ld'>", a_lReply);
  return envelope + reply + a_body + "</task>";
}

using testsupport::Element;
using testsupport::Status;

// An envelope field of a reply as a number; -1 when missing.
inline long Field(const std::string& a_reply, const std::string& a_name) {
  size_t at = a_reply.find(a_name + "='");
  return at == std::string::npos ? -1 : atol(a_reply.c_str() + at + a_name.size() + 2);
}

// Whether xmllint reads the text as well-formed XML.
inline bool WellFormed(const testsupport::TempDir& a_dir, const std::string& a_text) {
  static int s_iCount = 0;
  const std::string path = a_dir / ("reply" + std::to_string(++s_iCount) + ".xml");
  testsupport::WriteFileText(path, a_text);
  std::string out;
  return testsupport::RunProgram({"xmllint", "--noout", path}, &out) == 0;
}

// The platform objects of a driver in a private folder: a debug log, tracked
// memory, and a configuration store that holds the driver's own tables and
// reads the library's resources.
class DriverPlatformTest : public testsupport::PlatformTest {
 protected:
  DriverPlatformTest() : PlatformTest({"drv", "drv.log", 1, nullptr, true, false}) {}

  void SetUp() override {
    PlatformTest::SetUp();
    m_relocate = std::make_unique<testsupport::ScopedEnv>("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
    DrvCfgWriteDefaults();
    char arguments[256];
    ASSERT_TRUE(DrvCfgArguments(arguments, sizeof arguments));
    OsCfgVersion version = {};
    m_cfg = new COsCfg("drv", OS_CFG_ENTITY_UTILITY, arguments, &version, false, nullptr);
    testsupport::ExpectPrivateLayout(m_cfg);
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
    MakeLogDirectory();
  }

  // The double of a model's device library where the static-address road
  // looks for it: <system>/<model>/lib/device.so.
  void InstallStaticDevice() {
    const std::string system = m_dir / "opt", model = system + "/simmodel", lib = model + "/lib";
    for (const std::string& folder : {system, model, lib}) mkdir(folder.c_str(), 0755);
    ASSERT_EQ(0, symlink(DRV_DOUBLES_DIR "/staticdevice.so", (lib + "/device.so").c_str()));
    m_systemDirectory = system;
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, m_systemDirectory.c_str());
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, "simmodel");
  }

  size_t LogCount(const std::string& a_text) const { return testsupport::CountOf(LogText(), a_text); }

  std::unique_ptr<testsupport::ScopedEnv> m_relocate;
  std::string m_systemDirectory;
};

// A driver object on those platform objects.
class DriverObjectTest : public DriverPlatformTest {
 protected:
  void SetUp() override {
    DriverPlatformTest::SetUp();
    m_driver = std::make_unique<CDriver>(&m_published);
    ASSERT_TRUE(m_driver->IsCreated());
  }
  void TearDown() override {
    m_driver.reset();
    DriverPlatformTest::TearDown();
  }

  CDevData* m_published = nullptr;
  std::unique_ptr<CDriver> m_driver;
};

// The dispatcher with its grammar loaded over a database of the library's
// resources, a GUI bridge and a device facade without a body.
class DispatchTest : public DriverPlatformTest {
 protected:
  void SetUp() override {
    DriverPlatformTest::SetUp();
    m_database = std::make_unique<CDatabase>();
    ASSERT_TRUE(m_database->IsConstructed());
    m_gui = std::make_unique<CDrvGui>(m_database.get(), &m_dev, nullptr);
    m_fsm = std::make_unique<CDrvCommandFsm>(m_gui.get());
    m_dispatch = std::make_unique<CDrvDispatch>();
    ASSERT_EQ(OS_STS_SUCCESS, m_dispatch->Init(m_fsm.get(), m_database.get(), &m_dev, m_gui.get(), nullptr));
  }
  void TearDown() override {
    m_dispatch.reset();
    m_fsm.reset();
    m_gui.reset();
    m_database.reset();
    DriverPlatformTest::TearDown();
  }

  // Runs a task as the driver does (the reply task emptied first) and
  // gives the reply.
  std::string Run(const std::string& a_task, EOSSTS* a_pstatus = nullptr) {
    m_database->GetXmlTask()->Clear();
    const EOSSTS sts = m_dispatch->Process(a_task.c_str());
    if (a_pstatus) *a_pstatus = sts;
    m_fsm->ChangeState(m_dispatch->GetTaskRun());
    return m_database->GetXmlTask()->GetTaskBuffer();
  }

  CDev m_dev;
  std::unique_ptr<CDatabase> m_database;
  std::unique_ptr<CDrvGui> m_gui;
  std::unique_ptr<CDrvCommandFsm> m_fsm;
  std::unique_ptr<CDrvDispatch> m_dispatch;
};

}  // namespace drvtest

#endif
