// The platform's writers of kept files killed at every step of their work,
// as a process may die at any instant: each writer of the table (the
// service's lists under their byte-0 lock, the filter files and the filter
// handshake, user.list, the scanner's status file, the named objects'
// shared records, the log package, the PC id file, the rows an image
// decompresses into) runs in a forked child that dies by
// SIGKILL at one arrival at one of its steps (the steps are read from the
// work itself), for every arrival.  A second fork on the same temporary
// root is the next process: every kept file holds its old or its new
// content and reads as the library reads it; the start of its folder (the
// service's start, the named objects' folder first used, the log folder's
// start with the configuration) has taken every temporary and shared file
// the dead writer left; and the next write works.  A second table shows
// that those starts never take what a live user of another process holds,
// in its own PID namespace too, nor what this process holds itself.
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cossync.h"
#include "os/os_cosfile_steps.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp.h"
#include "os/os_cosusbhttp_impl.h"
#include "os/os_coswebapi.h"
#include "tests/os/test_cosmonitorcache_support.h"
#include "tests/support/checks_in_child.h"
#include "tests/support/killed_writer.h"

namespace {

using killedwriter::Outcome;

// The writers of the table.
enum class Writer {
  kServiceList,     // COsDeviceList::UpdateFile: the USB source's usb.list
  kEmptiedPnpList,  // COsDeviceList::EmptyFile: a model's list at the filter load
  kFilter,          // OsMonitorWriteFilter: every writer of a filter (the event channel's)
  kFilterSet,       // COsMonitor::FilterSet with the caller's filter: the empty filter, then the text
  kUserList,        // COsMonitorCache::MonitorUserChanged: user.list
  kStatusFile,      // the event channel's status file, written as its exchange writes it
  kDriverEvent,     // COsSync::SimpleEventOpen(name, create): the driver's named event
  kGroupMember,     // COsSync::EventCreate with a group: a group's file and its member's link
  kLogPackage,      // COsFile::PackageCreate: the package and the proxy of a file gone
  kPcId,            // the PC id file, made by the first COsUsbHttp of the computer
  kImageRows,       // COsImage's decompressed rows, in the log folder while they are made
};

// The start that takes what a dead writer of the row left.
enum class Start { kService, kNamedObjects, kLogFolder };

struct Row {
  const char* szName;
  Writer writer;
  Start start;
};

void PrintTo(const Row& a_row, std::ostream* a_pos) { *a_pos << a_row.szName; }

const Row kRows[] = {
    {"UpdateFile_usblist", Writer::kServiceList, Start::kService},
    {"EmptyFile_pnplist", Writer::kEmptiedPnpList, Start::kService},
    {"WriteFilter_filter", Writer::kFilter, Start::kService},
    {"FilterSet_filter", Writer::kFilterSet, Start::kService},
    {"MonitorUserChanged_userlist", Writer::kUserList, Start::kService},
    {"StatusFile_inquiry", Writer::kStatusFile, Start::kService},
    {"SimpleEventOpen_driverevent", Writer::kDriverEvent, Start::kNamedObjects},
    {"EventCreate_groupmember", Writer::kGroupMember, Start::kNamedObjects},
    {"PackageCreate_logpackage", Writer::kLogPackage, Start::kLogFolder},
    {"CreatePcIdFile_pcid", Writer::kPcId, Start::kService},
    {"Decompress_imagerows", Writer::kImageRows, Start::kLogFolder},
};

const char kEmptyFilter[] = "<devicelist></devicelist>";

// The scanner service's answer to the filter handshake, given at the instant
// the model's filter is put in place (the writer's step): the model's list
// emptied for the empty filter, filled for a filter that names a device.
std::string s_filter, s_pnpList;

void AnswerAsTheService(const char* a_szStep) {
  if (strcmp(a_szStep, "replace: renamed") != 0 || s_filter.empty()) return;
  const std::string filter = testsupport::ReadFileText(s_filter);
  if (filter == kEmptyFilter) testsupport::WriteFileText(s_pnpList, "");
  if (filter.find("<device>") != std::string::npos)
    testsupport::WriteFileText(s_pnpList,
                               "<devicelist>\n\t<device>" + std::string(80, ' ') + "</device>\n</devicelist>");
}

// The image's rows as the image-processing component writes them into the
// file it is given: a death may come at any instant of that, the longest
// part of an image's conversion.
const unsigned char kImageRows[] = {0x0F, 0xF0, 0x5A, 0xA5, 0x3C, 0xC3, 0x81, 0x18, 0x24, 0x42, 0x99, 0x66};
const unsigned kImageRowCount = 4;

EOSSTS DecompressBySteps(void*, const char*, unsigned int, EOSIMAGECOMPRESSION, EOSIMAGEFORMAT, unsigned int,
                         unsigned int, const char* a_szOutput, unsigned int* a_pu32Size) {
  FILE* out = fopen(a_szOutput, "r+b");
  if (!out) return OS_STS_FAIL;
  OsFileStep("decompress: begun");
  for (unsigned row = 0; row < kImageRowCount; ++row) fwrite(kImageRows, 1, sizeof kImageRows, out);
  fflush(out);
  OsFileStep("decompress: rows written");
  fclose(out);
  *a_pu32Size = kImageRowCount * sizeof kImageRows;
  return OS_STS_SUCCESS;
}

// The names of a folder that match one of the patterns.
std::vector<std::string> Matching(const std::string& a_folder, const std::vector<std::string>& a_patterns) {
  std::vector<std::string> names;
  DIR* dir = opendir(a_folder.c_str());
  if (!dir) return names;
  while (struct dirent* entry = readdir(dir))
    for (const std::string& pattern : a_patterns)
      if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0) {
        names.push_back(entry->d_name);
        break;
      }
  closedir(dir);
  return names;
}

// A file as the library reads it (under the byte-0 lock); false when it
// cannot be read.
bool ReadLocked(const std::string& a_path, std::string* a_ptext) {
  char* text = nullptr;
  unsigned long length = 0;
  bool read = COsFile::ReadFile(a_path.c_str(), &text, true, 0, &length, 10000) == OS_STS_SUCCESS;
  a_ptext->assign(text ? text : "", text ? length : 0);
  OsMemFree(text);
  return read;
}

// Runs the checks in a forked child, the next process on the root; its
// failures are reported there and its exit status tells whether it had
// any.
void RunAsNextProcess(const std::function<void()>& a_checks) {
  testsupport::ExpectChecksPassed(testsupport::RunChecksInChild(a_checks), "the next process");
}

// The writers' world: the service's folders, the named objects' folder, a
// utility's log folder and a host's folder, in the test's own folder.
class OsWritersTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    if (HasFatalFailure()) return;
    mkdir(Host().c_str(), 0755);
    mkdir(Source().c_str(), 0755);
    for (const std::string& folder : {CommonLists(), Filters(), Lists()})
      testsupport::RunProgram({"mkdir", "-p", folder}, nullptr);
    // A utility's log folder is the folder of its log, laid out as its
    // configuration reads it.
    testsupport::RunProgram({"mkdir", "-p", LogFolder()}, nullptr);
    Cfg(OS_CFGTAG_LOGDIRECTORY, LogFolder());
    m_listA.reset(new COsDeviceList());
    m_listB.reset(new COsDeviceList());
    for (int i = 0; i < 7; ++i) {
      OsUsbFind scanner = testsupport::ConnectedScanner(OS_USBWIRE_USB, ("SN" + std::to_string(i)).c_str(), "model1",
                                                        0x201);
      if (i < 3) {
        ASSERT_TRUE(m_listA->LinkCreate(&scanner));
      }
      ASSERT_TRUE(m_listB->LinkCreate(&scanner));
    }
  }
  void TearDown() override {
    killedwriter::ObserveSteps(nullptr);
    s_filter.clear();
    s_blOsDeviceListUpdateFileArmed = false;
    m_listA.reset();
    m_listB.reset();
    MonitorTest::TearDown();
  }

  std::string CommonLists() const { return m_dir / "common/vsscannerservice/lists"; }
  std::string Common() const { return m_dir / "common"; }
  std::string Host() const { return m_dir / "host"; }
  std::string Source() const { return m_dir / "source"; }
  std::string Package() const { return Host() + "/logs.pkg"; }
  std::string LogFolder() const { return m_dir / "logroot/model1/rozu/log/cosusbtest"; }

  // The kept file of a writer; empty for the named objects, which keep
  // none.
  std::string KeptFile(Writer a_writer) const {
    switch (a_writer) {
      case Writer::kServiceList: return Lists() + "/usb.list";
      case Writer::kEmptiedPnpList: return Lists() + "/model1.pnp.list";
      case Writer::kFilter:
      case Writer::kFilterSet: return Filters() + "/model1.filter";
      case Writer::kUserList: return CommonLists() + "/user.list";
      case Writer::kStatusFile: return Filters() + "/model1.inquiry";
      case Writer::kLogPackage: return Package();
      case Writer::kPcId: return Filters() + "/pcid.txt";
      case Writer::kImageRows: return Host() + "/page.bmp";
      default: return "";
    }
  }

  // Where a dead writer of the row may leave something, and what.
  std::vector<std::pair<std::string, std::vector<std::string>>> LeftBehind(Writer a_writer) const {
    const std::vector<std::string> temporaries = {OS_FILE_TEMPORARY_PREFIX "*"};
    switch (a_writer) {
      case Writer::kDriverEvent: return {{Common(), {"event_DriverEvent_killed", ".sync.*"}}};
      case Writer::kGroupMember: return {{Common(), {"group_killed", "event_killedmember", ".sync.*"}}};
      case Writer::kLogPackage:
        return {{LogFolder(), {OS_FILE_PACKAGE_COPY "*", OS_FILE_PACKAGE_PROXY "*"}}};
      case Writer::kPcId: return {{Filters(), {OS_USBHTTP_PCID_TEMPORARY "*"}}};
      case Writer::kImageRows: return {{LogFolder(), {OS_FILE_DECOMPRESSED_IMAGE "*"}}};
      case Writer::kFilter:
      case Writer::kFilterSet:
      case Writer::kStatusFile: return {{Filters(), temporaries}};
      case Writer::kUserList: return {{CommonLists(), temporaries}};
      default: return {{Lists(), temporaries}};
    }
  }

  // The texts the row writes: the old one is in place before each run.
  void MakeTexts(Writer a_writer) {
    switch (a_writer) {
      case Writer::kServiceList:
      case Writer::kEmptiedPnpList: {
        // The lists' texts as their writer makes them, each written once.
        const std::string name = a_writer == Writer::kServiceList ? "usb.list" : "model1.pnp.list";
        s_blOsDeviceListUpdateFileArmed = true;
        COsDeviceList::UpdateFile(name.c_str(), m_listB.get(), nullptr, nullptr, nullptr, false, false, "test", 0);
        m_new = testsupport::ReadFileText(KeptFile(a_writer));
        COsDeviceList::UpdateFile(name.c_str(), m_listA.get(), nullptr, nullptr, nullptr, false, false, "test", 0);
        m_old = testsupport::ReadFileText(KeptFile(a_writer));
        s_blOsDeviceListUpdateFileArmed = false;
        if (a_writer == Writer::kEmptiedPnpList) m_new.clear();
        break;
      }
      case Writer::kFilter:
        m_old = UsbFilter("model1", "0x201");
        m_new = UsbFilter("model1", "0x202");
        break;
      case Writer::kFilterSet:
        m_old = UsbFilter("model1", "0x201");
        // The handshake empties the fields the service fills in.
        m_new = "<devicelist><device><folder>model1</folder><usb><vid>0x40</vid><pid>0x202</pid>"
                "<devicefilename></devicefilename></usb></device></devicelist>";
        m_between = kEmptyFilter;
        break;
      case Writer::kUserList:
        m_old = "true\n7\nann";
        m_new = "true\n8\nbob";
        break;
      case Writer::kStatusFile:
        m_old = "{\"SystemStatus\":{\"SerialNum\":\"OLD1\",\"Vid\":\"0x40\"}}";
        m_new = "{\"SystemStatus\":{\"SerialNum\":\"NEW22\",\"Vid\":\"0x40\",\"Pid\":\"0x201\"}}";
        break;
      case Writer::kLogPackage: {
        testsupport::WriteFileText(m_dir / "old.txt", "the old package's file");
        COsFile file;
        OsFilePackageDetails details = {};
        details.u64Size = sizeof details;
        ASSERT_EQ(OS_STS_SUCCESS, file.PackageBegin(&details, false, nullptr, nullptr));
        ASSERT_EQ(OS_STS_SUCCESS, file.PackageAdd(&details, (m_dir / "old.txt").c_str(), nullptr, false, false));
        ASSERT_EQ(OS_STS_SUCCESS, file.PackageCreate(&details, Package().c_str(), true));
        file.PackageEnd(&details);
        m_old = testsupport::ReadFileText(Package());
        break;
      }
      default:
        break;
    }
  }

  void PutOld(Writer a_writer) {
    // What a run before left in the host's folder is not this run's.
    for (const std::string& name : Matching(Host(), {".package*"})) unlink((Host() + "/" + name).c_str());
    if (KeptFile(a_writer).empty()) return;
    // The files made once have no old content: they are not there yet.
    if (MadeOnce(a_writer)) {
      unlink(KeptFile(a_writer).c_str());
      return;
    }
    testsupport::WriteFileText(KeptFile(a_writer), m_old);
    if (a_writer == Writer::kFilterSet) unlink(PnpList().c_str());
  }

  // The files a writer makes where none was, and never rewrites.
  static bool MadeOnce(Writer a_writer) { return a_writer == Writer::kPcId || a_writer == Writer::kImageRows; }

  // The model's list the handshake waits on (the service writes it).
  std::string PnpList() const { return Lists() + "/model1.pnp.list"; }

  // The row's work, as its caller does it; in the killed child, and again
  // as the next write.
  void Work(Writer a_writer) {
    switch (a_writer) {
      case Writer::kServiceList:
        s_blOsDeviceListUpdateFileArmed = true;
        COsDeviceList::UpdateFile("usb.list", m_listB.get(), nullptr, nullptr, nullptr, false, false, "test", 0);
        break;
      case Writer::kEmptiedPnpList:
        COsDeviceList::EmptyFile("model1.pnp.list", 1000);
        break;
      case Writer::kFilter:
        OsMonitorWriteFilter(KeptFile(a_writer).c_str(), m_new.c_str(), 10000);
        break;
      case Writer::kFilterSet:
        FilterSetBesideTheService();
        break;
      case Writer::kUserList: {
        COsMonitorCache cache(true, EntryText({}).c_str(), "true", "7", "ann", nullptr, nullptr);
        cache.MonitorUserChanged("true", "8", "bob");
        break;
      }
      case Writer::kStatusFile:
        OsFileReplaceLocked(KeptFile(a_writer).c_str(), m_new.data(), m_new.size(), 10000);
        break;
      case Writer::kDriverEvent: {
        COsSync event;
        if (event.SimpleEventOpen("DriverEvent_killed", true) == OS_STS_SUCCESS) event.SimpleEventClose();
        break;
      }
      case Writer::kGroupMember: {
        COsSync member;
        if (member.EventCreate("killedmember", "killed", false) == OS_STS_SUCCESS) member.EventClose();
        break;
      }
      case Writer::kLogPackage:
        LogPackage();
        break;
      case Writer::kPcId: {
        char id[64] = "";
        COsUsbHttp http(9, nullptr, nullptr, false, id, sizeof id);
        break;
      }
      case Writer::kImageRows:
        ImageFromCompressedRows();
        break;
    }
  }

  // A bitonal page the device sent compressed, written as a bitmap: its
  // rows are decompressed into a file of their own first.
  void ImageFromCompressedRows() {
    const std::string input = m_dir / "page.g4";
    testsupport::WriteFileText(input, "g4");
    // 96 dots by 4 at 300 dpi; the device's sizes are in 1/1200 inch.
    const std::string report =
        "<reportimage><compressionmode>group4</compressionmode><imagefilename>" + input +
        "</imagefilename><imageformat>bw</imageformat><imagewidth>384</imagewidth><imageheight>16</imageheight>"
        "<imagesize>2</imagesize><imageresolutionx>300_dpi</imageresolutionx></reportimage>";
    COsImageImpl image;
    image.RegisterDecompressionFunction(nullptr, DecompressBySteps);
    image.Create(KeptFile(Writer::kImageRows).c_str(), report.c_str(), false, false, OS_IMAGEFILEFORMAT_BMPDEVICEORDER,
                 OS_IMAGEMULTIPAGE_NONE, false, false, 0, nullptr, nullptr, nullptr, false);
  }

  // The caller's filter set, the service answering at its steps.
  void FilterSetBesideTheService() {
    COsMonitor client(OS_USBMONITORMODE_CALLBACK, nullptr, "client", nullptr, nullptr, false, nullptr, 0, true, false);
    const std::string text =
        "<devicelist><device><folder>model1</folder><usb><vid>0x40</vid><pid>0x202</pid>"
        "<devicefilename>usb9</devicefilename></usb></device></devicelist>";
    client.FilterSet(text.c_str(), "", "false", nullptr, nullptr, nullptr);
  }

  // A folder with a file that is there and one that is gone by the time
  // the package is written, packaged in the host's folder.
  void LogPackage() {
    testsupport::WriteFileText(Source() + "/here.log", "here");
    testsupport::WriteFileText(Source() + "/gone.log", "soon gone");
    COsFile file;
    OsFilePackageDetails details = {};
    details.u64Size = sizeof details;
    if (file.PackageBegin(&details, false, nullptr, nullptr) != OS_STS_SUCCESS) return;
    file.PackageAdd(&details, Source().c_str(), nullptr, true, false);
    unlink((Source() + "/gone.log").c_str());
    file.PackageCreate(&details, Package().c_str(), true);
    file.PackageEnd(&details);
  }

  // The start of the row's folder in this (next) process.
  void StartAgain(Start a_start) {
    switch (a_start) {
      case Start::kService: {
        char status[256] = "";
        COsMonitor service(OS_USBMONITORMODE_SERVICE, nullptr, nullptr, nullptr, nullptr, false, status, sizeof status,
                           true, false);
        break;
      }
      case Start::kNamedObjects: {
        COsSync first;
        EXPECT_EQ(OS_STS_SUCCESS, first.EventCreate("nextstart", nullptr, false));
        break;
      }
      case Start::kLogFolder: {
        // The services of a utility whose log lies in the folder start.
        COsLog* runningLog = g_poslog;
        COsCfg* running = g_poscfg;
        g_poslog = new COsLog("cosusbtest", (LogFolder() + "/cosusbtest_model1.log").c_str(), 1, nullptr);
        COsCfg* next = new COsCfg("cosusbtest", OS_CFG_ENTITY_UTILITY, nullptr, nullptr, false, nullptr);
        EXPECT_STREQ(LogFolder().c_str(), next->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
        delete next;
        delete g_poslog;
        g_poslog = runningLog;
        g_poscfg = running;
        break;
      }
    }
  }

  // What the kept file holds, as the library reads it: "old", "new",
  // "between" (the handshake's empty filter), or what it is otherwise.
  std::string KeptState(Writer a_writer) {
    const std::string path = KeptFile(a_writer);
    if (MadeOnce(a_writer) && !testsupport::FileExists(path)) return "old";
    if (a_writer == Writer::kPcId) {
      const std::string id = OsUsbHttpPcIdRead(path.c_str());
      return id.empty() ? "a PC id the library cannot read" : "new";
    }
    if (a_writer == Writer::kImageRows) {
      // A bitmap's 62 bytes of header and palette, then the rows.
      const std::string bitmap = testsupport::ReadFileText(path);
      std::string rows;
      for (unsigned row = 0; row < kImageRowCount; ++row) rows.append((const char*)kImageRows, sizeof kImageRows);
      return bitmap.size() == 62 + rows.size() && bitmap.compare(62, rows.size(), rows) == 0
                 ? "new"
                 : "another image of " + std::to_string(bitmap.size()) + " bytes";
    }
    if (a_writer == Writer::kLogPackage) {
      const std::string out = m_dir / ("unpacked." + std::to_string(getpid()) + "." + std::to_string(++m_iUnpacked));
      COsFile file;
      if (file.Unpackage(out.c_str(), path.c_str(), false, nullptr, false) != OS_STS_SUCCESS) return "unreadable";
      if (testsupport::FileExists(out + "/old.txt")) return "old";
      if (testsupport::ReadFileText(out + "/source/here.log") == "here" &&
          testsupport::ReadFileText(out + "/source/gone.log").find("Unable to package file") == 0)
        return "new";
      return "another package";
    }
    std::string text;
    if (!ReadLocked(path, &text)) return "unreadable";
    bool parses = true;
    if (a_writer == Writer::kStatusFile) {
      WebApiData data{};
      parses = COsWebApi::GetWebApiData(text.c_str(), &data, true);
    } else if (a_writer != Writer::kUserList && !text.empty()) {
      COsDeviceList list;
      parses = list.Load(false, text.c_str()) == OS_STS_SUCCESS;
      // A list names the process that wrote it: its scanners tell the
      // lists apart.
      if (parses && (a_writer == Writer::kServiceList || a_writer == Writer::kEmptiedPnpList)) {
        int scanners = 0;
        OsUsbFind* record = list.LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
        for (; record; record = list.LinkGetNext(record)) ++scanners;
        list.LinkUnlock();
        return scanners == 3 ? "old" : scanners == 7 ? "new" : "a list of " + std::to_string(scanners);
      }
    }
    if (!parses) return "a text the library cannot read: " + text;
    if (text == m_old) return "old";
    if (text == m_new) return "new";
    if (!m_between.empty() && text == m_between) return "between";
    return "another text: " + text;
  }

  // a_blDone: the kill came after the write that gives the new content
  // its name.
  void CheckNextProcess(const Row& a_row, bool a_blDone) {
    RunAsNextProcess([&] {
      if (!KeptFile(a_row.writer).empty()) {
        const std::string state = KeptState(a_row.writer);
        EXPECT_TRUE(state == (a_blDone ? "new" : "old") || state == "new" || (!a_blDone && state == "between"))
            << state;
      }
      StartAgain(a_row.start);
      for (const auto& where : LeftBehind(a_row.writer))
        EXPECT_EQ(std::vector<std::string>{}, Matching(where.first, where.second))
            << "left in " << where.first << " once the start has run";
      if (a_row.writer == Writer::kLogPackage) {
        // The host's own folder is never swept: a package killed before
        // its rename leaves its temporary there, as a killed export does.
        EXPECT_LE(Matching(Host(), {".package*"}).size(), 1u);
      }
      Work(a_row.writer);
      if (!KeptFile(a_row.writer).empty()) {
        EXPECT_EQ("new", KeptState(a_row.writer)) << "the next write";
      } else {
        // The object can be made again, and works.
        COsSync again;
        EXPECT_EQ(OS_STS_SUCCESS, a_row.writer == Writer::kDriverEvent
                                      ? again.SimpleEventOpen("DriverEvent_killed", true)
                                      : again.EventCreate("killedmember", "killed", false));
        EXPECT_EQ(OS_STS_SUCCESS, again.EventSet());
        EXPECT_EQ(OS_STS_SUCCESS, again.EventWait(0, nullptr, 0));
      }
    });
  }

  // The configuration (the fixture's, and the one a next process builds)
  // lays its tree out here.
  testsupport::ScopedEnv m_root{"VSQ_SHGETFOLDERPATH", m_dir.path().c_str()};
  std::unique_ptr<COsDeviceList> m_listA, m_listB;
  std::string m_old, m_new, m_between;
  int m_iUnpacked = 0;
};

class KilledOsWriters : public OsWritersTest, public ::testing::WithParamInterface<Row> {};

TEST_P(KilledOsWriters, KilledAtEveryStepTheNextProcessFindsTheOldOrTheNewAndNothingLeftBehind) {
  const Row& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeTexts(row.writer));
  PutOld(row.writer);
  auto work = [&] { Work(row.writer); };
  if (row.writer == Writer::kFilterSet) {
    s_filter = KeptFile(row.writer);
    s_pnpList = PnpList();
    killedwriter::ObserveSteps(&AnswerAsTheService);
  }
  const std::vector<std::string> steps = killedwriter::StepsOf(work);
  // Every writer here takes more than one step.
  ASSERT_GE(steps.size(), 2u) << "the work reached no step, or did not end";
  // The last step that names the new content: from there on the write is
  // done.
  size_t named = steps.size();
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i] == "replace: renamed" || steps[i] == "package: named") named = i;
  const std::vector<std::pair<std::string, int>> arrivals = killedwriter::Arrivals(steps);
  for (size_t i = 0; i < arrivals.size(); ++i) {
    SCOPED_TRACE(arrivals[i].first + " #" + std::to_string(arrivals[i].second));
    PutOld(row.writer);
    ASSERT_EQ(Outcome::kKilledAtStep, killedwriter::RunKilledAt(arrivals[i].first, arrivals[i].second, work));
    CheckNextProcess(row, i >= named && named < steps.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, KilledOsWriters, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& a_info) { return a_info.param.szName; });

// ---------------------------------------------------------------------------
// Live users beside the starts that sweep

// What a live user holds while a start sweeps its folder: a named object's
// record its creator uses (in this PID namespace, or in one of its own),
// a client's filter half written (its writer stopped at the step where
// its temporary is written), a log package's proxy of a file gone (its
// writer stopped once it has packaged it, before it removes it).
enum class Holder { kRecord, kRecordInItsOwnPidNamespace, kFilterMidWrite, kPackageProxy };

struct LiveRow {
  const char* szName;
  Holder holder;
  Start start;
};

void PrintTo(const LiveRow& a_row, std::ostream* a_pos) { *a_pos << a_row.szName; }

const LiveRow kLiveRows[] = {
    {"Record", Holder::kRecord, Start::kNamedObjects},
    {"RecordInItsOwnPidNamespace", Holder::kRecordInItsOwnPidNamespace, Start::kNamedObjects},
    {"FilterMidWrite", Holder::kFilterMidWrite, Start::kService},
    {"PackageProxy", Holder::kPackageProxy, Start::kLogFolder},
};

// The step a holder stops at (its arrival there, from 1), and the pipes it
// talks on.
const char* s_szStopAt = nullptr;
int s_iStopArrival = 1;
int s_iReady = -1, s_iRelease = -1;

// Tells the test that the holder holds, and holds on.
void HoldOn() {
  char byte = 'r';
  if (write(s_iReady, &byte, 1) != 1) _exit(1);
  while (read(s_iRelease, &byte, 1) < 0 && errno == EINTR) {
  }
}

void StopAtTheStep(const char* a_szStep) {
  if (!s_szStopAt || strcmp(a_szStep, s_szStopAt) != 0 || --s_iStopArrival > 0) return;
  s_szStopAt = nullptr;
  HoldOn();
}

class LiveUsers : public OsWritersTest, public ::testing::WithParamInterface<LiveRow> {
 protected:
  void TearDown() override {
    if (m_holder > 0) {
      kill(m_holder, SIGKILL);
      killedwriter::detail::WaitFor(m_holder);
    }
    if (m_inner > 0) kill(m_inner, SIGKILL);
    for (int fd : {m_ready[0], m_ready[1], m_release[0], m_release[1]})
      if (fd >= 0) close(fd);
    OsWritersTest::TearDown();
  }

  // Where the holder's file lies, and which names are its.
  std::pair<std::string, std::vector<std::string>> Held(Holder a_holder) const {
    switch (a_holder) {
      case Holder::kRecord:
      case Holder::kRecordInItsOwnPidNamespace: return {Common(), {"event_liveuser"}};
      case Holder::kFilterMidWrite: return {Filters(), {OS_FILE_TEMPORARY_PREFIX "??????"}};
      default: return {LogFolder(), {OS_FILE_PACKAGE_PROXY "??????"}};
    }
  }

  // The holder's work, up to the instant it holds its file; it says so
  // with a byte on the ready pipe and holds on until it is released or
  // killed.
  void Hold(Holder a_holder) {
    s_iReady = m_ready[1];
    s_iRelease = m_release[0];
    switch (a_holder) {
      case Holder::kRecord:
      case Holder::kRecordInItsOwnPidNamespace: {
        COsSync event;
        if (event.EventCreate("liveuser", nullptr, false) != OS_STS_SUCCESS) _exit(1);
        HoldOn();
        break;
      }
      case Holder::kFilterMidWrite:
        s_szStopAt = "replace: written";
        killedwriter::ObserveSteps(&StopAtTheStep);
        OsMonitorWriteFilter((Filters() + "/model1.filter").c_str(), UsbFilter("model1").c_str(), 10000);
        break;
      case Holder::kPackageProxy:
        // The file gone is tried as a copy first, which fails; then its
        // proxy is packaged.
        s_szStopAt = "package: temporary done";
        s_iStopArrival = 2;
        killedwriter::ObserveSteps(&StopAtTheStep);
        LogPackage();
        break;
    }
    _exit(0);
  }

  // The holder started: in a PID namespace of its own when asked (its
  // first process there), which the test's process then knows by its pid
  // outside.  False when the machine cannot make one.
  bool StartHolder(Holder a_holder) {
    if (pipe2(m_ready, O_CLOEXEC) != 0 || pipe2(m_release, O_CLOEXEC) != 0) return false;
    int pids[2];
    if (pipe2(pids, O_CLOEXEC) != 0) return false;
    fflush(stdout);
    fflush(stderr);
    m_holder = fork();
    if (m_holder == 0) {
      if (a_holder != Holder::kRecordInItsOwnPidNamespace) Hold(a_holder);
      if (unshare(CLONE_NEWPID) != 0) _exit(2);
      const pid_t inner = fork();
      if (inner == 0) Hold(a_holder);
      (void)!write(pids[1], &inner, sizeof inner);
      _exit(killedwriter::detail::WaitFor(inner) == 0 ? 0 : 3);
    }
    close(pids[1]);
    if (a_holder == Holder::kRecordInItsOwnPidNamespace && read(pids[0], &m_inner, sizeof m_inner) != sizeof m_inner)
      m_inner = -1;
    close(pids[0]);
    return m_holder > 0;
  }

  // The holder's byte within a minute; false when it ended without one.
  bool HolderReady() {
    struct pollfd p = {m_ready[0], POLLIN, 0};
    char byte = 0;
    return poll(&p, 1, 60000) == 1 && read(m_ready[0], &byte, 1) == 1 && byte == 'r';
  }

  // The holder killed as a process dies at any instant, and ended: a
  // holder in a namespace of its own is reaped by the process outside,
  // which ends only then (killed along with it, the holder might still be
  // letting its files go when the next process looks).
  void KillHolder() {
    if (m_inner > 0)
      kill(m_inner, SIGKILL);
    else
      kill(m_holder, SIGKILL);
    m_inner = -1;
    killedwriter::detail::WaitFor(m_holder);
    m_holder = -1;
  }

  pid_t m_holder = -1, m_inner = -1;
  int m_ready[2] = {-1, -1}, m_release[2] = {-1, -1};
};

TEST_P(LiveUsers, AStartNeverTakesWhatALiveUserOfAnotherProcessHoldsAndTakesItOnceItsUserHasDied) {
  const LiveRow& row = GetParam();
  ASSERT_TRUE(StartHolder(row.holder));
  if (!HolderReady()) {
    int status = killedwriter::detail::WaitFor(m_holder);
    m_holder = -1;
    if (row.holder == Holder::kRecordInItsOwnPidNamespace && WIFEXITED(status) && WEXITSTATUS(status) == 2)
      GTEST_SKIP() << "this machine makes no PID namespace for the test";
    FAIL() << "the holder did not get to hold its file, status " << status;
  }
  const auto held = Held(row.holder);
  const std::vector<std::string> names = Matching(held.first, held.second);
  ASSERT_EQ(1u, names.size()) << "the holder's file in " << held.first;
  RunAsNextProcess([&] {
    StartAgain(row.start);
    EXPECT_EQ(names, Matching(held.first, held.second)) << "the start took a live user's file";
    if (row.holder == Holder::kRecord || row.holder == Holder::kRecordInItsOwnPidNamespace) {
      // It is still the live user's record: the name cannot be made again.
      COsSync again;
      EXPECT_EQ(OS_STS_ALREADY_EXISTS, again.EventCreate("liveuser", nullptr, false));
    }
  });
  KillHolder();
  RunAsNextProcess([&] {
    StartAgain(row.start);
    EXPECT_EQ(std::vector<std::string>{}, Matching(held.first, held.second)) << "the dead user's file stayed";
  });
}

INSTANTIATE_TEST_SUITE_P(Holders, LiveUsers, ::testing::ValuesIn(kLiveRows),
                         [](const ::testing::TestParamInfo<LiveRow>& a_info) { return a_info.param.szName; });

// A process whose named objects' folder moves and comes back sweeps it
// again: what it holds there itself stays, and works.
TEST_F(OsWritersTest, AProcessSweepingAFolderAgainKeepsItsOwnLiveRecords) {
  RunAsNextProcess([&] {
    const std::string elsewhere = m_dir / "elsewhere";
    mkdir(elsewhere.c_str(), 0755);
    COsSync own;
    ASSERT_EQ(OS_STS_SUCCESS, own.EventCreate("own", nullptr, false));
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, elsewhere);
    COsSync there;
    ASSERT_EQ(OS_STS_SUCCESS, there.EventCreate("there", nullptr, false));
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, Common());
    COsSync back;
    ASSERT_EQ(OS_STS_SUCCESS, back.EventCreate("back", nullptr, false));
    EXPECT_TRUE(testsupport::FileExists(Common() + "/event_own")) << "the sweep took this process's own record";
    EXPECT_EQ(OS_STS_SUCCESS, own.EventSet());
    EXPECT_EQ(OS_STS_SUCCESS, own.EventWait(0, nullptr, 0));
    COsSync opener;
    EXPECT_EQ(OS_STS_SUCCESS, opener.EventOpen("own"));
  });
}

}  // namespace
