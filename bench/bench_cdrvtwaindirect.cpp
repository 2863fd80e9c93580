// A TWAIN Direct configure task of one stream, two pixel formats and 20
// attributes: read into its tree, mapped onto the settings (pass 1) and
// answered with its reply, beside RapidJSON parsing the same task and
// writing the same reply in the same program.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_self.h"
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirectvendor.h"
#include "os/os_cosjson.h"
#include "os/os_cosmem.h"

namespace {

// Turns a table of attribute names and values into one task text at start-up, then times two ways
// of answering it. One side deserializes the text into a task tree, processes each action, marks
// the nodes accepted and builds the reply. The other parses it into a RapidJSON document and
// writes the reply by recursing through a table of levels. Both read the same constant text and
// report the length of their reply, so the two outputs can be compared. The settings that
// processing reads must be filled before the first action is processed, which the shared services
// object does on first use.
const char* const kAttributes[][2] = {
    {"resolution", "300"},           {"compression", "\"autoVersion1\""},  {"threshold", "128"},
    {"contrast", "50"},              {"rotation", "\"90\""},               {"cropping", "\"automatic\""},
    {"noiseFilter", "\"lonePixel\""}, {"numberOfSheets", "\"maximum\""},   {"automaticDeskew", "\"on\""},
    {"discardBlankImages", "\"off\""}, {"doubleFeedDetection", "\"on\""}, {"imageMerge", "\"off\""},
    {"invert", "\"off\""},           {"sheetHandling", "\"normal\""},      {"continuousScan", "\"off\""},
    {"bitDepthReduction", "\"thresholding\""}, {"doubleFeedDetectionResponse", "\"stop\""},
    {"brightness", "10"},            {"jpegQuality", "85"},                {"offsetX", "0"},
};

// Takes ten consecutive rows of kAttributes starting at a_iFirst, so with its 20 rows a_iFirst may
// be at most 10. The values are pasted in as JSON text, which is why the strings in the table
// carry their own quotes and the numbers do not: row 0 gives
// {"attribute":"resolution","values":[{"value":300}]}.
std::string PixelFormat(const char* a_szWord, int a_iFirst) {
  std::string text = std::string("{\"pixelFormat\":\"") + a_szWord + "\",\"attributes\":[";
  for (int i = a_iFirst; i < a_iFirst + 10; ++i)
    text += std::string(i > a_iFirst ? "," : "") + "{\"attribute\":\"" + kAttributes[i][0] + "\",\"values\":[{\"value\":" +
            kAttributes[i][1] + "}]}";
  return text + "]}";
}

// Rows 0 to 9 go to bw1 and rows 10 to 19 to rgb24. Each "]}" of the tail closes one array and the
// object around it: pixelFormats and its source, sources and its stream, streams and its action,
// then actions and the root.
const std::string kTask = "{\"actions\":[{\"action\":\"configure\",\"streams\":[{\"name\":\"stream0\",\"sources\":[{"
                          "\"source\":\"feeder\",\"pixelFormats\":[" +
                          PixelFormat("bw1", 0) + "," + PixelFormat("rgb24", 10) + "]}]}]}]}";

// The services and the settings pass 1 reads: the dictionary of the
// library built beside this program, and the paper source, input document,
// image format and resolutions a freshly reset scanner holds.
struct Services {
  // As a member with an initializer it is constructed before the constructor body runs, so it
  // exists when the database is created and loaded.
  COsMem mem{OS_MEM_METHOD_MALLOC, 1};
  CDatabase* pdatabase = nullptr;
  bool blLookup = false;

  Services() {
    const std::string library = BenchLibraryPath();
    pdatabase = new CDatabase();
    // The lookup is tried only after a successful load. If either fails, blLookup stays false and
    // the benchmark is skipped with an error instead of timing a run without a dictionary.
    blLookup = pdatabase->Load(1, DB_LOADMETHOD_RESOURCE, library.c_str(), false) == DB_STS_SUCCESS &&
               pdatabase->LookupEdbid(DB_ID_PAPERSOURCE);
    Give(DB_ID_PAPERSOURCE, DB_BIN_MACHINE, {2, 3}, 2);
    Give(DB_ID_INPUTDOCUMENT, DB_BIN_MACHINE, {1, 2, 3}, 1);
    // Relies on the bins from DB_BIN_BITONAL_FRONT to DB_BIN_COLOR_REAR being consecutive numbers.
    // Bins below DB_BIN_COLOR_FRONT get image format 1, the others 3.
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; ++bin) {
      Give(DB_ID_IMAGEFORMAT, bin, {1, 2, 3}, bin < DB_BIN_COLOR_FRONT ? 1 : 3);
      Give(DB_ID_XRESOLUTION, bin, {2, 3, 4, 5, 8, 9, 11}, 4);
    }
  }

  // Puts the same items in the default and the current list and makes a_iValue both the default
  // and the current value: {2, 3} with 2 lists 2 and 3 and selects 2. Each call here passes a
  // value that is also among its items.
  static void Give(EDBID a_edbid, int a_iBin, std::initializer_list<int> a_items, int a_iValue) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, a_iBin);
    // A setting that is not found, or is no enumeration, is left alone without an error. The
    // container type has to be tested before the static_cast below, which checks nothing at run
    // time.
    if (!datum || datum->GetContainerType() != DB_CONTAINERTYPE_ENUM) return;
    datum->SetAccess(DB_ACCESS_READWRITE);
    CDbEnum* list = static_cast<CDbEnum*>(datum);
    for (int item : a_items) {
      list->AddDefaultItem(item);
      list->AddCurrentItem(item);
    }
    datum->SetDefaultLong(a_iValue);
    datum->CopyCurrentLong(a_iValue);
  }
};

// Built on the first call, which comes before the timed loop, and never deleted, so no destructor
// of it runs at program exit.
Services& GetServices() {
  static Services* s_pservices = new Services();
  return *s_pservices;
}

// What pass 2 would accept, so that the reply lists every node.
void AcceptAll(CSwordTask* a_ptask) {
  for (CSwordAction* action = a_ptask->GetFirstAction(); action; action = action->GetNext()) {
    action->SetStatus(SWORD_STATUS_SUCCESS);
    for (CSwordStream* stream = action->GetFirstStream(); stream; stream = stream->GetNext()) {
      stream->SetStatus(SWORD_STATUS_SUCCESS);
      for (CSwordSource* source = stream->GetFirstSource(); source; source = source->GetNext()) {
        source->SetStatus(SWORD_STATUS_SUCCESS);
        for (CSwordPixelFormat* pf = source->GetFirstPixelFormat(); pf; pf = pf->GetNext()) {
          pf->SetStatus(SWORD_STATUS_SUCCESS);
          for (CSwordAttribute* attribute = pf->GetFirstAttribute(); attribute; attribute = attribute->GetNext()) {
            attribute->SetStatus(SWORD_STATUS_SUCCESS);
            // An attribute may have no value, hence the test. Marking the first one is enough for
            // this task, where each attribute has exactly one.
            if (attribute->GetFirstValue()) attribute->GetFirstValue()->SetStatus(SWORD_STATUS_SUCCESS);
          }
        }
      }
    }
  }
}

void OursConfigureTask(benchmark::State& a_state) {
  Services& services = GetServices();
  if (!services.blLookup) {
    a_state.SkipWithError("no dictionary: build libdrv.so beside this program");
    return;
  }
  size_t replyLength = 0;
  for (auto _ : a_state) {
    // Declared before the processor, which is handed its address, so it is destroyed after the
    // processor. Both are new in each iteration, so building and freeing the tree is part of the
    // time.
    COsJson json;
    CProcessSwordTask processor(services.pdatabase);
    processor.Deserialize(kTask.c_str(), kTwainDirectVendorOwn, &json);
    for (CSwordAction* action = processor.GetTask()->GetFirstAction(); action; action = action->GetNext())
      action->Process();
    // Has to come after Process and before BuildTaskReply: the statuses set here replace those
    // left by processing, and the reply is then built from the accepted tree.
    AcceptAll(processor.GetTask());
    processor.GetTask()->BuildTaskReply();
    replyLength = strlen(processor.GetTaskReply());
    benchmark::DoNotOptimize(processor.GetTaskReply());
  }
  a_state.counters["reply_bytes"] = (double)replyLength;
}

using RapidWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// The levels below an action: the array that holds them, the word each
// object echoes and the name it is given when the task gives none.
struct RapidLevel {
  const char* szArray;
  // Null where the objects echo no word, as for streams.
  const char* szWord;
  // Null where the objects get no name, as for attributes and values.
  const char* szName;
};

// The order is the nesting order: the index of a row is the depth that RapidNodes is called with,
// and the row after it describes the children.
const RapidLevel kRapidLevels[] = {{"streams", nullptr, "stream0"},
                                   {"sources", "source", "source0"},
                                   {"pixelFormats", "pixelFormat", "pixelFormat0"},
                                   {"attributes", "attribute", nullptr},
                                   {"values", "value", nullptr}};
const int kRapidLevelCount = (int)(sizeof kRapidLevels / sizeof kRapidLevels[0]);

// Writes one array of the task and, through recursion, everything below it. It starts at level 0
// with "streams" and stops after level 4, "values". a_parent must have the level's array, and each
// node its word, because RapidJSON's operator[] asserts on an absent member.
void RapidNodes(const rapidjson::Value& a_parent, int a_iLevel, RapidWriter& a_writer) {
  const RapidLevel& level = kRapidLevels[a_iLevel];
  a_writer.Key(level.szArray);
  a_writer.StartArray();
  for (const rapidjson::Value& node : a_parent[level.szArray].GetArray()) {
    a_writer.StartObject();
    if (level.szWord) {
      a_writer.Key(level.szWord);
      // Accept replays the parsed value with its own type, so 300 stays a number and
      // "autoVersion1" a string.
      node[level.szWord].Accept(a_writer);
    }
    if (level.szName) {
      a_writer.Key("name");
      // In this task only the stream brings a name. The source is written as "source0" and both
      // pixel formats as "pixelFormat0".
      if (node.HasMember("name"))
        node["name"].Accept(a_writer);
      else
        a_writer.String(level.szName);
    }
    // Called while the node's object is still open, so the child array becomes a member of it.
    if (a_iLevel + 1 < kRapidLevelCount) RapidNodes(node, a_iLevel + 1, a_writer);
    a_writer.EndObject();
  }
  a_writer.EndArray();
}

// The same reply, walked out of the parsed task.
void RapidReply(const rapidjson::Document& a_task, RapidWriter& a_writer) {
  a_writer.StartObject();
  a_writer.Key("actions");
  a_writer.StartArray();
  for (const rapidjson::Value& action : a_task["actions"].GetArray()) {
    a_writer.StartObject();
    a_writer.Key("action");
    action["action"].Accept(a_writer);
    a_writer.Key("results");
    a_writer.StartObject();
    a_writer.Key("success");
    // Success is fixed here, as AcceptAll fixes it on the other side.
    a_writer.Bool(true);
    a_writer.EndObject();
    RapidNodes(action, 0, a_writer);
    a_writer.EndObject();
  }
  a_writer.EndArray();
  a_writer.EndObject();
}

void RapidJsonConfigureTask(benchmark::State& a_state) {
  size_t replyLength = 0;
  for (auto _ : a_state) {
    rapidjson::Document task;
    // This form of Parse leaves its source unchanged, so the same text serves each iteration.
    task.Parse(kTask.c_str());
    rapidjson::StringBuffer buffer;
    RapidWriter writer(buffer);
    // One tab for each level of nesting.
    writer.SetIndent('\t', 1);
    RapidReply(task, writer);
    replyLength = buffer.GetSize();
    benchmark::DoNotOptimize(buffer.GetString());
  }
  a_state.counters["reply_bytes"] = (double)replyLength;
}

}  // namespace

BENCHMARK(OursConfigureTask);
BENCHMARK(RapidJsonConfigureTask);
BENCHMARK_MAIN();
