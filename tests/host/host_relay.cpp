// Reports from outside the library that a reply hands on, through the
// exported entry points alone, on both simulated models: the image report
// of every getoutput, the answers to the custom document type commands
// (from the device-manager library and from the image-processing
// component), the consumable meters, the plug-and-play event's list, the
// report inquiry's texts and the device list of a static address.  The
// stand-ins write their texts as the dialect lets them ("&" and "]]>"
// raw, markup in CDATA); every reply is read by libxml2, the parser
// xmllint uses, and carries the report's elements, names, order and texts
// as the stand-in gave them.  A text XML cannot carry is replaced and the
// replacement logged; a report that cannot be read is refused whole.  The
// platform services start once per process, so each road runs in a child
// process of its own.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"
#include "tests/support/zibro_standin.h"

namespace {

using hostroad::Host;
using hostroad::RunInChild;
using hostroad::Status;

const char* const kModels[] = {"simduplex", "simsimplex"};
const char kReplacement[] = "\xEF\xBF\xBD";
const char kSession[] = "<sessionbegin><language>en_usa</language></sessionbegin>";

// A reply as libxml2 reads it; null when it is not well-formed.
class Reply {
 public:
  explicit Reply(const std::string& a_text)
      : m_doc(xmlReadMemory(a_text.data(), (int)a_text.size(), "reply.xml", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
  ~Reply() {
    if (m_doc) xmlFreeDoc(m_doc);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  bool Parsed() const { return m_doc != nullptr; }
  xmlNodePtr Root() const { return m_doc ? xmlDocGetRootElement(m_doc) : nullptr; }

  // The first element of the name, depth first; null when there is none.
  xmlNodePtr Find(const char* a_szName) const { return FindIn(Root(), a_szName); }
  std::string Text(const char* a_szName) const { return TextOf(Find(a_szName)); }

  // The elements that follow the reply's reportstatus, as Shape gives them.
  std::string AfterStatus() const {
    xmlNodePtr node = Root() ? Root()->children : nullptr;
    while (node && !(node->type == XML_ELEMENT_NODE && Named(node, "reportstatus"))) node = node->next;
    return node ? Shape(node->next) : "<no reportstatus>";
  }

  static bool Named(xmlNodePtr a_node, const char* a_szName) {
    return a_node && a_node->name && strcmp(reinterpret_cast<const char*>(a_node->name), a_szName) == 0;
  }
  static std::string TextOf(xmlNodePtr a_node) {
    if (!a_node) return "";
    xmlChar* text = xmlNodeGetContent(a_node);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
  }
  static bool HoldsElements(xmlNodePtr a_node) {
    for (xmlNodePtr child = a_node->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE) return true;
    return false;
  }
  // The elements from the node on: "name=text" for one that holds no
  // element, "name{...}" for one that does, joined by commas.
  static std::string Shape(xmlNodePtr a_node) {
    std::string out;
    for (xmlNodePtr node = a_node; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      if (!out.empty()) out += ',';
      out += reinterpret_cast<const char*>(node->name);
      out += HoldsElements(node) ? "{" + Shape(node->children) + "}" : "=" + TextOf(node);
    }
    return out;
  }

 private:
  static xmlNodePtr FindIn(xmlNodePtr a_node, const char* a_szName) {
    for (xmlNodePtr node = a_node; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      if (Named(node, a_szName)) return node;
      if (xmlNodePtr inside = FindIn(node->children, a_szName)) return inside;
    }
    return nullptr;
  }

  xmlDocPtr m_doc;
};

// A text inside CDATA, each "]]>" split, as a host writes a name back.
std::string Cdata(const std::string& a_text) {
  std::string out = "<![CDATA[";
  for (size_t at = 0;;) {
    const size_t end = a_text.find("]]>", at);
    if (end == std::string::npos) {
      out += a_text.substr(at);
      break;
    }
    out += a_text.substr(at, end + 2 - at) + "]]><![CDATA[";
    at = end + 2;
  }
  return out + "]]>";
}

// Every log line the run wrote, of every log file.
std::string Logs(const std::string& a_root) {
  std::string files, text;
  testsupport::RunProgram({"find", a_root + "/var", "-name", "*.log", "-type", "f"}, &files);
  for (size_t at = 0, end; (end = files.find('\n', at)) != std::string::npos; at = end + 1)
    text += testsupport::ReadFileText(files.substr(at, end - at));
  return text;
}

std::string Replaced(const std::string& a_what, const std::string& a_element) {
  return "relay>>> " + a_what + ": characters XML does not take in <" + a_element + "> are replaced...";
}

// The library installed, loaded and opened on the model, with a session.
void OpenSession(Host* a_phost) {
  ASSERT_NO_FATAL_FAILURE(a_phost->Start());
  const std::string begin = a_phost->Driver(kSession);
  ASSERT_EQ("success", Status(begin)) << begin;
}

// ---------------------------------------------------------------------------
// Image reports.

struct PathRow {
  const char* szFolder;  // a folder of the batch's path
  bool blNamed;          // the path can stand in XML as it is
};

const PathRow kPaths[] = {
    {"x]]>y", true}, {"a&b", true}, {"p<q", true}, {"p<q]]>r&s", true}, {"c\x01" "d", false}, {"e\xff\xfe" "f", false},
};

// One sheet of each row scanned: every getoutput reply parses, and names
// the file the component wrote, or, where the path holds what XML cannot
// carry, a name with the replacement character, logged.
void ScanRows(const std::string& a_root, const char* a_szModel) {
  Host host(a_root, a_szModel);
  ASSERT_NO_FATAL_FAILURE(OpenSession(&host));
  int row = 0;
  for (const PathRow& path : kPaths) {
    SCOPED_TRACE(testing::Message() << "folder " << testing::PrintToString(std::string(path.szFolder)));
    const std::string parent = a_root + "/" + std::to_string(++row) + path.szFolder;
    const std::string folder = parent + "/batch";
    ASSERT_EQ(0, mkdir(parent.c_str(), 0755));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    host.Device().pfnScanBatch(1, folder.c_str());
    const std::string scan = host.Driver("<scanbegin/>");
    ASSERT_EQ("success", Status(scan)) << scan;
    int images = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the scan did not end within two minutes";
      const std::string reply = host.Driver("<getoutput/>");
      const Reply read(reply);
      ASSERT_TRUE(read.Parsed()) << "a getoutput reply libxml2 refuses:\n" << reply;
      const std::string status = read.Text("status");
      if (status == "noimageready") {
        host.Driver("<get><id>eventlist</id></get>");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (status == "endofsheet") continue;
      if (status != "success") {
        EXPECT_EQ("endofoutput", status) << reply;
        break;
      }
      ++images;
      const std::string name = read.Text("imagefilename");
      if (path.blNamed) {
        EXPECT_EQ(0u, name.rfind(folder + "/", 0)) << name;
        EXPECT_TRUE(testsupport::FileExists(name)) << name;
      } else {
        EXPECT_NE(std::string::npos, name.find(kReplacement)) << name;
      }
      const std::string ended =
          host.Driver("<imageend><imagefilename>" + Cdata(name) + "</imagefilename></imageend>");
      EXPECT_EQ("success", Status(ended)) << ended;
    }
    EXPECT_GT(images, 0);
    const std::string end = host.Driver("<scanend/>");
    EXPECT_EQ("success", Status(end)) << end;
  }
  EXPECT_NE(std::string::npos, Logs(a_root).find(Replaced("the image report", "imagefilename")));
}

TEST(RelayedReports, EveryImageReportParsesAndNamesItsFileWhateverThePathHolds) {
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    RunInChild([model](const std::string& a_root) { ScanRows(a_root, model); });
  }
}

// ---------------------------------------------------------------------------
// Custom document types.

// Elements a device side puts after its reportstatus, and the shape a
// reply gives them.
struct ElementRow {
  const char* szName;
  const char* szElements;
  const char* szShape;
};

const ElementRow kElements[] = {
    {"none", "", ""},
    {"text only", "<reportx>t</reportx>", "reportx=t"},
    {"empty", "<reportx/><reporty></reporty>", "reportx=,reporty="},
    {"with children", "<reporty><a>1</a><b>two</b></reporty>", "reporty{a=1,b=two}"},
    {"several mixed", "<reportx>t</reportx><reportz/><reporty><a>1</a><c><d>deep</d></c></reporty><reportw>w</reportw>",
     "reportx=t,reportz=,reporty{a=1,c{d=deep}},reportw=w"},
    {"cdata", "<reportx><![CDATA[a]]]]><![CDATA[>b<c&d]]></reportx>", "reportx=a]]>b<c&d"},
    {"raw text", "<reportx>a&b]]>c</reportx><reporty><a>x&y</a></reporty>", "reportx=a&b]]>c,reporty{a=x&y}"},
};

// Every command the stand-ins answer, the session's begin first and its
// end last.
const char* const kCustomCommands[] = {
    "ecdocustombegin",  "getecdocustom",      "ecdocustomsave",   "ecdocustomdelete",
    "ecdocustomexport", "ecdocustomimport",   "ecdocustomnew",    "ecdocustomrename",
    "ecdocustomreset",  "ecdocustomsettingsmultiple", "ecdocustomsettingssingle", "ecdocustomend",
};

std::string Join(const std::string& a_first, const std::string& a_second) {
  return a_first.empty() ? a_second : a_second.empty() ? a_first : a_first + "," + a_second;
}

// The device side of one road: the device-manager library when the model
// says it keeps the custom types, else the image-processing component.
class CustomSide {
 public:
  CustomSide(Host* a_phost, const std::string& a_root, const char* a_szModel, bool a_blDevice)
      : m_phost(a_phost), m_lib(a_root + "/opt/velmora/" + a_szModel + "/lib"), m_blDevice(a_blDevice) {}

  // The elements after the command's reportstatus, and its word.
  void Answer(const char* a_szCommand, const std::string& a_elements, const char* a_szWord = "success") {
    if (m_blDevice) {
      m_phost->Device().pfnExtraReport(a_szCommand, a_elements.empty() ? nullptr : a_elements.c_str());
      m_phost->Device().pfnAnswer(nullptr, nullptr);
      if (strcmp(a_szWord, "success") != 0) m_phost->Device().pfnAnswer(a_szCommand, a_szWord);
      return;
    }
    // The component reads its switches again when the file's size or time
    // changed: each file is longer than the one before.
    m_padding += "#";
    std::string switches = m_padding + "\n";
    if (!a_elements.empty()) switches += std::string("report.") + a_szCommand + "=" + a_elements + "\n";
    if (strcmp(a_szWord, "success") != 0) switches += std::string("status.") + a_szCommand + "=" + a_szWord + "\n";
    testsupport::SetZibroSwitches(m_lib, switches);
  }

  // How many times the command reached the device side so far.
  int Count(const char* a_szCommand) const {
    int count = 0;
    if (m_blDevice) {
      const std::string open = std::string("<") + a_szCommand;
      for (const std::string& task : m_phost->Device().Tasks()) {
        const size_t at = task.find(open);
        count += at != std::string::npos && (task[at + open.size()] == '>' || task[at + open.size()] == '/');
      }
      return count;
    }
    for (const std::string& command : testsupport::ZibroTasks(m_lib)) count += command == a_szCommand;
    return count;
  }

 private:
  Host* m_phost;
  std::string m_lib;
  bool m_blDevice;
  std::string m_padding;
};

// Every row through every command: the reply parses, carries the device
// side's word and, after the device side's own reports, the row's elements
// in order, once for each unit the command reached.
void CustomRows(const std::string& a_root, const char* a_szModel, bool a_blDevice) {
  Host host(a_root, a_szModel);
  ASSERT_NO_FATAL_FAILURE(host.Install());
  ASSERT_NO_FATAL_FAILURE(host.Load());
  if (a_blDevice) host.Device().pfnMaintenance("ecdocustom", 1);
  ASSERT_NO_FATAL_FAILURE(host.Open());
  const std::string begin = host.Driver(kSession);
  ASSERT_EQ("success", Status(begin)) << begin;
  CustomSide side(&host, a_root, a_szModel, a_blDevice);
  std::map<std::string, std::string> own;
  for (const ElementRow& row : kElements) {
    SCOPED_TRACE(row.szName);
    for (const char* command : kCustomCommands) {
      SCOPED_TRACE(command);
      side.Answer(command, std::string("\t") + row.szElements + "\n");
      const int before = side.Count(command);
      const std::string reply = host.Driver(std::string("<") + command + "/>");
      const int units = side.Count(command) - before;
      const Reply read(reply);
      ASSERT_TRUE(read.Parsed()) << "a reply libxml2 refuses:\n" << reply;
      ASSERT_EQ("success", read.Text("status")) << reply;
      ASSERT_GE(units, 1);
      // The device side's own reports, learned from the row without
      // elements; a command that reached two units has none here.
      if (!row.szElements[0]) own[command] = read.AfterStatus();
      if (units > 1) {
        ASSERT_EQ("", own[command]) << reply;
      }
      std::string expected;
      for (int unit = 0; unit < units; unit++) expected = Join(expected, Join(own[command], row.szShape));
      EXPECT_EQ(expected, read.AfterStatus()) << reply;
    }
  }
  // The device side's word, whatever it is, with its elements.
  ASSERT_EQ("success", Status(host.Driver("<ecdocustombegin/>")));
  const ElementRow& mixed = kElements[4];
  side.Answer("getecdocustom", std::string("\t") + mixed.szElements + "\n", "busy");
  const std::string busy = host.Driver("<getecdocustom/>");
  const Reply read(busy);
  ASSERT_TRUE(read.Parsed()) << busy;
  EXPECT_EQ("busy", read.Text("status")) << busy;
  EXPECT_EQ(Join(own["getecdocustom"], mixed.szShape), read.AfterStatus()) << busy;
  side.Answer("getecdocustom", "");
  EXPECT_EQ("success", Status(host.Driver("<ecdocustomend/>")));
}

TEST(RelayedReports, CustomTypeAnswersCarryTheDeviceWordAndEveryElement) {
  for (const char* model : kModels) {
    for (bool device : {true, false}) {
      SCOPED_TRACE(testing::Message() << model << (device ? ", device-manager library" : ", component"));
      RunInChild([model, device](const std::string& a_root) { CustomRows(a_root, model, device); });
    }
  }
}

// ---------------------------------------------------------------------------
// Consumable meters, the plug-and-play event's list and the report inquiry.

// A report of the device, the shape its reply gives it ("fail": the reply
// is a failure), and the element whose text is replaced (or null).
struct ReportRow {
  const char* szName;
  const char* szReport;
  const char* szShape;
  const char* szReplaced;
};

const ReportRow kMeters[] = {
    {"elements", "<rollers>1&2]]>3</rollers><pad><![CDATA[x<y]]]]><![CDATA[>z]]></pad>",
     "reportconsumablemeters{rollers=1&2]]>3,pad=x<y]]>z}", nullptr},
    {"text only", "17&]]>", "reportconsumablemeters=17&]]>", nullptr},
    {"control character", "<rollers>a\x01" "b</rollers>", "reportconsumablemeters{rollers=a\xEF\xBF\xBD" "b}", "rollers"},
    {"not utf-8", "<rollers>a\xC3(b</rollers>", "reportconsumablemeters{rollers=a\xEF\xBF\xBD(b}", "rollers"},
    {"unreadable", "<rollers>a<b</rollers>", "fail", nullptr},
};

// The devices of a plug-and-play change; each model's filter keeps them.
const ReportRow kPnpLists[] = {
    {"markup", "<device><pnp>removed</pnp><model>m&1]]>x</model><devicetype>scanner</devicetype>"
               "<name><![CDATA[a<b]]></name></device>",
     "pnpchange{device{pnp=removed,model=m&1]]>x,devicetype=scanner,name=a<b}}", nullptr},
    {"control character", "<device><pnp>removed</pnp><model>m\x02n</model><devicetype>scanner</devicetype></device>",
     "pnpchange{device{pnp=removed,model=m\xEF\xBF\xBDn,devicetype=scanner}}", "model"},
};

// The sort application's block of the device's inquiry.  The library takes
// only an inquiry that is XML as it stands, so its texts hold markup in
// CDATA; the reader gives a leaf's CDATA text back without its markup.
const ReportRow kInquiries[] = {
    {"elements", "<sortapp><name><![CDATA[a&b]]]]><![CDATA[>c]]></name><list><item>1</item></list></sortapp>",
     "sortapp{name=a&b]]>c,list{item=1}}", nullptr},
    {"text in cdata", "<sortapp><![CDATA[p<q]]]]><![CDATA[>r&s]]></sortapp>", "sortapp=p<q]]>r&s", nullptr},
};

// The values of the enum of that id in a report inquiry, joined by commas.
std::string EnumValues(const Reply& a_reply, const char* a_szId) {
  xmlNodePtr inquiry = a_reply.Find("reportinquiry");
  for (xmlNodePtr item = inquiry ? inquiry->children : nullptr; item; item = item->next) {
    if (!Reply::Named(item, "enum")) continue;
    std::string id, values;
    for (xmlNodePtr child = item->children; child; child = child->next) {
      if (Reply::Named(child, "id")) id = Reply::TextOf(child);
      if (Reply::Named(child, "value")) values = Join(values, Reply::TextOf(child));
    }
    if (id == a_szId) return values;
  }
  return "<none>";
}

void ReportRows(const std::string& a_root, const char* a_szModel) {
  Host host(a_root, a_szModel);
  ASSERT_NO_FATAL_FAILURE(OpenSession(&host));
  testsupport::DeviceLibrary& device = host.Device();
  std::string logs;
  for (const ReportRow& row : kMeters) {
    SCOPED_TRACE(std::string("meters, ") + row.szName);
    device.pfnReplaceReport("getconsumablemeters",
                            (std::string("\t<reportconsumablemeters>") + row.szReport + "</reportconsumablemeters>\n").c_str());
    const std::string reply = host.Driver("<getconsumablemeters/>");
    const Reply read(reply);
    ASSERT_TRUE(read.Parsed()) << "a reply libxml2 refuses:\n" << reply;
    if (strcmp(row.szShape, "fail") == 0) {
      EXPECT_EQ("fail", read.Text("status")) << reply;
      EXPECT_EQ("", read.AfterStatus()) << reply;
      continue;
    }
    EXPECT_EQ("success", read.Text("status")) << reply;
    EXPECT_EQ(row.szShape, read.AfterStatus()) << reply;
    if (row.szReplaced) {
      EXPECT_NE(std::string::npos, Logs(a_root).find(Replaced("the consumable-meter report", row.szReplaced)));
    }
  }
  device.pfnReplaceReport(nullptr, nullptr);

  for (const ReportRow& row : kPnpLists) {
    SCOPED_TRACE(std::string("pnp, ") + row.szName);
    device.pfnCallback("pnpchange", (std::string("<pnpchange>") + row.szReport + "</pnpchange>").c_str(), 1);
    ASSERT_EQ(0, device.pfnWaitDelivered(60000));
    const std::string reply = host.Driver("<get><id>eventlist</id></get>");
    const Reply read(reply);
    ASSERT_TRUE(read.Parsed()) << "a reply libxml2 refuses:\n" << reply;
    xmlNodePtr list = read.Find("pnpchange");
    ASSERT_NE(nullptr, list) << reply;
    EXPECT_EQ(row.szShape, Reply::Shape(list)) << reply;
    if (row.szReplaced) {
      EXPECT_NE(std::string::npos, Logs(a_root).find(Replaced("the pnp event's list", row.szReplaced)));
    }
  }

  // Each session begin reads the device's inquiry again.
  for (const ReportRow& row : kInquiries) {
    SCOPED_TRACE(std::string("inquiry, ") + row.szName);
    ASSERT_EQ("success", Status(host.Driver("<sessionend/>")));
    device.pfnInquiryElements((std::string("\t\t") + row.szReport +
                               "\n\t\t<enum><id>consumablemetertype</id><value><![CDATA[v&1]]]]><![CDATA[>2]]></value>"
                               "<value><![CDATA[w<x]]></value></enum>\n")
                                  .c_str());
    const std::string reply = host.Driver(kSession);
    const Reply read(reply);
    ASSERT_TRUE(read.Parsed()) << "a reply libxml2 refuses:\n" << reply;
    ASSERT_EQ("success", read.Text("status")) << reply;
    EXPECT_EQ(row.szShape, Reply::Shape(read.Find("sortapp"))) << reply;
    EXPECT_EQ("v&1]]>2,w<x", EnumValues(read, "consumablemetertype")) << reply;
    // The sorter's own blocks of the inquiry are still there.
    if (strcmp(a_szModel, "simduplex") == 0) {
      EXPECT_NE(nullptr, read.Find("sortmultifeed")) << reply;
    }
  }
}

TEST(RelayedReports, MetersPnpListsAndInquiryTextsAreWrittenAgain) {
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    RunInChild([model](const std::string& a_root) { ReportRows(a_root, model); });
  }
}

// ---------------------------------------------------------------------------
// The device list of a static address.

std::string ManyDevices(int a_iCount, std::string* a_pshape) {
  std::string list = "<devicelist>", shape;
  for (int i = 0; i < a_iCount; i++) {
    list += "<device><model>simsimplex</model><ipdns>10.0.0." + std::to_string(i) + "</ipdns></device>";
    shape = Join(shape, "device{model=simsimplex,ipdns=10.0.0." + std::to_string(i) + "}");
  }
  *a_pshape = "devicelist{" + shape + "}";
  return list + "</devicelist>";
}

void StaticAddressRow(const std::string& a_root, const char* a_szModel, const std::string& a_list,
                      const std::string& a_shape, const char* a_szReplaced) {
  Host host(a_root, a_szModel);
  ASSERT_NO_FATAL_FAILURE(host.Install());
  ASSERT_NO_FATAL_FAILURE(host.Load());
  host.Device().pfnReplaceReport("interfaceopen", ("\t<reportdevicelist>" + a_list + "</reportdevicelist>\n").c_str());
  const std::string reply = host.Driver(
      std::string("<interfaceopen><callername>scanapp</callername><staticip><ipdns>192.0.2.9</ipdns></staticip>"
                  "<simulate><simulation>on</simulation><simmodel>") +
      a_szModel + "</simmodel></simulate></interfaceopen>");
  const Reply read(reply);
  ASSERT_TRUE(read.Parsed()) << "a reply libxml2 refuses:\n" << reply;
  if (a_shape == "fail") {
    EXPECT_EQ("fail", read.Text("status")) << reply;
  } else {
    EXPECT_EQ("success", read.Text("status")) << reply;
    xmlNodePtr list = read.Find("reportdevicelist");
    ASSERT_NE(nullptr, list) << reply;
    EXPECT_EQ(a_shape, Reply::Shape(list->children)) << reply;
  }
  if (a_szReplaced) {
    EXPECT_NE(std::string::npos, Logs(a_root).find(Replaced("the device list", a_szReplaced)));
  }
}

TEST(RelayedReports, AStaticAddressDeviceListIsHandedOnWholeAndWrittenAgain) {
  std::string manyShape;
  const std::string many = ManyDevices(200, &manyShape);
  struct {
    std::string list, shape;
    const char* szReplaced;
  } const rows[] = {
      {"<devicelist><device><model>a&b]]>c</model><name><![CDATA[x<y]]></name><serial>s\x01t</serial></device>"
       "</devicelist>",
       "devicelist{device{model=a&b]]>c,name=x<y,serial=s\xEF\xBF\xBDt}}", "serial"},
      {many, manyShape, nullptr},
      {"<devicelist><device><model>a<b</model></device></devicelist>", "fail", nullptr},
  };
  for (const char* model : kModels) {
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << model << ", " << row.shape.substr(0, 60));
      RunInChild([&](const std::string& a_root) { StaticAddressRow(a_root, model, row.list, row.shape, row.szReplaced); });
    }
  }
}

}  // namespace
