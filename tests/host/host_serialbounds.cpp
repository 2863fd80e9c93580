// A device's serial number on its way from the device's inquiry to the
// configuration key, the data folder, device.xml, the accumulators, the
// scan history record and the device list, driven through DriverEntry and
// DataEntry alone (the library loaded with dlopen from a private
// installation).  Every bound the serial number meets on that way:
//   - the feeder's key in the configuration list, "serialnumber_adf_enum_"
//     and the serial number in an entry name of 64 bytes: 41 characters;
//   - the scan history record's serial field: 32 characters;
//   - a device folder's name (the one serial check): 127 characters, which
//     is also the report parser's and the device data records' 128 bytes
//     less the terminator;
//   - the USB and lists' fields: 255 characters.
// (The flatbed's key, 37 characters, has its table in the device data
// tests.)  For each bound, the longest serial that fits it and the
// shortest that does not, and one over the lists' fields: two devices of
// one model each, whose serials differ in their last character only (a
// cut serial number would name both).  Each device, in a process of its
// own as the platform services ask, runs a session with button monitoring
// and a three-sheet scan whose second sheet is multifed, one device after
// the other in one root.  Then no
// device's counters, history or device.xml carry another's: a device keeps
// its own data under its whole serial number, or none, with one error line
// that names its serial number; the model's shared data folder never gets
// a device's data.  Every reply is read back by xmllint, and so is the
// device list, which names each device that keeps data, whole.
//
// Also: a device list exported over a data folder that holds a folder of
// every hostile name parses, and leaves out each folder that no serial
// number names, with one error line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/hostile_names.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;

const char kModel[] = "simduplex";
// The serial number the stand-in's inquiry names for the model's feeder.
const char kStandInSerial[] = "SIM00000009";
const char kSessionBegin[] =
    "<sessionbegin><language>en_usa</language><monitorbuttonevents>true</monitorbuttonevents></sessionbegin>";

// The longest serial numbers that fit each bound.
const size_t kHistoryField = 32;
const size_t kFeederKey = 64 - 1 - sizeof("serialnumber_adf_enum_") + 1;  // 41
const size_t kFolderName = 127;
const size_t kListField = 255;

// A serial number of the length for one of the two devices of a row: the
// same but for the last character.
std::string SerialOf(size_t a_length, char a_last) { return std::string(a_length - 1, 'P') + a_last; }

// The lengths the rows take: the longest that fits each bound and the
// shortest that does not, and one over the lists' fields (a sample: each
// device runs in a process of its own).
std::vector<size_t> Lengths() {
  return {kHistoryField, kHistoryField + 1, kFeederKey, kFeederKey + 1, kFolderName, kFolderName + 1, kListField + 1};
}

class SerialHost : public hostroad::Host {
 public:
  explicit SerialHost(const std::string& a_root) : hostroad::Host(a_root, kModel, Options()) {}

  static hostroad::HostOptions Options() {
    hostroad::HostOptions options;
    options.blComponent = false;
    options.blDataEntry = true;
    return options;
  }

  std::string DataFolder() const { return Root() + "/var/velmora/" + kModel + "/data"; }

  // The stand-in's own inquiry report for the feeder, asked once before the
  // driver opens it.
  void TakeInquiry() {
    char task[] = "<task bytes='00000000000000000000' id='00000000000000000001' reply='0'><querysupport/></task>";
    const char* reply = Device().pfnScannerEntry(task);
    ASSERT_NE(nullptr, reply);
    const std::string text = reply;
    const size_t begin = text.find("\t<reportinquiry>");
    const size_t end = text.find("</reportinquiry>\n", begin);
    ASSERT_NE(std::string::npos, begin) << text;
    ASSERT_NE(std::string::npos, end) << text;
    m_inquiry = text.substr(begin, end + strlen("</reportinquiry>\n") - begin);
    ASSERT_NE(std::string::npos, m_inquiry.find(kStandInSerial)) << m_inquiry;
  }

  // The scan's images taken and ended up to the multifed sheet, which
  // ends the job.
  void TakeUntilTheMultifeed() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string reply = Driver("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "noimageready") {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else if (status == "success") {
        const std::string ended =
            Driver("<imageend><imagefilename>" + Element(reply, "imagefilename") + "</imagefilename></imageend>");
        EXPECT_EQ("success", Status(ended)) << ended;
      } else if (status != "endofsheet") {
        EXPECT_TRUE(status == "multifeed" || status == "endofoutput") << reply;
        return;
      }
    }
    ADD_FAILURE() << "the scan did not end within two minutes";
  }

  // A device whose inquiry names the serial number: opened, a session with
  // button monitoring, a scan of three sheets whose second is multifed,
  // the session ended and the interface closed.
  void RunDevice(const std::string& a_serial) {
    std::string inquiry = m_inquiry;
    inquiry.replace(inquiry.find(kStandInSerial), strlen(kStandInSerial), a_serial);
    Device().pfnReplaceReport("querysupport", inquiry.c_str());
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string begin = Driver(kSessionBegin);
    ASSERT_EQ("success", Status(begin)) << begin;
    Device().pfnScanTrouble("multifeed", 2);
    ASSERT_NO_FATAL_FAILURE(StartScan(3, "scan" + std::to_string(a_serial.size()) + a_serial.back()));
    TakeUntilTheMultifeed();
    Device().pfnScanTrouble("multifeed", 0);
    EXPECT_EQ("success", Status(Driver("<scanend/>")));
    EXPECT_EQ("success", Status(Driver("<sessionend/>")));
    EXPECT_EQ("success", Status(Driver("<interfaceclose/>")));
    Device().pfnReplaceReport(nullptr, nullptr);
  }

 private:
  std::string m_inquiry;
};

// How many lines of the run's logs hold the text.
int LinesLogged(const std::string& a_root, const std::string& a_text) {
  return hostroad::LogLinesFound(a_root, {"-F", "--", a_text});
}

// The text of the element in the file's text, "" when there is none.
std::string ElementIn(const std::string& a_text, const std::string& a_element) {
  return Element(a_text, a_element);
}

// What one device of a row left: its own data under its whole serial
// number, or none and one error line naming it; never anything in the
// model's shared data folder.
void CheckDevice(const SerialHost& a_host, const std::string& a_serial) {
  const std::string shared = a_host.DataFolder();
  EXPECT_FALSE(FileExists(shared + "/accumulators.xml")) << "the model's shared data folder holds counters";
  EXPECT_FALSE(FileExists(shared + "/device.xml")) << "the model's shared data folder holds device.xml";
  EXPECT_EQ(0, LinesLogged(a_host.Root(), "SStrCpy failed")) << "a key was cut";
  const std::string folder = shared + "/" + a_serial;
  const std::string size = std::to_string(a_serial.size());
  if (a_serial.size() > kFolderName) {
    EXPECT_FALSE(FileExists(folder)) << "a folder of a name longer than a folder name may be";
    EXPECT_EQ(1, LinesLogged(a_host.Root(), "the device keeps no data: serial number of " + size + " bytes...<" +
                                                a_serial + ">"))
        << "the error line naming the serial number";
    return;
  }
  ASSERT_TRUE(FileExists(folder)) << "the device keeps no data folder of its own";
  EXPECT_EQ("1", ElementIn(ReadFileText(folder + "/accumulators.xml"), "multifeedcount"))
      << "the device's counters:\n" << ReadFileText(folder + "/accumulators.xml");
  EXPECT_EQ(a_serial, ElementIn(ReadFileText(folder + "/device.xml"), "serialnumber"))
      << "the serial number device.xml names";
  const bool history = a_serial.size() <= kHistoryField;
  EXPECT_EQ(history, FileExists(folder + "/" + kModel + "_" + a_serial + ".hst")) << "the scan history file";
  EXPECT_EQ(history ? 0 : 1, LinesLogged(a_host.Root(), "the device keeps no scan history: serial number of " + size +
                                                            " bytes...<" + a_serial + ">"))
      << "the error line naming the serial number";
}

// Through DataEntry, in a process of its own: each device's history, and
// the device list, which names every device that keeps data, whole.
void CheckThroughDataEntry(const std::string& a_root, const std::vector<std::string>& a_serials) {
  hostroad::RunInChildAt(a_root, [&](const std::string&) {
    SerialHost host(a_root);
    ASSERT_NO_FATAL_FAILURE(host.Load());
    ASSERT_EQ("success", Status(host.Data("<interfaceopen><callername>tool</callername></interfaceopen>")));
    std::vector<std::string> kept;
    for (const std::string& serial : a_serials) {
      SCOPED_TRACE("the device of " + std::to_string(serial.size()) + " characters ending in " + serial.back());
      if (serial.size() <= kFolderName) kept.push_back(serial);
      if (serial.size() >= 128) continue;  // refused by DataEntry's field, as its own table shows
      const std::string file = a_root + "/history-" + std::to_string(serial.size()) + serial.back() + ".xml";
      const std::string get = host.Data("<manageget><id>historyforserialnumber</id><serialnumber>" + serial +
                                        "</serialnumber><filename>" + file + "</filename></manageget>");
      // A history names the device by its whole serial number, or there is
      // none (the device's error line says why).
      const std::string history = ReadFileText(file);
      const size_t named = testsupport::CountOf(history, "<serialnumber>");
      EXPECT_EQ(named, testsupport::CountOf(history, "<serialnumber>" + serial + "</serialnumber>"))
          << "the history names another serial number:\n" << history.substr(0, 2000);
      if (serial.size() > kHistoryField) {
        EXPECT_EQ("nodata", Status(get)) << get;
      } else {
        EXPECT_EQ("success", Status(get)) << get;
        EXPECT_LT(0u, named) << history;
      }
    }
    const std::string list = a_root + "/devicelist.xml";
    const std::string exported =
        host.Data("<export><id>devicelist</id><filename>" + list + "</filename></export>");
    ASSERT_EQ("success", Status(exported)) << exported;
    std::string out;
    EXPECT_EQ(0, RunProgram({"xmllint", "--noout", list}, &out)) << out;
    std::vector<std::string> listed;
    const std::string text = ReadFileText(list);
    for (size_t at = text.find("<serialnumber>"); at != std::string::npos; at = text.find("<serialnumber>", at + 1))
      listed.push_back(Element(text.substr(at), "serialnumber"));
    std::sort(listed.begin(), listed.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, listed) << "the devices listed";
    host.Data("<interfaceclose/>");
    host.CheckReplies();
  });
}

TEST(HostSerialBounds, TwoDevicesOfOneModelNeverShareData) {
  testsupport::TempDir dir;
  const std::string root = dir.path();
  {
    SerialHost installer(root);
    ASSERT_NO_FATAL_FAILURE(installer.Install());
  }
  std::vector<std::string> serials;
  for (size_t length : Lengths()) {
    for (char last : {'A', 'B'}) {
      const std::string serial = SerialOf(length, last);
      serials.push_back(serial);
      SCOPED_TRACE("a serial number of " + std::to_string(length) + " characters ending in " + last);
      // The platform services start once per process: one device each.
      hostroad::RunInChildAt(root, [&](const std::string& a_root) {
        ASSERT_EQ(0, chdir(a_root.c_str()));
        SerialHost host(a_root);
        ASSERT_NO_FATAL_FAILURE(host.Load());
        ASSERT_NO_FATAL_FAILURE(host.TakeInquiry());
        ASSERT_NO_FATAL_FAILURE(host.RunDevice(serial));
        host.CheckReplies();
      });
      CheckDevice(SerialHost(root), serial);
    }
  }
  CheckThroughDataEntry(root, serials);
}

// The name as the driver's log shows a name from outside: printable ASCII
// but the backslash as it is, every other byte as "\xNN".
std::string LogShown(const std::string& a_name) {
  std::string shown;
  for (unsigned char c : a_name) {
    if (c >= 0x20 && c <= 0x7e && c != '\\') {
      shown += (char)c;
    } else {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  return shown;
}

TEST(HostDeviceListNames, AFolderNoSerialNumberNamesIsLeftOutAndTheListParses) {
  hostroad::RunInChild([](const std::string& a_root) {
    ASSERT_EQ(0, chdir(a_root.c_str()));
    SerialHost host(a_root);
    ASSERT_NO_FATAL_FAILURE(host.Install());
    ASSERT_NO_FATAL_FAILURE(host.Load());
    ASSERT_EQ("success", Status(host.Data("<interfaceopen><callername>tool</callername></interfaceopen>")));
    const std::string real = host.Data(
        "<setaccumulators><serialnumber>REAL1</serialnumber><accumulators><multifeedcount>1</multifeedcount>"
        "</accumulators></setaccumulators>");
    ASSERT_EQ("success", Status(real)) << real;
    // Put there by hand, or by an earlier version.
    for (const std::string& name : hostilenames::Names())
      ASSERT_EQ(0, mkdir((host.DataFolder() + "/" + name).c_str(), 0755)) << hostilenames::Shown(name);
    const std::string list = a_root + "/devicelist.xml";
    const std::string exported = host.Data("<export><id>devicelist</id><filename>" + list + "</filename></export>");
    ASSERT_EQ("success", Status(exported)) << exported;
    std::string out;
    EXPECT_EQ(0, RunProgram({"xmllint", "--noout", list}, &out)) << out << ReadFileText(list);
    const std::string text = ReadFileText(list);
    EXPECT_EQ(1u, testsupport::CountOf(text, "<device>")) << text;
    EXPECT_EQ(1u, testsupport::CountOf(text, "<serialnumber>REAL1</serialnumber>")) << text;
    for (const std::string& name : hostilenames::Names()) {
      // A folder whose name begins with '.' is no device's, as before.
      const int expected = name[0] == '.' ? 0 : 1;
      EXPECT_EQ(expected, LinesLogged(a_root, "<devicelist> not a serial number, folder left out...<" +
                                                  LogShown(name) + ">"))
          << hostilenames::Shown(name);
    }
    host.Data("<interfaceclose/>");
    host.CheckReplies();
  });
}

}  // namespace
