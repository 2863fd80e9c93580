// A TWAIN Direct processor run against a settings database of the
// simulated duplex model: the library's dictionary and model configuration,
// the default pass done, a driver configuration whose identity and
// encryption-profile sections the test fills, and a log folder of its own
// where the reply is published.  A run reads back what the host would: the
// XML reply task and the first datasize bytes of twaindirect.json.
#ifndef TEST_CDRVTWAINDIRECT_SUPPORT_H
#define TEST_CDRVTWAINDIRECT_SUPPORT_H

#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <pugixml.hpp>
#include <regex>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirectvendor.h"
#include "os/os_cosjson.h"
#include "os/os_cosxmltask.h"
#include "tests/db/test_cdatabase_support.h"
#include "tests/support/platform_test.h"

namespace tdtest {

// The driver's configuration sections the processor reads: its identity
// (1001, ForceTwainDirectPackJson is tag 1024) and its encryption profiles
// (1003, tags 1037 to 1040).
const unsigned int kSectionIdentity = 1001;
const unsigned int kSectionEncryption = 1003;
const unsigned int kTagPack = 1024;
const unsigned int kTagProfile00 = 1037;
const unsigned int kLastTag = 1040;

struct Outcome {
  bool blRead = false;
  bool blRan = false;
  std::string xml;         // the database's reply task
  std::string reply;       // the published reply, datasize bytes
  std::string buffer;      // the selected encryption profile
  long lDataSize = -1;
};

class TwainDirectTest : public testsupport::PlatformTest {
 protected:
  TwainDirectTest() : PlatformTest({"twaindirect", "td.log", 0, nullptr, true, false}) {}

  void SetUp() override {
    PlatformTest::SetUp();
    MakeDriverConfiguration();
    MakeLogDirectory();
    m_database = std::make_unique<CDatabase>();
    ASSERT_TRUE(m_database->IsConstructed());
    ASSERT_EQ(DB_STS_SUCCESS, m_database->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
    ASSERT_TRUE(dbobjtest::MergeModel(m_database.get(), "simduplex"));
    LayDefaultProfile();
    // The model offers the resolutions its inquiry lists, up to 600 dpi,
    // also after a reset to the defaults.
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      CDbEnum* resolution = static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, DB_ID_XRESOLUTION, bin));
      resolution->DeleteCurrentItem(DB_ID_XRESOLUTION_ENUM_1200_DPI);
      resolution->DeleteDefaultItem(DB_ID_XRESOLUTION_ENUM_1200_DPI);
    }
  }
  void TearDown() override {
    m_processor.reset();
    m_json.reset();
    m_database.reset();
    PlatformTest::TearDown();
  }

  void MakeDriverConfiguration() {
    for (unsigned int tag = 1001; tag <= kLastTag; tag++) {
      std::string name = "Tag" + std::to_string(tag);
      if (tag == kTagPack) name = "ForceTwainDirectPackJson";
      if (tag >= kTagProfile00) name = "EncryptionProfile0" + std::to_string(tag - kTagProfile00);
      m_tagNames.push_back(name);
    }
    for (unsigned int i = 0; i < m_tagNames.size(); i++) m_tags.push_back({m_tagNames[i].c_str(), 1001 + i});
    m_tags.push_back({nullptr, 1000});
    m_sections = {{"dsIdentity", 1001}, {"dsOther", 1002}, {"EncryptionProfiles", 1003}, {nullptr, 1000}};
    m_data.assign((m_sections.size()) * (m_tags.size()), nullptr);
    testsupport::ScopedEnv root("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
    m_cfg = dbobjtest::CfgOfTables("twaindirect", OS_CFG_ENTITY_DRIVER, m_sections.data(), m_tags.data(),
                                   m_data.data());
    testsupport::ExpectPrivateLayout(m_cfg);
    dbobjtest::UseLibrary(m_cfg);
    // The driver's configuration moves the log into its own layout: back to
    // the test's file.
    m_log->Setup(m_logPath.c_str(), 0, nullptr, nullptr);
  }

  // The settings as the default profile gives them, read from the library's
  // DATABASE source: each setting's access, default and list or range in
  // the bins it names; a camera setting named for the front cameras holds
  // the same on the rear ones of this duplex model.
  void LayDefaultProfile() {
    std::map<std::string, int> ids;
    for (int id = 1; id < DB_ID_LAST; id++) {
      DbLookup2* record = m_database->LookupEdbid((EDBID)id);
      if (record && record->szName) ids[record->szName] = id;
    }
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((std::string(DRV_SOURCE_DIR) + "/res/database.dbc").c_str()));
    for (pugi::xml_node setting : doc.child("db").children()) {
      auto id = ids.find(setting.attribute("id").value());
      if (id == ids.end()) continue;
      DbLookup2* record = m_database->LookupEdbid((EDBID)id->second);
      for (pugi::xml_node bin : setting.children("bin")) {
        int b = BinNumber(bin.attribute("id").value());
        std::vector<int> bins = {b};
        if (b == DB_BIN_BITONAL_FRONT || b == DB_BIN_COLOR_FRONT) bins.push_back(b + 1);
        for (int target : bins) LayBin(setting, bin, record, CDbDatum::DbDatumFind(0, (EDBID)id->second, target));
      }
    }
  }
  static int BinNumber(const std::string& a_name) {
    static const std::map<std::string, int> kBins = {{"DB_BIN_MACHINE", 1}, {"DB_BIN_BITONAL_FRONT", 2},
                                                      {"DB_BIN_BITONAL_REAR", 3}, {"DB_BIN_COLOR_FRONT", 4},
                                                      {"DB_BIN_COLOR_REAR", 5}};
    auto bin = kBins.find(a_name);
    return bin == kBins.end() ? 0 : bin->second;
  }
  static int EnumValue(DbLookup2* a_precord, const std::string& a_name) {
    for (unsigned int i = 0; a_precord && i < a_precord->u32EnumCount; i++)
      if (a_name == a_precord->pdblookupenum[i].szName) return (int)a_precord->pdblookupenum[i].u32Value;
    return atoi(a_name.c_str());
  }
  static void LayBin(pugi::xml_node a_setting, pugi::xml_node a_bin, DbLookup2* a_precord, CDbDatum* a_pdatum) {
    if (!a_pdatum || a_pdatum->GetBin() == DB_BIN_SEARCH) return;
    a_pdatum->SetAccess(DB_ACCESS_READWRITE);
    std::string kind = a_setting.name();
    int value = EnumValue(a_precord, a_bin.child_value("default"));
    if (kind == "enum" && a_pdatum->GetContainerType() == DB_CONTAINERTYPE_ENUM) {
      CDbEnum* e = static_cast<CDbEnum*>(a_pdatum);
      e->DeleteAllDefaultItems();
      e->DeleteAllCurrentItems();
      for (pugi::xml_node item : a_bin.children("currentenum")) {
        e->AddDefaultItem(EnumValue(a_precord, item.child_value()));
        e->AddCurrentItem(EnumValue(a_precord, item.child_value()));
      }
      e->SetDefaultLong(value);
      e->CopyCurrentLong(value);
    } else if (kind == "range" && a_pdatum->GetContainerType() == DB_CONTAINERTYPE_RANGE) {
      CDbRange* r = static_cast<CDbRange*>(a_pdatum);
      int minimum = atoi(a_bin.child_value("min")), maximum = atoi(a_bin.child_value("max"));
      int step = atoi(a_bin.child_value("step"));
      r->SetDefault(value, minimum, maximum, step);
      r->SetCurrent(value, minimum, maximum, step);
      r->CopyCurrentLong(value);
    } else if (kind == "string" && a_pdatum->GetContainerType() == DB_CONTAINERTYPE_STRING) {
      a_pdatum->CopyCurrentString(a_bin.child_value("default"));
    }
  }

  // A value of the driver's configuration, kept for the store to point at.
  void SetConfig(unsigned int a_u32Section, unsigned int a_u32Tag, const std::string& a_value) {
    m_values.push_back(std::make_unique<std::string>(a_value));
    m_cfg->Set(a_u32Section, a_u32Tag, m_values.back()->c_str());
  }
  void ConfigureProfile(int a_iIndex, const std::string& a_name, const std::string& a_profile,
                        const std::string& a_more = "") {
    SetConfig(kSectionEncryption, kTagProfile00 + a_iIndex,
              "<name>" + a_name + "</name><profile>" + a_profile + "</profile>" + a_more);
  }

  // One host command's work: read the task, run it when it was read.
  Outcome Run(const char* a_szTask, const char* a_szVendor = kTwainDirectVendorOwn) {
    Outcome outcome;
    COsJson json;
    CProcessSwordTask processor(m_database.get());
    char buffer[2048];
    memset(buffer, 'x', sizeof buffer);
    outcome.blRead = processor.Deserialize(a_szTask, a_szVendor, &json);
    if (outcome.blRead) outcome.blRan = processor.ProcessAndRun(buffer, sizeof buffer);
    outcome.buffer = outcome.blRead ? std::string(buffer) : std::string();
    Collect(&outcome);
    return outcome;
  }

  // Reading alone, the processor kept for a look at its tree.
  bool Read(const std::string& a_task, const char* a_szVendor = kTwainDirectVendorOwn) {
    m_processor.reset();
    m_json = std::make_unique<COsJson>();
    m_processor = std::make_unique<CProcessSwordTask>(m_database.get());
    return m_processor->Deserialize(a_task.c_str(), a_szVendor, m_json.get());
  }
  // Reading and pass 1, which maps the tree without touching a setting.
  void Map(const std::string& a_task, const char* a_szVendor = kTwainDirectVendorOwn) {
    ASSERT_TRUE(Read(a_task, a_szVendor));
    for (CSwordAction* action = Task()->GetFirstAction(); action; action = action->GetNext()) action->Process();
  }
  CSwordTask* Task() { return m_processor->GetTask(); }
  template <class T>
  static T* Nth(T* a_pfirst, int a_iIndex) {
    while (a_pfirst && a_iIndex-- > 0) a_pfirst = a_pfirst->GetNext();
    return a_pfirst;
  }
  CSwordAction* ActionAt(int a_i) { return Nth(Task()->GetFirstAction(), a_i); }
  CSwordStream* StreamAt(int a_i, int a_iAction = 0) { return Nth(ActionAt(a_iAction)->GetFirstStream(), a_i); }
  CSwordSource* SourceAt(int a_i, int a_iStream = 0) { return Nth(StreamAt(a_iStream)->GetFirstSource(), a_i); }
  CSwordPixelFormat* PixelFormatAt(int a_i, int a_iSource = 0) {
    return Nth(SourceAt(a_iSource)->GetFirstPixelFormat(), a_i);
  }
  CSwordAttribute* AttributeAt(int a_i, int a_iPixelFormat = 0) {
    return Nth(PixelFormatAt(a_iPixelFormat)->GetFirstAttribute(), a_i);
  }
  CSwordValue* ValueAt(int a_i, int a_iAttribute = 0) { return Nth(AttributeAt(a_iAttribute)->GetFirstValue(), a_i); }
  // The text of the first value pass 1 gave an own attribute.
  std::string BuiltIn(EDBID a_edbid, int a_iPixelFormat = 0) {
    CSwordAttribute* attribute = PixelFormatAt(a_iPixelFormat)->GetAttribute(a_edbid, false);
    return attribute && attribute->GetFirstValue() ? attribute->GetFirstValue()->GetValue() : "<none>";
  }

  // Reads the reply as the host does: the file named in the reply task,
  // as many bytes as its datasize says.
  void Collect(Outcome* a_poutcome) {
    COsXmlTask* task = m_database->GetXmlTask();
    a_poutcome->xml = task->GetTaskBuffer() ? task->GetTaskBuffer() : "";
    std::smatch match;
    if (std::regex_search(a_poutcome->xml, match, std::regex("<datasize>([0-9]+)</datasize>")))
      a_poutcome->lDataSize = std::stol(match[1]);
    if (a_poutcome->lDataSize < 0 || !testsupport::FileExists(ReplyPath())) return;
    std::string file = testsupport::ReadFileText(ReplyPath());
    a_poutcome->reply = file.substr(0, (size_t)a_poutcome->lDataSize);
  }

  std::string ReplyPath() const { return m_logDir + "/twaindirect.json"; }

  // jq's opinion of a text: its compact, key-sorted form, or "" when it is
  // not JSON.
  std::string Jq(const std::string& a_text) {
    std::string path = m_dir / "reply.json";
    testsupport::WriteFileText(path, a_text);
    std::string out;
    if (testsupport::RunProgram({"jq", "-cS", ".", path}, &out) != 0) return "";
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  static rapidjson::Document Parse(const std::string& a_text) {
    rapidjson::Document doc;
    doc.Parse(a_text.c_str(), a_text.size());
    return doc;
  }

  int Current(EDBID a_edbid, int a_iBin) { return m_database->GetCurrentLongFromIdBin(a_edbid, (EDBBIN)a_iBin); }

  std::unique_ptr<CDatabase> m_database;
  std::unique_ptr<COsJson> m_json;
  std::unique_ptr<CProcessSwordTask> m_processor;
  std::vector<std::string> m_tagNames;
  std::vector<OsCfgLookup> m_tags;
  std::vector<OsCfgLookup> m_sections;
  std::vector<const char*> m_data;
  std::vector<std::unique_ptr<std::string>> m_values;
};

// Task texts: a configure action of one stream with one source whose pixel
// formats are given as JSON objects, and the pieces they are made of.
inline std::string Attribute(const std::string& a_name, const std::vector<std::string>& a_values,
                             const std::string& a_extra = "") {
  std::string values;
  for (const std::string& value : a_values) values += (values.empty() ? "" : ",") + ("{\"value\":" + value + "}");
  return "{\"attribute\":\"" + a_name + "\"" + a_extra + ",\"values\":[" + values + "]}";
}
inline std::string PixelFormat(const std::string& a_word, const std::vector<std::string>& a_attributes = {},
                               const std::string& a_extra = "") {
  std::string attributes;
  for (const std::string& attribute : a_attributes) attributes += (attributes.empty() ? "" : ",") + attribute;
  return "{\"pixelFormat\":\"" + a_word + "\"" + a_extra + ",\"attributes\":[" + attributes + "]}";
}
inline std::string Source(const std::string& a_word, const std::vector<std::string>& a_pixelformats,
                          const std::string& a_extra = "") {
  std::string formats;
  for (const std::string& format : a_pixelformats) formats += (formats.empty() ? "" : ",") + format;
  return "{\"source\":\"" + a_word + "\"" + a_extra + ",\"pixelFormats\":[" + formats + "]}";
}
inline std::string Stream(const std::vector<std::string>& a_sources, const std::string& a_extra = "") {
  std::string sources;
  for (const std::string& source : a_sources) sources += (sources.empty() ? "" : ",") + source;
  return "{\"sources\":[" + sources + "]" + a_extra + "}";
}
inline std::string Configure(const std::vector<std::string>& a_streams, const std::string& a_extra = "") {
  std::string streams;
  for (const std::string& stream : a_streams) streams += (streams.empty() ? "" : ",") + stream;
  return "{\"actions\":[{\"action\":\"configure\"" + a_extra + ",\"streams\":[" + streams + "]}]}";
}

}  // namespace tdtest

#endif
