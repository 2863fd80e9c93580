// Every writer of a kept device-data file killed at every step its work
// reaches (SIGKILL, in a forked child), and the history's append cut short
// (a full disk) or cut and then killed (a death or a power cut inside the
// write).  A second child on the same folders is the next start: it opens
// the store and checks that every kept file reads with the library's own
// reading and holds its old or its new content (the new one exactly when
// the work got past the step that makes it), that every whole record
// before a cut is read, that no temporary of the dead writer is left, and
// that the next write works and reads back.  The independent history
// reader (tools/hstread.py) reads every history the table ends with, in
// one run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "db/db_cdbdatum.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_historyformat.h"
#include "dev/dev_historywhole.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"
#include "tests/dev/test_dev_support.h"
#include "tests/support/killed_writer.h"

namespace {

namespace fs = std::filesystem;
using killedwriter::Outcome;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// The colour rear brightness tells whose settings a record carries.
const int kOldBrightness = 105;
const int kNewBrightness = 7;
const unsigned int kKilledImages = 21;
const unsigned int kNextImages = 77;
const uint32_t kOldDriver = 1000000;  // "1.0"
const uint32_t kDriver = 9000000;     // "9.0", this driver

// Where the killed work had got to: the steps it reaches, and the one it
// was stopped at (or cut at).
struct Kill {
  std::vector<std::string> steps;
  size_t u64Index;     // into steps; steps.size() for a cut write
  bool blCut;
  // How often the step was passed, the killed arrival included.
  int Passed(const std::string& a_step) const {
    int passed = 0;
    for (size_t i = 0; i < steps.size() && i <= u64Index; i++) passed += steps[i] == a_step;
    return blCut ? 0 : passed;
  }
};

// What a child found wrong, handed to the parent as text.
class Findings {
 public:
  void Check(bool a_blOk, const std::string& a_what) {
    if (!a_blOk) m_text += a_what + "\n";
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// The checks run in a forked child: the next start.
std::string InNextStart(const std::function<void(Findings*)>& a_check) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    close(fds[0]);
    Findings findings;
    a_check(&findings);
    killedwriter::detail::WriteAllOf(fds[1], findings.Text().data(), findings.Text().size());
    _exit(0);
  }
  close(fds[1]);
  std::string text = killedwriter::detail::ReadToEnd(fds[0]);
  close(fds[0]);
  const int status = killedwriter::detail::WaitFor(pid);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "the next start did not end normally\n";
  return text;
}

std::string Task(const std::string& a_body) {
  return "<task id='00000000000000000042'>" + a_body + "</task>";
}

std::string Status(const std::string& a_reply) { return testsupport::Element(a_reply, "status"); }

std::string Body(long a_iMultifeed, long a_iPaperJam, long a_iOther) {
  return "<accumulators>\n\t<multifeedcount>" + std::to_string(a_iMultifeed) + "</multifeedcount>\n\t<paperjamcount>" +
         std::to_string(a_iPaperJam) + "</paperjamcount>\n\t<othererrorcount>" + std::to_string(a_iOther) +
         "</othererrorcount>\n</accumulators>";
}

std::string SetAccumulatorsTask(int a_iMultifeed, int a_iPaperJam, int a_iOther) {
  return Task("<setaccumulators><serialnumber>SN1001</serialnumber><accumulators><multifeedcount>" +
              std::to_string(a_iMultifeed) + "</multifeedcount><paperjamcount>" + std::to_string(a_iPaperJam) +
              "</paperjamcount><othererrorcount>" + std::to_string(a_iOther) +
              "</othererrorcount></accumulators></setaccumulators>");
}

// The scans of a history document, each from its "\t<scan>" to its end.
std::vector<std::string> Scans(const std::string& a_xml) {
  std::vector<std::string> scans;
  for (size_t at = a_xml.find("\t<scan>\n"); at != std::string::npos; at = a_xml.find("\t<scan>\n", at + 1))
    scans.push_back(a_xml.substr(at, a_xml.find("\t</scan>\n", at) - at));
  return scans;
}

std::string Brightness(int a_iValue) {
  return "<colorbrightness.rc00>" + std::to_string(a_iValue) + "</colorbrightness.rc00>";
}

class KilledDevDataWriters : public devtest::DeviceLayerTest {
 protected:
  struct Writer {
    std::string name;
    std::function<void()> prepare;                       // the old state, here
    std::function<void()> work;                          // in the killed child
    std::function<void(Findings*, const Kill&)> check;   // in the next start
    // The write cut short at this step (a full disk), and cut then killed
    // (a death or a power cut inside it); none for a writer without.
    const char* szCutStep;
  };

  void SetUp() override {
    DeviceLayerTest::SetUp();
    m_state = m_dir / "state";
    m_saved = m_dir / "saved";
    for (const char* folder : {"root", "second", "logs", "shared", "legacy"}) fs::create_directories(m_state + "/" + folder);
    Cfg(OS_CFGTAG_ROOTPATH, m_state + "/root");
    Cfg(OS_CFGTAG_LEGACYROOTPATH, m_state + "/root");
    Cfg(OS_CFGTAG_LOGDIRECTORY, m_state + "/logs");
    Cfg(OS_CFGTAG_DEVICEDIRECTORYSHARED, m_state + "/shared");
    Cfg(OS_CFGTAG_LEGACYDEVICEDIRECTORY, m_state + "/shared");
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
    ASSERT_TRUE(BuildModelDatabase("simduplex"));
    m_database->ConfigSetString("model", "Ovik 2600", DB_CONFIG_TARGET_ADF);
    m_database->ConfigEnumAdd("serialnumber", "SN1001", DB_CONFIG_TARGET_ADF);
    Allow(DB_ID_SERIALNUMBER, {}, 0);
    CDbDatum::DbDatumFindQuick(0, DB_ID_SERIALNUMBER, DB_BIN_MACHINE)->SetCurrentString("SN1001");
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
      Allow(DB_ID_BRIGHTNESS, {-1000, 1000, 1}, kOldBrightness, bin);
    m_data = std::make_unique<CDevData>(m_database.get(), nullptr);
    ASSERT_TRUE(m_data->IsConstructed());
    // Every next start reads a history through a store of its own; this
    // process reads one first.  Blocks of the allocator's shared kind are
    // mapped shared, so a forked child writes through to them: a child
    // that is first to open a dictionary from a history's bytes leaves this
    // process's settings dictionary with a table it can no longer free.
    fs::create_directories(Device());
    Job(1, kOldBrightness);
    CDevData warm(m_database.get(), nullptr);
    std::string word;
    ASSERT_NE("", ManageGet(&warm, &word)) << word;
  }
  void TearDown() override {
    m_data.reset();
    DeviceLayerTest::TearDown();
  }

  std::string Device() const { return m_state + "/root/simduplex/data/SN1001"; }
  std::string Second() const { return m_state + "/second/simduplex/data/SN1001"; }
  std::string History() const { return Device() + "/Ovik_2600_SN1001.hst"; }
  std::string Exports() const { return m_state + "/logs/tmp"; }

  void Save() {
    fs::remove_all(m_saved);
    fs::copy(m_state, m_saved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  void Restore() {
    fs::remove_all(m_state);
    fs::copy(m_saved, m_state, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  // One job's record, with the settings and the program given.
  void Job(unsigned int a_u32Images, int a_iBrightness, const char* a_szApplication = "/usr/bin/scanapp") {
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION, a_szApplication);
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
      CDbDatum::DbDatumFindQuick(0, DB_ID_BRIGHTNESS, bin)->SetCurrentLong(a_iBrightness);
    // Started in another year: the end time is stored whole, so that every
    // record of a job has one size whatever the clock says.
    time_t now = time(nullptr) - 400L * 24 * 3600;
    OsTimeRecord start = {};
    COsTime::ConvertTimetToSystem(&now, &start);
    m_data->CreateScanHistory(DB_FIRMWARE_ADF, m_database.get(), DEV_STS_ENDOFJOB, &start, 0, a_u32Images, 1);
  }

  // The history as manageget extracts it, through a store of this start.
  std::string ManageGet(CDevData* a_pdata, std::string* a_pword) {
    const std::string xml = m_dir / ("extract" + std::to_string(getpid()) + ".xml");
    DevDataManage manage = {};
    snprintf(manage.szId, sizeof manage.szId, "historyforserialnumber");
    snprintf(manage.szSerialNumber, sizeof manage.szSerialNumber, "SN1001");
    snprintf(manage.szFileName, sizeof manage.szFileName, "%s", xml.c_str());
    unlink(xml.c_str());
    *a_pword = a_pdata->GetDevDataXml()->ManageHistoryFromSerialNumber(false, &manage);
    return FileExists(xml) ? ReadFileText(xml) : std::string();
  }

  // Opens a store as DataEntry's open does; its answer.
  static std::string OpenStore(CDevData* a_pdata) {
    const char* reply = nullptr;
    a_pdata->DataEntry(Task("<interfaceopen><callername>table</callername></interfaceopen>").c_str(), &reply);
    return reply ? reply : "";
  }

  // What no writer may leave behind: a temporary of the replace-whole
  // writer, an export name reserved and never filled, a history put aside.
  void NothingLeftBehind(Findings* a_pfindings) {
    for (const auto& entry : fs::recursive_directory_iterator(m_state)) {
      const std::string name = entry.path().filename().string();
      const bool leftover = name.rfind(".tmp", 0) == 0 ||
                            (name.rfind("exp", 0) == 0 && entry.is_regular_file() && fs::file_size(entry.path()) == 0) ||
                            name.find(".hst.") != std::string::npos;
      a_pfindings->Check(!leftover, "left behind: " + entry.path().string());
    }
  }

  // Every history row: the old records all read, the new one exactly when
  // the work got past its append, with its own settings; then the next
  // job's record appended with the old settings and read back with them
  // after a header of this driver, the global block naming its snapshot
  // and version.
  void CheckHistory(Findings* a_pf, const Kill& a_kill, const std::string& a_oldXml, int a_iWorkBrightness) {
    CDevData next(m_database.get(), nullptr);
    a_pf->Check(Status(OpenStore(&next)) == "success", "the store's open");
    NothingLeftBehind(a_pf);
    std::string word;
    const std::string xml = ManageGet(&next, &word);
    const std::vector<std::string> before = Scans(a_oldXml), seen = Scans(xml);
    const bool appended = a_kill.Passed("history: appended") > 0;
    a_pf->Check(seen.size() == before.size() + (appended ? 1 : 0),
                "scans read " + std::to_string(seen.size()) + " (" + word + "), " + std::to_string(before.size()) +
                    " before, the record " + (appended ? "appended" : "not appended"));
    for (size_t i = 0; i < before.size() && i < seen.size(); i++)
      a_pf->Check(seen[i] == before[i], "an old record changed: " + seen[i]);
    if (appended && seen.size() > before.size()) {
      a_pf->Check(seen.back().find("<totalimagecount>" + std::to_string(kKilledImages) + "<") != std::string::npos &&
                      seen.back().find(Brightness(a_iWorkBrightness)) != std::string::npos,
                  "the killed job's record: brightness " +
                      testsupport::Element(seen.back(), "colorbrightness.rc00"));
    }
    Job(kNextImages, kOldBrightness);
    const std::string after = ManageGet(&next, &word);
    const std::vector<std::string> scans = Scans(after);
    a_pf->Check(word == "success" && scans.size() == seen.size() + 1,
                "the next record is not read back: " + std::to_string(scans.size()) + " " + word);
    if (!scans.empty())
      a_pf->Check(scans.back().find("<totalimagecount>" + std::to_string(kNextImages) + "<") != std::string::npos &&
                      scans.back().find(Brightness(kOldBrightness)) != std::string::npos,
                  "the last record read is not the next job's: images " +
                      testsupport::Element(scans.back(), "totalimagecount") + ", brightness " +
                      testsupport::Element(scans.back(), "colorbrightness.rc00") + " for " +
                      std::to_string(kNextImages) + ", " + std::to_string(kOldBrightness));
    const std::string file = ReadFileText(History());
    devhistory::WholePart whole;
    devhistory::FindWholePart((const unsigned char*)file.data(), file.size(), &whole);
    a_pf->Check(whole.u64Size == file.size(), "the history is cut after the next record");
    a_pf->Check(whole.blHeader && whole.u32HeaderVersion == kDriver, "the next record follows no header of this driver");
    if (file.size() >= devhistory::kGlobalBlockSize) {
      const unsigned char* block = (const unsigned char*)file.data();
      a_pf->Check(devhistory::GetValue(block + devhistory::kOffsetLastVersion, 4) == kDriver, "the stored version");
      a_pf->Check(devhistory::GetValue(block + devhistory::kOffsetLastSnapshot, 4) == whole.u64SnapshotOffset &&
                      devhistory::GetValue(block + devhistory::kOffsetLastSnapshot + 4, 4) == whole.u64SnapshotLength,
                  "the global block names another snapshot than the file's last");
    }
    std::error_code ignored;
    fs::copy_file(History(), m_dir / ("final/" + std::to_string(m_u32Final) + ".hst"), ignored);
    WriteFileText(m_dir / ("final/" + std::to_string(m_u32Final) + ".xml"), after);
  }

  // The accumulators, files in the order written: each old or new, new
  // exactly once its rename was passed; then the next value set, or the
  // next job's increment, reads back in both, and no count went back.
  void CheckAccumulators(Findings* a_pf, const Kill& a_kill, const std::vector<std::string>& a_files,
                         const std::string& a_old, const std::string& a_new, bool a_blIncrement) {
    CDevData next(nullptr, nullptr);
    a_pf->Check(Status(OpenStore(&next)) == "success", "the store's open");
    NothingLeftBehind(a_pf);
    const int renamed = a_kill.Passed("replace: renamed");
    for (size_t i = 0; i < a_files.size(); i++) {
      const std::string& expected = renamed > (int)i ? a_new : a_old;
      a_pf->Check(ReadFileText(a_files[i]) == expected, a_files[i] + " holds " + ReadFileText(a_files[i]));
      LogInfo* log = CDevDataLog::AllocLogInfo(nullptr, nullptr);
      CDevDataLog::ReadAccumulators(log, fs::path(a_files[i]).parent_path().c_str());
      a_pf->Check(Body(log->i64AccumulatorMultifeed, log->i64AccumulatorPaperJam, log->i64AccumulatorOtherError) ==
                      expected,
                  "the library reads other values from " + a_files[i]);
      CDevDataLog::FreeLogInfo(&log);
    }
    std::string expected = Body(7, 8, 9);
    if (a_blIncrement) {
      // The next job adds to the copy the first file is.
      expected = ReadFileText(a_files[0]) == a_new ? Body(32, 43, 54) : Body(4, 6, 8);
      for (const std::string& file : a_files)
        a_pf->Check(ReadFileText(file) != a_new || expected == Body(32, 43, 54),
                    "the next job takes the count in " + file + " back");
      m_data->IncrementAccumulators(DB_FIRMWARE_ADF, true, 1, true, 2, true, 3, m_database.get());
    } else {
      const char* reply = nullptr;
      next.DataEntry(SetAccumulatorsTask(7, 8, 9).c_str(), &reply);
      a_pf->Check(reply && Status(reply) == "success", "the next setaccumulators");
    }
    for (const std::string& file : a_files)
      a_pf->Check(ReadFileText(file) == expected, "the next write is not read back from " + file + ": " +
                                                      ReadFileText(file));
  }

  std::vector<Writer> Writers();
  void RunWriter(const Writer& a_writer);

  std::string m_state, m_saved;
  std::string m_oldXml;  // the history before the writer's work, as manageget extracts it
  std::unique_ptr<CDevData> m_data;
  unsigned int m_u32Final = 0;
};

std::vector<KilledDevDataWriters::Writer> KilledDevDataWriters::Writers() {
  std::vector<Writer> writers;
  const std::string oldBody = Body(3, 4, 5), newBody = Body(31, 41, 51);
  auto setOld = [this] {
    CDevData store(nullptr, nullptr);
    const char* reply = nullptr;
    store.DataEntry(SetAccumulatorsTask(3, 4, 5).c_str(), &reply);
  };
  auto setNew = [this] {
    CDevData store(nullptr, nullptr);
    OpenStore(&store);
    const char* reply = nullptr;
    store.DataEntry(SetAccumulatorsTask(31, 41, 51).c_str(), &reply);
  };
  writers.push_back({"setaccumulators", setOld, setNew,
                     [=](Findings* a_pf, const Kill& a_kill) {
                       CheckAccumulators(a_pf, a_kill, {Device() + "/accumulators.xml"}, oldBody, newBody, false);
                     },
                     nullptr});
  // The scan job's increment reads the copy under the second data root and
  // writes both, that copy first.
  writers.push_back({"a scan job's accumulators, second data root apart",
                     [=] {
                       Cfg(OS_CFGTAG_LEGACYROOTPATH, m_state + "/second");
                       setOld();
                     },
                     [this] {
                       m_data->IncrementAccumulators(DB_FIRMWARE_ADF, true, 28, true, 37, true, 46, m_database.get());
                     },
                     [=](Findings* a_pf, const Kill& a_kill) {
                       CheckAccumulators(a_pf, a_kill, {Second() + "/accumulators.xml", Device() + "/accumulators.xml"},
                                         oldBody, newBody, true);
                     },
                     nullptr});
  // device.xml as the device file update writes it: the data lock, then
  // the text replaced whole.
  const std::string oldDevice = "<device>\n\t<meterpower>70</meterpower>\n</device>";
  const std::string newDevice = "<device>\n\t<meterpower>71</meterpower>\n\t<meterlamp>5</meterlamp>\n</device>";
  writers.push_back(
      {"device.xml", [=] { oscfgfiles::WriteWholeFile((Device() + "/device.xml").c_str(), oldDevice, 0644); },
       [=] {
         char folder[OS_PATH_SIZE];
         m_data->GetDevDataXml()->DataDirectorySetAndLock(folder, sizeof folder, nullptr, 0, "SN1001", DB_FIRMWARE_ADF,
                                                          m_database.get(), nullptr);
         oscfgfiles::WriteWholeFile((std::string(folder) + "/device.xml").c_str(), newDevice, 0644);
         m_data->GetDevDataXml()->DataUnlock();
       },
       [=](Findings* a_pf, const Kill& a_kill) {
         CDevData next(m_database.get(), nullptr);
         next.SweepLeftBehind(DB_FIRMWARE_ADF, m_database.get());
         NothingLeftBehind(a_pf);
         const std::string text = ReadFileText(Device() + "/device.xml");
         a_pf->Check(text == (a_kill.Passed("replace: renamed") ? newDevice : oldDevice), "device.xml holds " + text);
         COsXml xml;
         a_pf->Check(xml.DocumentLoad(text.c_str()) == OS_STS_SUCCESS, "device.xml does not load");
         oscfgfiles::WriteWholeFile((Device() + "/device.xml").c_str(), oldDevice + "\n", 0644);
         a_pf->Check(ReadFileText(Device() + "/device.xml") == oldDevice + "\n", "the next device.xml");
       },
       nullptr});
  // The history: a new file; an old driver's file with a new program and
  // new settings (a header, the application table, a snapshot and its
  // place, the version); a job with the last settings (one byte); and the
  // shared device folder copied after the record.
  writers.push_back({"history, a new file", [] {}, [this] { Job(kKilledImages, kNewBrightness); },
                     [this](Findings* a_pf, const Kill& a_kill) { CheckHistory(a_pf, a_kill, "", kNewBrightness); },
                     "history: global block"});
  auto oldHistory = [this] {
    Job(1, kOldBrightness);
    Job(2, kOldBrightness);
    std::string file = ReadFileText(History());
    std::string version;
    devhistory::PutU32(&version, kOldDriver);
    file.replace(devhistory::kOffsetLastVersion, 4, version);
    file.replace(devhistory::kGlobalBlockSize + 4, 4, version);  // the header's 'b'
    WriteFileText(History(), file);
  };
  writers.push_back({"history, a driver update, another program, other settings", oldHistory,
                     [this] { Job(kKilledImages, kNewBrightness, "/opt/other/otherapp"); },
                     [this](Findings* a_pf, const Kill& a_kill) {
                       CheckHistory(a_pf, a_kill, m_oldXml, kNewBrightness);
                     },
                     "history: append"});
  writers.push_back({"history, the last settings again",
                     [this] {
                       Job(1, kOldBrightness);
                       Job(2, kNewBrightness);
                       Job(3, kOldBrightness);
                     },
                     [this] { Job(kKilledImages, kOldBrightness); },
                     [this](Findings* a_pf, const Kill& a_kill) {
                       CheckHistory(a_pf, a_kill, m_oldXml, kOldBrightness);
                     },
                     nullptr});
  // A record cut by a writer that died inside its append: the next one
  // takes the cut away first.
  writers.push_back({"history, after a cut a dead writer left",
                     [this] {
                       Job(1, kOldBrightness);
                       Job(2, kOldBrightness);
                       const unsigned long whole = (unsigned long)fs::file_size(History());
                       Job(3, kNewBrightness);
                       fs::resize_file(History(), whole + (fs::file_size(History()) - whole) / 2);
                     },
                     [this] { Job(kKilledImages, kNewBrightness); },
                     [this](Findings* a_pf, const Kill& a_kill) {
                       CheckHistory(a_pf, a_kill, m_oldXml, kNewBrightness);
                     },
                     nullptr});
  const std::string oldCopy = "old copy", newCopy = "new copy, longer than the old one";
  writers.push_back(
      {"history, the shared device folder copied after it",
       [=] {
         Cfg(OS_CFGTAG_LEGACYDEVICEDIRECTORY, m_state + "/legacy");
         Job(1, kOldBrightness);
         for (const char* name : {"/one.txt", "/two.txt"}) {
           WriteFileText(m_state + "/legacy" + name, oldCopy);
           WriteFileText(m_state + "/shared" + name, newCopy);
         }
       },
       [this] { Job(kKilledImages, kNewBrightness); },
       [=](Findings* a_pf, const Kill& a_kill) {
         const int copied = a_kill.Passed("history: shared folder file copied");
         int fresh = 0;
         for (const char* name : {"/one.txt", "/two.txt"}) {
           const std::string text = ReadFileText(m_state + "/legacy" + name);
           a_pf->Check(text == oldCopy || text == newCopy, std::string(name) + " holds " + text);
           fresh += text == newCopy;
         }
         a_pf->Check(fresh == (copied > 0 ? copied - 1 : 0), "copies made " + std::to_string(fresh));
         CheckHistory(a_pf, a_kill, m_oldXml, kNewBrightness);
         for (const char* name : {"/one.txt", "/two.txt"})
           a_pf->Check(ReadFileText(m_state + "/legacy" + name) == newCopy, "the next copy leaves it old");
       },
       nullptr});
  // The device list exported under a name of the log folder's "tmp".
  writers.push_back(
      {"device list export under a reserved name", [] {},
       [this] {
         CDevData store(nullptr, nullptr);
         OpenStore(&store);
         const char* reply = nullptr;
         store.DataEntry(Task("<export><id>devicelist</id></export>").c_str(), &reply);
       },
       [this](Findings* a_pf, const Kill& a_kill) {
         CDevData next(nullptr, nullptr);
         a_pf->Check(Status(OpenStore(&next)) == "success", "the store's open");
         NothingLeftBehind(a_pf);
         int products = 0;
         for (const auto& entry : fs::directory_iterator(Exports())) {
           if (entry.path().filename().string().rfind("exp", 0) != 0) continue;
           products++;
           COsXml xml;
           const std::string text = ReadFileText(entry.path().string());
           a_pf->Check(text.rfind("<devicelist>", 0) == 0 && xml.DocumentLoad(text.c_str()) == OS_STS_SUCCESS,
                       "a product that is no device list: " + text);
         }
         a_pf->Check(products == a_kill.Passed("replace: renamed"), "products: " + std::to_string(products));
         const char* reply = nullptr;
         next.DataEntry(Task("<export><id>devicelist</id></export>").c_str(), &reply);
         std::string named = testsupport::Element(reply ? reply : "", "filename");
         if (named.rfind("<![CDATA[", 0) == 0) named = named.substr(9, named.size() - 12);
         a_pf->Check(Status(reply ? reply : "") == "success" && ReadFileText(named).rfind("<devicelist>", 0) == 0,
                     std::string("the next export: ") + (reply ? reply : ""));
       },
       nullptr});
  return writers;
}

void KilledDevDataWriters::RunWriter(const Writer& a_writer) {
  SCOPED_TRACE(a_writer.name);
  fs::remove_all(m_state);
  for (const char* folder : {"root", "second", "logs", "shared", "legacy"}) fs::create_directories(m_state + "/" + folder);
  fs::create_directories(Device());
  a_writer.prepare();
  Save();
  std::string word;
  m_oldXml = ManageGet(m_data.get(), &word);
  const unsigned long oldSize = FileExists(History()) ? (unsigned long)fs::file_size(History()) : 0;
  const std::vector<std::string> steps = killedwriter::StepsOf(a_writer.work);
  ASSERT_FALSE(steps.empty()) << "the work reached no step";
  const unsigned long grown = FileExists(History()) ? (unsigned long)fs::file_size(History()) - oldSize : 0;
  const auto arrivals = killedwriter::Arrivals(steps);
  for (size_t i = 0; i < arrivals.size(); i++) {
    SCOPED_TRACE("killed at " + arrivals[i].first + " #" + std::to_string(arrivals[i].second));
    Restore();
    ASSERT_EQ(Outcome::kKilledAtStep, killedwriter::RunKilledAt(arrivals[i].first, arrivals[i].second, a_writer.work));
    m_u32Final++;
    EXPECT_EQ("", InNextStart([&](Findings* a_pf) { a_writer.check(a_pf, {steps, i, false}); }));
  }
  if (!a_writer.szCutStep) return;
  // The append's bytes: those of the global block for a new file.
  const unsigned long size = std::string(a_writer.szCutStep) == "history: global block" ? 273 : grown;
  ASSERT_GT(size, 2u);
  // A short write of nothing, of half, of all but the last byte; a death
  // inside the write after its first byte, half of it, all but its last.
  const struct {
    unsigned long u64Keep;
    bool blKilled;
  } cuts[] = {{0, false}, {size / 2, false}, {size - 1, false}, {1, true}, {size / 2, true}, {size - 1, true}};
  for (const auto& cut : cuts) {
    const unsigned long keep = cut.u64Keep;
    const bool killed = cut.blKilled;
    SCOPED_TRACE(std::string(killed ? "cut then killed" : "cut") + " at " + a_writer.szCutStep + " after " +
                 std::to_string(keep) + " of " + std::to_string(size) + " bytes");
    Restore();
    const std::string before = FileExists(History()) ? ReadFileText(History()) : std::string();
    if (killed) {
      ASSERT_EQ(Outcome::kKilledAtStep, killedwriter::RunCutThenKilledAt(a_writer.szCutStep, 1, keep,
                                                                         "history: append fell short", a_writer.work));
      EXPECT_EQ(before.size() + keep, FileExists(History()) ? ReadFileText(History()).size() : 0)
          << "the cut bytes are in the file";
    } else {
      ASSERT_EQ(Outcome::kCutAtStep, killedwriter::RunCutAt(a_writer.szCutStep, 1, keep, a_writer.work));
      // The application table may name the new program: a slot no
      // record names yet.
      std::string after = FileExists(History()) ? ReadFileText(History()) : std::string();
      if (after.size() == before.size() && after.size() >= devhistory::kGlobalBlockSize)
        after.replace(devhistory::kOffsetApplications, devhistory::kApplicationTableSize,
                      before.substr(devhistory::kOffsetApplications, devhistory::kApplicationTableSize));
      EXPECT_TRUE(after == before) << "a short append is cut back to the file as it was: " << after.size() << " bytes, "
                                   << before.size() << " before";
    }
    m_u32Final++;
    EXPECT_EQ("", InNextStart([&](Findings* a_pf) { a_writer.check(a_pf, {steps, steps.size(), true}); }));
  }
}

TEST_F(KilledDevDataWriters, EachWriterKilledAtEachStepLeavesItsFilesWholeAndTheNextStartWritesOn) {
  fs::create_directories(m_dir / "final");
  for (const Writer& writer : Writers()) {
    RunWriter(writer);
    Cfg(OS_CFGTAG_LEGACYROOTPATH, m_state + "/root");
    Cfg(OS_CFGTAG_LEGACYDEVICEDIRECTORY, m_state + "/shared");
  }
  // The independent readers take every history the table ended with, and
  // every document extracted from one.
  std::vector<std::string> args = {"python3", "-c",
                                   "import sys\n"
                                   "sys.dont_write_bytecode=True\n"
                                   "sys.path.insert(0,sys.argv[1])\n"
                                   "import hstread\n"
                                   "for f in sys.argv[2:]:\n"
                                   "  h=hstread.read_history(open(f,'rb').read())\n"
                                   "  print(len(h['records']))\n",
                                   std::string(DRV_SOURCE_DIR) + "/tools"};
  std::vector<std::string> lint = {"xmllint", "--noout"};
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(m_dir / "final")) {
    if (entry.path().extension() == ".xml") {
      lint.push_back(entry.path().string());
      continue;
    }
    args.push_back(entry.path().string());
    files++;
  }
  ASSERT_GT(files, 10u);
  EXPECT_EQ(files + 2, lint.size());
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram(args, &out)) << out;
  EXPECT_EQ(files, testsupport::CountOf(out, "\n")) << out;
  EXPECT_EQ(0, testsupport::RunProgram(lint, &out)) << out;
}

}  // namespace

namespace {

// An export stopped at its reserved name, as a store at work is: the
// parent hears of it and the export waits until the process is killed.
unsigned long StopAtReservedName(const char* a_szStep, unsigned long a_u64Bytes) {
  if (strcmp(a_szStep, "export: name reserved") == 0) killedwriter::LiveHolder::HoldOn();
  return a_u64Bytes;
}

// What a live writer holds stays, whatever starts meanwhile: an export name
// reserved by a store of another process still at work, a temporary this
// process holds in a device folder; what dead writers left goes, at
// DataEntry's open as at a session's; a product under a reserved name
// always stays.  Once the other process has died, its name goes too.
TEST_F(KilledDevDataWriters, WhatALiveWriterHoldsStaysAndWhatADeadOneLeftGoes) {
  Cfg(OS_CFGTAG_LEGACYROOTPATH, m_state + "/second");
  fs::create_directories(Second());
  fs::create_directories(Exports());
  killedwriter::LiveHolder exporter;
  ASSERT_TRUE(exporter.Start([&] {
    OsFileSetStepHook(&StopAtReservedName);
    CDevData store(nullptr, nullptr);
    OpenStore(&store);
    const char* reply = nullptr;
    store.DataEntry(Task("<export><id>devicelist</id></export>").c_str(), &reply);
  }));
  ASSERT_FALSE(exporter.Said().empty()) << "the other process's export never reserved its name";
  std::vector<std::string> reserved;
  for (const auto& entry : fs::directory_iterator(Exports())) reserved.push_back(entry.path().string());
  ASSERT_EQ(1u, reserved.size());
  std::string own = Device() + "/" OS_FILE_TEMPORARY_PREFIX "XXXXXX";
  const int ownFd = OsFileMakeHeldTemporary(&own[0], 0);
  ASSERT_GE(ownFd, 0);
  const std::vector<std::string> dead = {Device() + "/.tmpDEADAA", Second() + "/.tmpDEADBB", Exports() + "/.tmpDEADCC",
                                         Exports() + "/expDEADDD"};
  for (const std::string& file : dead) WriteFileText(file, file.find("/exp") != std::string::npos ? "" : "dead");
  const std::string product = Exports() + "/expPRODCT";
  WriteFileText(product, "<devicelist>\n</devicelist>");
  CDevData next(m_database.get(), nullptr);
  for (int start = 0; start < 2; start++) {
    if (start == 0) {
      EXPECT_EQ("success", Status(OpenStore(&next)));
    } else {
      next.SweepLeftBehind(DB_FIRMWARE_ADF, m_database.get());
    }
    EXPECT_TRUE(FileExists(reserved[0])) << "the live export's name was taken";
    EXPECT_TRUE(FileExists(own)) << "this process's live temporary was taken";
    EXPECT_TRUE(FileExists(product)) << "a product was taken";
    for (const std::string& file : dead) EXPECT_FALSE(FileExists(file)) << file;
  }
  EXPECT_TRUE(WIFSIGNALED(exporter.Kill()));
  CDevData after(nullptr, nullptr);
  EXPECT_EQ("success", Status(OpenStore(&after)));
  EXPECT_FALSE(FileExists(reserved[0])) << "the dead export's name stayed";
  EXPECT_TRUE(FileExists(own));
  EXPECT_TRUE(FileExists(product));
  close(ownFd);
}

}  // namespace
