// The device-manager link against the library stand-in: loading the
// halves, numbering and routing tasks, the online state, the completion of
// an open and the task catalogue's edge cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "db/db_cdatabase.h"
#include "os/os_cosmem.h"
#include "tests/dev/test_dev_link_support.h"

namespace {

using devtest::LastTask;
using devtest::Received;

class DeviceLink : public devtest::DeviceLinkTest {};

// WithParamInterface supplies GetParam(), so one test body runs for each configured model. It is a
// class of its own because every test on it has to be a TEST_P.
class EachModel : public devtest::DeviceLinkTest, public ::testing::WithParamInterface<testsupport::DbConfigModel> {};

// Every model of the DBCONFIG source opens, begins its session and comes
// out with its model configuration built from the device's inquiry.
TEST_P(EachModel, OpensAndCompletesItsOpen) {
  {
    const testsupport::DbConfigModel& model = GetParam();
    Install(model.name);
    ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
    testsupport::DeviceLibrary& feeder = Library(model.name);
    ASSERT_NE(std::string::npos, feeder.Tasks().at(0).find("id='00000000000000000001'"))
        << "the first task sent carries id 1";
    // The flatbed half is a second library in a folder named after the model plus "flatbed". Both
    // halves draw ids from one counter, so opening the flatbed uses up id 2. That is why the
    // feeder's second task is checked for id 2 only on models without a flatbed.
    if (model.blFlatbed) {
      ASSERT_STREQ((model.name + "flatbed").c_str(),
                   m_database->ConfigGetString("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER));
      ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_FLATBED));
      ASSERT_NE(std::string::npos, Library(model.name + "flatbed").Tasks().at(0).find("id='00000000000000000002'"))
          << "the next task, to either half, carries id 2";
      EXPECT_EQ(DEV_FIRMWARE_BOTH, m_link->GetFirmware());
    }
    // Each half the model has is open by now. The checks after this read what completing the open
    // left in the database, so they can't move above it.
    ASSERT_EQ(DEV_STS_SUCCESS, Begin());
    if (!model.blFlatbed) {
      EXPECT_NE(std::string::npos, feeder.Tasks().at(1).find("id='00000000000000000002'"))
          << "the next task carries id 2";
    }
    EXPECT_TRUE(m_database->ConfigExists("processreportinquirydone", DB_CONFIG_TARGET_SCANNER));
    EXPECT_TRUE(m_database->ConfigEnumExists("cameratype", "front", DB_CONFIG_TARGET_SCANNER));
    EXPECT_EQ(model.blDuplex, m_database->ConfigExists("duplex", DB_CONFIG_TARGET_SCANNER));
    EXPECT_EQ(model.blFlatbed, m_database->ConfigExists("inquiryflatbed", DB_CONFIG_TARGET_SCANNER));
    EXPECT_STREQ(model.name.c_str(), m_database->ConfigGetString("model", DB_CONFIG_TARGET_ADF));
    EXPECT_TRUE(m_database->ConfigExists("modelnamedialog", DB_CONFIG_TARGET_SCANNER)) << "the DBCONFIG section";
    // The two numbers use different scales that agree only when online: the link reports 2 for
    // online and 3 for offline, while the database value is 2 for online and 1 for offline.
    EXPECT_EQ(2, m_dev->GetDeviceStatus());
    EXPECT_EQ(2, m_database->GetCurrentLongFromId(DB_ID_DEVICEONLINE));
    EXPECT_TRUE(feeder.pfnRegistered("connectionchange"));
    EXPECT_TRUE(feeder.pfnRegistered("pnpchange"));
    // Every task the stand-in received is well-formed XML whose bytes
    // field is its length.
    std::vector<std::string> tasks = feeder.Tasks();
    if (model.blFlatbed)
      for (const std::string& task : Library(model.name + "flatbed").Tasks()) tasks.push_back(task);
    // Without a minimum count the loop below would pass on an empty list and prove nothing.
    ASSERT_GE(tasks.size(), 6u);
    for (size_t i = 0; i < tasks.size(); i++) {
      const std::string& task = tasks[i];
      // The number starts seven characters after the start of bytes=' and is twenty digits long,
      // so 00000000000000000256 reads as 256. Base 10 is given explicitly because automatic base
      // detection would take the leading zeros for octal.
      EXPECT_EQ(task.size(), strtoul(task.substr(task.find("bytes='") + 7, 20).c_str(), nullptr, 10)) << task;
      const std::string path = m_dir / ("task" + std::to_string(i) + ".xml");
      testsupport::WriteFileText(path, task);
      std::string output;
      EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", path}, &output)) << task << output;
    }
  }
}

// The model's name becomes the last part of the test name, as in
// DbConfig/EachModel.OpensAndCompletesItsOpen/name. GoogleTest needs these names to be unique and
// free of spaces and punctuation, which limits what a model may be called.
INSTANTIATE_TEST_SUITE_P(DbConfig, EachModel, ::testing::ValuesIn(testsupport::DbConfigModels()),
                         [](const ::testing::TestParamInfo<testsupport::DbConfigModel>& a_info) {
                           return a_info.param.name;
                         });

TEST_F(DeviceLink, LoadFallsBackToTheWiaNameAndRefusesAFlatbedAlreadyInTheProcess) {
  Install("simduplex");
  ASSERT_TRUE(testsupport::InstallDeviceLibrary(m_system, "simsimplex", "devicewia"));
  // With the normally named library gone, only the devicewia copy is left in this model's folder.
  // The first name has to fail and the second has to be tried for Load to succeed.
  ASSERT_EQ(0, unlink(LibraryPath("simsimplex").c_str()));
  Model("simsimplex");
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->Load(DB_FIRMWARE_ADF, false));
  EXPECT_TRUE(Logged("could not find or load DLL file..."));
  EXPECT_EQ(DB_FIRMWARE_ADF, m_link->GetFirmware());
  // Loading a half that is already held is not an error: it returns success and only leaves a line
  // in the log.
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->Load(DB_FIRMWARE_ADF, false));
  EXPECT_TRUE(Logged("The library is already in use..."));
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->InterfaceOpen(DB_FIRMWARE_ADF));
  EXPECT_EQ(1, Received(Library("simsimplex", "devicewia"), "interfaceopen")) << "the wia copy answers";

  // No modeldirectoryflatbed is configured yet, so there is no flatbed to look for and the load
  // fails. The same call gets a different answer once the entry is set below.
  EXPECT_EQ(DEV_STS_FAIL, m_link->Load(DB_FIRMWARE_FLATBED, true));
  EXPECT_TRUE(Logged("No firmware flatbed to load"));
  m_database->ConfigSetString("modeldirectoryflatbed", "simduplexflatbed", DB_CONFIG_TARGET_SCANNER);
  // The test takes hold of the flatbed library before the link does, so Load finds it already in
  // the process and answers busy. The task count of 0 further down shows that the refused load
  // sent it nothing.
  testsupport::DeviceLibrary& flatbed = Library("simduplexflatbed");
  EXPECT_EQ(DEV_STS_BUSY, m_link->Load(DB_FIRMWARE_FLATBED, true));
  EXPECT_TRUE(Logged("Flatbed library has already been loaded into this process..."));
  EXPECT_EQ(DB_FIRMWARE_ADF, m_link->GetFirmware()) << "no flatbed held";
  EXPECT_EQ(0, flatbed.pfnTaskCount());

  m_database->ConfigSetString("modeldirectoryflatbed", "../simsimplex", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ(DEV_STS_FAIL, m_link->Load(DB_FIRMWARE_FLATBED, false)) << "a model folder is one component";
  // 7 is cast in as a value that names neither half. It has to be refused with a log line that
  // carries the number.
  EXPECT_EQ(DEV_STS_FAIL, m_link->Load((EDBID_FIRMWARE)7, false));
  EXPECT_TRUE(Logged("Unrecognize a_edbidfirmware 7..."));
}

TEST_F(DeviceLink, AModelWhoseFlatbedIsServedByTheFeederSendsFlatbedTasksThere) {
  Install("simsimplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  // This model has no flatbed library. While the inquiryflatbed entry exists, a flatbed task goes
  // to the feeder's library and is logged under the feeder's tag. Once the entry is deleted, the
  // same call finds no library to answer it and fails.
  m_database->ConfigAdd("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->GetOcpButton(DB_FIRMWARE_FLATBED));
  EXPECT_EQ(1, Received(Library("simsimplex"), "getocpbutton"));
  EXPECT_TRUE(Logged("<DRV2DEV><task"));
  EXPECT_TRUE(Logged("<DEV2DRV><task"));
  EXPECT_FALSE(Logged("DRV2DEVFLATBED"));
  m_database->ConfigDelete("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ(DEV_STS_FAIL, m_link->GetOcpButton(DB_FIRMWARE_FLATBED)) << "no flatbed library: no reply";
}

TEST_F(DeviceLink, ConnectionChangesKeepTheOnlineStateAndOnlyExactlyTrueIsOnline) {
  Install("simsimplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  ASSERT_EQ(DEV_STS_SUCCESS, Begin());
  testsupport::DeviceLibrary& feeder = Library("simsimplex");
  EXPECT_EQ("usb", devtest::Wire(m_database.get(), DB_FIRMWARE_ADF));
  // The rows run in order on one link, and the wire carries over between them. The first row has
  // an empty wire element, so "usb" stays; the second sets "ether", and the later rows name no
  // wire and must still show "ether". Reordering the rows changes the expected values.
  struct Case {
    const char* szElements;
    int iStatus;
    const char* szWire;
  } cases[] = {{"<deviceonline>TRUE</deviceonline><wire></wire>", 3, "usb"},
               {"<deviceonline>true</deviceonline><wire>ether</wire>", 2, "ether"},
               {"<deviceonline>1</deviceonline>", 3, "ether"},
               {"<deviceonline>true </deviceonline>", 3, "ether"},
               {"", 3, "ether"},
               {"<deviceonline>true</deviceonline><update>x</update>", 2, "ether"}};
  for (const Case& c : cases) {
    feeder.pfnCallback("connectionchange", c.szElements, 1);
    // The callback is delivered separately from the call that raises it, so the status may be read
    // only after the wait reports delivery. Otherwise a row could see the state of the row before
    // it.
    ASSERT_EQ(0, feeder.pfnWaitDelivered(30000));
    EXPECT_EQ(c.iStatus, m_link->GetDeviceStatus()) << c.szElements;
    EXPECT_EQ(c.iStatus == 2 ? 2 : 1, m_database->GetCurrentLongFromId(DB_ID_DEVICEONLINE)) << c.szElements;
    EXPECT_EQ(c.szWire, devtest::Wire(m_database.get(), DB_FIRMWARE_ADF)) << c.szElements;
  }
  // The stand-in's own offline report, and its tasks meanwhile.
  feeder.pfnOnline(0);
  ASSERT_EQ(0, feeder.pfnWaitDelivered(30000));
  EXPECT_EQ(3, m_dev->GetDeviceStatus());
  EXPECT_EQ(DEV_STS_DISCONNECTED, m_link->GetOcpButton(DB_FIRMWARE_ADF));
}

TEST_F(DeviceLink, CallbackTextsThatNameNoLiveLinkAreIgnored) {
  Install("simsimplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  ASSERT_EQ(DEV_STS_SUCCESS, Begin());
  char buffer[256];
  // The pointer field holds the link's address plus eight bytes in hexadecimal. It is not null and
  // looks plausible, yet it matches no link, so it has to be rejected by comparison with the links
  // that exist.
  snprintf(buffer, sizeof buffer,
           "<callbackname>connectionchange</callbackname><userargumentptr>%016llx</userargumentptr>"
           "<deviceonline>false</deviceonline>",
           (unsigned long long)(uintptr_t)m_link + 8);
  // Each row is stopped by a different check: no text, an unexpected callback name, no pointer,
  // and a pointer that belongs to no link. The second row's pointer of 1 is no link either, but
  // the log line expected is the one about the name.
  struct Case {
    const char* szText;
    const char* szLog;
  } cases[] = {
      {nullptr, "a_pvArg is null..."},
      {"<callbackname>pnpchange</callbackname><userargumentptr>1</userargumentptr>",
       "Unknown callbackname <pnpchange>..."},
      {"<callbackname>connectionchange</callbackname><deviceonline>false</deviceonline>", "userargumentptr is null..."},
      {buffer, "userargumentptr names no device link..."}};
  for (const Case& c : cases) {
    CDevDevice::CallBackSetDeviceStatusAdf((void*)c.szText);
    EXPECT_TRUE(Logged(c.szLog)) << c.szLog;
    // Two of the rows say the device went offline, so a status still at 2 shows that the text was
    // dropped before it was applied.
    EXPECT_EQ(2, m_link->GetDeviceStatus()) << c.szLog;
  }
  // The entry that completes an open is given the same foreign pointer and has to fail as well.
  EXPECT_EQ(OS_STS_FAIL, CDevDevice::CompleteOpenCallbackAdf(buffer));
}

TEST_F(DeviceLink, TheFlatbedAloneStaysOnlineWhenItReportsOffline) {
  Install("simduplex");
  m_database->ConfigSetString("modeldirectoryflatbed", "simduplexflatbed", DB_CONFIG_TARGET_SCANNER);
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_FLATBED));
  // Only the flatbed was opened. An offline report for that half leaves the status at 2, while the
  // same report for the feeder half moves it to 3 and the database value to 1.
  m_link->SetDeviceStatus(DB_FIRMWARE_FLATBED, 0);
  EXPECT_EQ(2, m_link->GetDeviceStatus());
  m_link->SetDeviceStatus(DB_FIRMWARE_ADF, 0);
  EXPECT_EQ(3, m_link->GetDeviceStatus());
  EXPECT_EQ(1, m_database->GetCurrentLongFromId(DB_ID_DEVICEONLINE));
}

TEST_F(DeviceLink, TheFeederWaitsForAFlatbedThatNeverComesOnlineAndBuildsNothing) {
  Install("simduplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_FLATBED));
  // SessionBegin is called for the feeder alone, so the flatbed is open but never comes online.
  // The call still returns success. That the open was not completed shows only in the log, the
  // absent inquiry entry and the offline status.
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->SessionBegin(MessageProc, DB_FIRMWARE_ADF, nullptr, nullptr));
  EXPECT_TRUE(Logged("CompleteOpen: adf is done waiting for the flatbed...10000"));
  EXPECT_FALSE(m_database->ConfigExists("processreportinquirydone", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(3, m_link->GetDeviceStatus());
}

// The session's and the scan's edge cases, one row each: what the half
// answers, what is called, what it returns and how many tasks of the
// command the stand-in received.
TEST_F(DeviceLink, TaskCatalogueEdgeCases) {
  Install("simduplex", false);
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  testsupport::DeviceLibrary& feeder = Library("simduplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Begin());
  char report[4096];
  struct Row {
    const char* szName;
    const char* szAnswer;  // the status word of every task, null for success
    // Each call is wrapped so that it runs in the loop, after the row's answer has been set, and
    // not while the table is being built.
    std::function<EDEVSTS()> call;
    EDEVSTS edevsts;
    const char* szCommand;
    // This is the running total since the test began, not the count for one row, so the order of
    // rows matters. scanend goes 0, 1, 2, and sessionbegin is 2 because Begin() already sent one.
    // The unforced scan end that brings scanend to 2 is sent because a begin answered with
    // lampswarming still counts as a scan begun.
    int iSent;
  } rows[] = {
      {"image end without a name", nullptr, [&] { return m_link->ImageEnd(DB_FIRMWARE_ADF, ""); }, DEV_STS_SUCCESS,
       "imageend", 0},
      {"image end", nullptr, [&] { return m_link->ImageEnd(DB_FIRMWARE_ADF, "/tmp/a]]>b.tif"); }, DEV_STS_SUCCESS,
       "imageend", 1},
      {"scan end without a scan", nullptr, [&] { return m_link->ScanEnd(DB_FIRMWARE_ADF, false, false); },
       DEV_STS_SUCCESS, "scanend", 0},
      {"scan end forced", "busy", [&] { return m_link->ScanEnd(DB_FIRMWARE_ADF, true, false); }, DEV_STS_BUSY,
       "scanend", 1},
      {"scan begin with lamps warming", "lampswarming", [&] { return m_link->ScanBegin(DB_FIRMWARE_ADF, 4, false); },
       DEV_STS_LAMPSWARMINGUP, "scanbegin", 1},
      {"the scan it began ends", nullptr, [&] { return m_link->ScanEnd(DB_FIRMWARE_ADF, false, false); },
       DEV_STS_SUCCESS, "scanend", 2},
      {"output that does not fit", nullptr, [&] { return m_link->GetOutput(DB_FIRMWARE_ADF, report, 16); },
       DEV_STS_FAIL, "getoutput", 1},
      {"output without a reply", "(none)", [&] { return m_link->GetOutput(DB_FIRMWARE_ADF, report, sizeof report); },
       DEV_STS_FAIL, "getoutput", 2},
      {"output with an unknown word", "grumpy",
       [&] { return m_link->GetOutput(DB_FIRMWARE_ADF, report, sizeof report); }, DEV_STS_FAIL, "getoutput", 3},
      {"session begin not complete", "notcomplete",
       [&] { return m_link->SessionBegin(MessageProc, DB_FIRMWARE_ADF, nullptr, nullptr); }, DEV_STS_NOTCOMPLETE,
       "sessionbegin", 2},
      {"a session end after it", nullptr,
       [&] {
         // Two ends in a row add up to one sessionend task, so repeating the call sends nothing
         // more.
         m_link->SessionEnd(DB_FIRMWARE_ADF, nullptr);
         m_link->SessionEnd(DB_FIRMWARE_ADF, nullptr);
         return DEV_STS_SUCCESS;
       },
       DEV_STS_SUCCESS, "sessionend", 1},
      {"resource lock not allowed", nullptr, [&] { return m_link->ResourceLock(); }, DEV_STS_SUCCESS, "resourcelock",
       0},
      {"resource end without a begin", nullptr,
       [&] {
         // The returned success is fixed here; what this row tests is that the count of
         // resourceend tasks stays at 0.
         m_link->ResourceEnd();
         return DEV_STS_SUCCESS;
       },
       DEV_STS_SUCCESS, "resourceend", 0},
      {"resource lock allowed", "notowner",
       [&] {
         // Until this is set, ResourceLock returns success without sending a task, as an earlier
         // row shows. Afterwards the task really goes out and the device's own answer, notowner,
         // comes back.
         m_link->SetAllowResourceLock(true);
         return m_link->ResourceLock();
       },
       DEV_STS_NOTOWNER, "resourcelock", 1},
      {"an unknown status word", "bogusword", [&] { return m_link->SetupBegin(DB_FIRMWARE_ADF, true); }, DEV_STS_FAIL,
       "setupbegin", 1},
      {"a word the link maps to failure", "endofinput", [&] { return m_link->SetupEnd(DB_FIRMWARE_ADF, false); },
       DEV_STS_FAIL, "setupend", 1},
  };
  for (const Row& row : rows) {
    // Answers stay in force until they are cleared, so without this a row that expects success
    // would inherit the previous row's status word.
    feeder.pfnAnswer(nullptr, nullptr);
    if (row.szAnswer) feeder.pfnAnswer("*", row.szAnswer);
    EXPECT_EQ(row.edevsts, row.call()) << row.szName;
    EXPECT_EQ(row.iSent, Received(feeder, row.szCommand)) << row.szName;
  }
  // The characters ]]> in a file name would end the CDATA section early. The name is therefore
  // split, with ]] closing one section and > opening the next, and a parser joins the two parts
  // back into the original name.
  EXPECT_NE(std::string::npos,
            LastTask(feeder, "imageend").find("<imagefilename><![CDATA[/tmp/a]]]]><![CDATA[>b.tif]]>"));
  EXPECT_TRUE(Logged("unrecognized device status...<grumpy>"));
  // Of the output rows, only the one with the unknown status word has a reply that exists and fits
  // the buffer. So a call can return failure and still have filled the caller's buffer.
  EXPECT_NE(std::string::npos, std::string(report).find("<reportstatus>")) << "the body was copied";
}

TEST_F(DeviceLink, AnEndOfOutputDuringANotifiedScanEmptiesTheFeeder) {
  Install("simduplex", false);
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  testsupport::DeviceLibrary& feeder = Library("simduplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Begin());
  // The stored value starts at 1, meaning empty, so the 2 returned next has to come from the
  // device.
  Allow(DB_ID_FEEDERLOADED, {1, 2}, 1);
  EXPECT_EQ(2, m_link->IsFeederLoaded()) << "the device says paper is there";
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->ScanBegin(DB_FIRMWARE_ADF, 1, true));
  EXPECT_NE(std::string::npos, LastTask(feeder, "scanbegin").find("<notificationonly>true</notificationonly>"));
  char report[4096];
  // Having no image ready is a passing state and leaves the feeder loaded. Only the end of output
  // below turns the answer to 1.
  feeder.pfnAnswer("getoutput", "noimageready");
  EXPECT_EQ(DEV_STS_NOIMAGEAVAILABLE, m_link->GetOutput(DB_FIRMWARE_ADF, report, sizeof report));
  EXPECT_EQ(2, m_link->IsFeederLoaded());
  feeder.pfnAnswer("getoutput", "endofoutput");
  EXPECT_EQ(DEV_STS_ENDOFJOB, m_link->GetOutput(DB_FIRMWARE_ADF, report, sizeof report));
  EXPECT_EQ(1, m_link->IsFeederLoaded());
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->ScanEnd(DB_FIRMWARE_ADF, false, true));
  // While scanning, the log writes 0 for an empty feeder where the call itself returns 1.
  EXPECT_TRUE(Logged("IsFeederLoaded (scanning): 0"));
}

TEST_F(DeviceLink, SettingElementsGoToTheRightHalfOrAreNotSent) {
  Install("simduplex", false);
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  testsupport::DeviceLibrary& feeder = Library("simduplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Begin());
  Allow(DB_ID_PAPERSOURCE, {2, 3}, 2);
  DeviceData(DB_ID_PAPERSOURCE);
  // The call names the flatbed half, but the task is looked for, and found, at the feeder.
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->SetConfig(DB_FIRMWARE_FLATBED, DB_ID_PAPERSOURCE));
  EXPECT_NE(std::string::npos, LastTask(feeder, "setconfig").find("<papersource>adf</papersource>"))
      << "the scan need not come from the flatbed";
  Allow(DB_ID_DEVICEONLINE, {1, 2}, 2);
  EXPECT_EQ(DEV_STS_FAIL, m_link->SetConfig(DB_FIRMWARE_ADF, DB_ID_DEVICEONLINE));
  EXPECT_TRUE(Logged("Failed to add lexicon id and value to XML task"));
  // The one task counted is the paper source's, so the online setting was refused before anything
  // was sent.
  EXPECT_EQ(1, Received(feeder, "setconfig"));
  // The background has no object until a rule gives it one.
  EXPECT_EQ(DEV_STS_FAIL, m_link->SetConfig(DB_FIRMWARE_ADF, DB_ID_BACKGROUND));
  EXPECT_TRUE(Logged("Unrecognized a_edbid...14"));
  EXPECT_EQ(DEV_STS_FAIL, m_link->SendMeterCommand(DB_FIRMWARE_ADF, (EDEVCMDTYPE)5, DB_ID_METERTRAY, nullptr));
  EXPECT_TRUE(Logged("Device Command Type is undefined! No command was issued. EDEVCMDTYPE...5"));

  // The page count starts at 0, the get below stores the 1234 that the device reports, and the set
  // sends that same 1234 back. The set's check therefore depends on the get having run first.
  Allow(DB_ID_METERPAGECOUNT, {0, 1000000, 1}, 0);
  DeviceData(DB_ID_METERPAGECOUNT);
  m_database->ConfigAdd("usedevicetypecommandset", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->SendMeterCommand(DB_FIRMWARE_ADF, DEV_CMDTYPE_GET, DB_ID_METERPAGECOUNT, "adf"));
  EXPECT_EQ(1234, m_database->GetCurrentLongFromId(DB_ID_METERPAGECOUNT));
  const std::string meter = LastTask(feeder, "passthroughdevicemanager");
  EXPECT_NE(std::string::npos,
            meter.find("\t<passthroughdevicemanager>\n\t\t<getmeter>\n\t\t\t<devicetype>adf</devicetype>"))
      << meter;
  // The call returns the flag as it stood and stores the new value. This one shows that a get left
  // the flag down, and it clears the way for the check after the set.
  EXPECT_FALSE(m_dev->SetUpdateMeters(false));
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->SendMeterCommand(DB_FIRMWARE_ADF, DEV_CMDTYPE_SET, DB_ID_METERPAGECOUNT, "adf"));
  EXPECT_NE(std::string::npos, LastTask(feeder, "setmeter").find("<meterpagecount>1234</meterpagecount>"));
  EXPECT_TRUE(m_dev->SetUpdateMeters(false)) << "a set raises the update-meters flag";
}

TEST_F(DeviceLink, DiagnosticsTheModelDoesNotListLeaveAnEmptyLog) {
  Install("simduplex", false);
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  testsupport::DeviceLibrary& feeder = Library("simduplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Begin());
  DeviceLog log = {};
  snprintf(log.szFileName, sizeof log.szFileName, "%s", (m_dir / "diag.txt").c_str());
  // The value "on" is passed to both diagnostics, but only the diagtray task carries it. The
  // second call also shows that the log record may be null.
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->DiagnosticRun("diagimagetest", "on", &log));
  const std::string task = LastTask(feeder, "diagnosticrun");
  EXPECT_NE(std::string::npos, task.find("<diagnostictype>diagimagetest</diagnostictype>"));
  EXPECT_EQ(std::string::npos, task.find("diagnosticvalue"));
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->DiagnosticRun("diagtray", "on", nullptr));
  EXPECT_NE(std::string::npos, LastTask(feeder, "diagnosticrun").find("<diagnosticvalue>on</diagnosticvalue>"));
  // 99 is planted so that the 0 found afterwards must have been written by the call. A diagnostic
  // the model does not list sends no task, so the count stays at 2, and the call still returns
  // success with an empty file.
  log.iDataSize = 99;
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->DiagnosticRun("diagunknown", "on", &log));
  EXPECT_EQ(2, Received(feeder, "diagnosticrun"));
  EXPECT_EQ(0, log.iDataSize);
  EXPECT_TRUE(testsupport::FileExists(m_dir / "diag.txt"));
  EXPECT_EQ("", testsupport::ReadFileText(m_dir / "diag.txt"));
  // The folder does not exist, so even the empty log can't be created, and this is the case where
  // an unlisted diagnostic fails.
  snprintf(log.szFileName, sizeof log.szFileName, "%s", (m_dir / "no/such/folder/diag.txt").c_str());
  EXPECT_EQ(DEV_STS_FAIL, m_link->DiagnosticRun("diagunknown", "on", &log));
  EXPECT_TRUE(Logged("Return task is NULL for 'unsupported' diagnostic...diagunknown"));

  m_database->ConfigSetNumber("diagendtime", 2500, DB_CONFIG_TARGET_SCANNER);
  // Messages recorded earlier would spoil the count of two: one shown with the configured 2500 as
  // its timeout, then one that clears it.
  s_messages.clear();
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->DiagnosticEnd(DB_FIRMWARE_ADF));
  ASSERT_EQ(2u, s_messages.size());
  EXPECT_EQ(DEV_MSG_SHOW, s_messages[0].edevmsg);
  EXPECT_EQ(2500, s_messages[0].iTimeout);
  EXPECT_EQ(DEV_MSG_CLEAR, s_messages[1].edevmsg);
}

TEST_F(DeviceLink, AFailingFlatbedEndsTheFeedersResourceSessionAgain) {
  Install("simduplex");
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_FLATBED));
  testsupport::DeviceLibrary& feeder = Library("simduplex");
  testsupport::DeviceLibrary& flatbed = Library("simduplexflatbed");
  // The feeder accepts its resource session first and the flatbed then refuses. The caller gets
  // the flatbed's busy, and the feeder must not be left holding a session.
  flatbed.pfnAnswer("resourcebegin", "busy");
  EXPECT_EQ(DEV_STS_BUSY, m_link->ResourceBegin(true));
  EXPECT_NE(std::string::npos, LastTask(feeder, "resourcebegin").find("<disconnectwontunlock>true"));
  EXPECT_EQ(1, Received(feeder, "resourceend")) << "the feeder's resource session is ended again";
  m_link->ResourceEnd();
  EXPECT_EQ(1, Received(feeder, "resourceend")) << "the resource-begun flag stayed clear";
  flatbed.pfnAnswer(nullptr, nullptr);
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->ResourceBegin(false));
  m_link->ResourceEnd();
  // The feeder's total of 2 is the undo after the failed begin plus this normal end. The flatbed
  // has only 1, because the begin it refused was never followed by an end.
  EXPECT_EQ(2, Received(feeder, "resourceend"));
  EXPECT_EQ(1, Received(flatbed, "resourceend"));
}

TEST_F(DeviceLink, ReadsIntoTheCallersRecordsAndBuffers) {
  Install("simduplex", false);
  ASSERT_EQ(DEV_STS_SUCCESS, Open(DB_FIRMWARE_ADF));
  ASSERT_EQ(DEV_STS_SUCCESS, Begin());
  char* meters = nullptr;
  EXPECT_EQ(DEV_STS_FAIL, m_link->GetConsumableMeters(nullptr));
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->GetConsumableMeters(&meters));
  ASSERT_NE(nullptr, meters);
  EXPECT_NE(std::string::npos, std::string(meters).find("<rollers>17</rollers>"));
  // The call hands over a buffer that the caller owns and releases with OsMemFree.
  OsMemFree(meters);

  Allow(DB_ID_LOG, {1, 2, 3}, 1);
  DeviceLog log = {};
  log.edbidfirmware = DB_FIRMWARE_ADF;
  log.u32LogType = 1;
  EXPECT_EQ(DEV_STS_SUCCESS, m_link->GetLog(&log));
  // The log's name is the lexicon word for type 1, and its file name is that word with .log added.
  // The expected text is looked up in the database so that the test does not fix the word itself.
  const char* word = m_database->LookupDbEnum(m_database->LookupEdbid(DB_ID_LOG), 1)->szLexicon;
  EXPECT_STREQ(word, log.szName);
  EXPECT_EQ(std::string(word) + ".log", log.szFileName);
  // The log data also belongs to the caller, and it has to be released before the record is used
  // again for the next request.
  OsMemFree(log.pData);
  // 999 is not one of the allowed values 1 to 3, so there is no word to look up and the call
  // fails.
  log.u32LogType = 999;
  EXPECT_EQ(DEV_STS_FAIL, m_link->GetLog(&log));
  EXPECT_TRUE(Logged("Unable to find the lookup for logtype..."));
}

// The driver core asks the model's library named "device" which scanners
// a static address names, in a fixed task of its own, and closes it again.
TEST_F(DeviceLink, TheDeviceLibraryAnswersAStaticAddressWithItsDeviceList) {
  ASSERT_TRUE(testsupport::InstallDeviceLibraries(m_system, "device", false));
  ASSERT_TRUE(testsupport::InstallDeviceLibrary(m_system, "named", "other"));
  char open[4096];
  // The arguments fill the caller name, the address, the outgoing port and the incoming port in
  // that order, so 5002 is the lockportin expected in the reply. The byte count and id are
  // constants here and don't come from the link's numbering.
  snprintf(open, sizeof open,
           "<task bytes='00000000000000000256' id='00000000000000000001' reply='00000000000000000000'>\n"
           "\t<interfaceopen>\n\t\t<callername>%s</callername>\n\t\t<staticip>\n"
           "\t\t\t<ipdns><![CDATA[%s]]></ipdns>\n\t\t\t<lockportout>%s</lockportout>\n"
           "\t\t\t<lockportin>%s</lockportin>\n\t\t</staticip>\n\t</interfaceopen>\n</task>",
           "rozu", "10.1.2.3", "5001", "5002");
  char close[] =
      "<task bytes='00000000000000000256' id='00000000000000000001' reply='00000000000000000000'>\n"
      "\t<interfaceclose>\n\t</interfaceclose>\n</task>";
  // The library is loaded and called directly, without a CDevDevice, so nothing here depends on an
  // open or a session.
  testsupport::DeviceLibrary device(LibraryPath("simsimplex"));
  ASSERT_NE(nullptr, device.pfnScannerEntry);
  std::string reply = device.pfnScannerEntry(open);
  EXPECT_NE(std::string::npos, reply.find("<status>success</status>"));
  // The later searches start at this position, so the address and port have to appear within or
  // after the device list and not earlier in the reply.
  const size_t list = reply.find("<reportdevicelist>");
  ASSERT_NE(std::string::npos, list) << reply;
  EXPECT_NE(std::string::npos, reply.find("<ipdns><![CDATA[10.1.2.3]]></ipdns>", list));
  EXPECT_NE(std::string::npos, reply.find("<lockportin>5002</lockportin>", list));
  EXPECT_NE(std::string::npos, std::string(device.pfnScannerEntry(close)).find("<status>success</status>"));
  // The same open text goes to a library with another file name, which makes the name the only
  // difference that can explain the missing list.
  testsupport::DeviceLibrary other(LibraryPath("named", "other"));
  ASSERT_NE(nullptr, other.pfnScannerEntry);
  EXPECT_EQ(std::string::npos, std::string(other.pfnScannerEntry(open)).find("<reportdevicelist>"))
      << "only the library named device knows static addresses";
}

}  // namespace
