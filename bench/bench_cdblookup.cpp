// The setting dictionary and the label table: loading a LOOKUP text of the
// library's size (314 settings, 1,311 values) and a LABELS text of 1,477
// labels in 19 languages, beside pugixml parsing the same texts; and
// lookups by lexicon and by label id, beside a std::unordered_map of the
// same keys.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/db_cdblabelimpl.h"
#include "db/db_cdblookup.h"
#include "os/os_coslocale.h"
#include "os/os_cosmem.h"

namespace {

// Synthetic LOOKUP and LABELS texts are generated once, before main, and shared by the benchmarks
// that follow. The load benchmarks parse a whole text in each pass, with a fresh object every
// time. The look-up benchmarks load once, prepare their keys ahead of the loop and then cycle
// through them, so only the search is timed. Text and keys come from the same Lexicon and LabelId
// helpers, which is what makes them match.
COsMem s_mem(OS_MEM_METHOD_MALLOC, 0);
COsLocale s_locale;

const int kSettings = 314;
const int kValues = 1311;
const int kLabels = 1477;
// The order fixes each language's number and letter in LabelsText, whose loops count to a literal
// 19, the length of this array.
const char* const kLanguages[] = {"en_usa", "ar_arb", "ch_chn", "ch_twn", "cs_cze", "de_deu", "el_grc",
                                  "es_esp", "fr_fra", "hu_hun", "it_ita", "jp_jpn", "ko_kor", "nl_nld",
                                  "pl_pol", "pt_bra", "ro_rom", "ru_rus", "tr_tur"};

// The format must take one unsigned long. With %06lx the result is six digits wide for values up
// to 0xffffff and wider beyond that.
std::string Hex(unsigned long a_u64, const char* a_szFormat = "%lx") {
  char text[32];
  snprintf(text, sizeof text, a_szFormat, a_u64);
  return text;
}

std::string Lexicon(int a_i) { return "setting" + std::to_string(a_i); }
// Scatters the ids so they do not come in sorted order: 1 gives label_7919, 13 gives 102947 and so
// label_2947. As 7919 shares no factor with 100000, ids repeat only after 100000 indices.
std::string LabelId(int a_i) { return "label_" + std::to_string(a_i * 7919 % 100000); }

std::string LookupText() {
  std::string body;
  int value = 0;
  for (int i = 1; i <= kSettings; i++) {
    const std::string name = "DB_ID_SETTING" + std::to_string(i);
    // The remainder keeps the shift between 0 and 29, within a 32-bit long too. Setting 3 gets k =
    // 8 and, like each third setting, an empty last element.
    body += "<a>" + name + "</a><b>" + Hex(i) + "</b><c>" + Lexicon(i) + "</c><k>" + Hex(1ul << (i % 30)) +
            "</k><l>" + (i % 3 ? Lexicon(i) : "") + "</l>";
    // Spreads the values evenly: 1311 = 314 * 4 + 55, so settings 1 to 55 get five values and the
    // other 259 get four.
    const int values = i <= kValues % kSettings ? kValues / kSettings + 1 : kValues / kSettings;
    body += "<Z>";
    for (int v = 0; v < values; v++, value++)
      body += "<l>" + name + "_ENUM_V" + std::to_string(v) + "</l><m>" + Hex(v + 1) + "</m><n>value" +
              std::to_string(v) + "</n>";
    body += "</Z>";
  }
  // Both counts are written less one, in hex: 313 settings as 000139 and 1310 values as 00051e.
  std::string text = "<lookup bytes='000000' records='" + Hex(kSettings - 1, "%06lx") + "' enums='" +
                     Hex(value - 1, "%06lx") + "'>" + body + "</lookup>";
  // The first run of six zeros is the bytes attribute at the front. Six digits replace six, so the
  // size measured beforehand stays right as long as the text is under 0x1000000 bytes.
  text.replace(text.find("000000"), 6, Hex(text.size(), "%06lx"));
  return text;
}

std::string LabelsText() {
  // The records figure is the label count plus one, 1478 or 0005c6, unlike the count less one in
  // LookupText.
  std::string text = "<labels bytes='000000' records='" + Hex(kLabels + 1, "%06lx") + "'><a>bytes=000000,0</a>";
  for (int l = 0; l < 19; l++)
    text += std::string("<") + kLanguages[l] + ">bytes=000010," + Hex(l + 1) + "</" + kLanguages[l] + ">";
  text += "<endlangs></endlangs>";
  for (int i = 0; i < kLabels; i++) {
    text += "<a>" + LabelId(i) + "</a>";
    for (int l = 0; l < 19; l++) {
      // Languages take the letters c to u in the order of kLanguages, de_deu being h, which leaves
      // a free for the label id.
      const char letter = (char)('c' + l);
      text += std::string("<") + letter + ">Text of label " + std::to_string(i) + " in " + kLanguages[l] + "</" +
              letter + ">";
    }
  }
  return text + "</labels>";
}

// Initialised in order of declaration, after the memory and locale objects above.
const std::string s_lookup = LookupText();
const std::string s_labels = LabelsText();

// Construction, parsing and destruction are all timed. A refusal marks the run as an error, so a
// quick failure cannot pass for a quick load.
void BM_LookupLoad_Ours(benchmark::State& s) {
  for (auto _ : s) {
    CDbLookup lookup;
    if (lookup.Open2(DB_API_1, nullptr, s_lookup.data(), s_lookup.size(), false) != OS_STS_SUCCESS)
      s.SkipWithError("LOOKUP refused");
  }
}

// Builds and frees only the element tree; no index by lexicon is made from it.
void BM_LookupLoad_Pugixml(benchmark::State& s) {
  for (auto _ : s) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(s_lookup.data(), s_lookup.size()));
  }
}

void BM_LabelsLoad_Ours(benchmark::State& s) {
  for (auto _ : s) {
    CDbLabelImpl labels;
    if (labels.LoadText("en_usa", s_labels.data(), s_labels.size()) != OS_STS_SUCCESS)
      s.SkipWithError("LABELS refused");
  }
}

void BM_LabelsLoad_Pugixml(benchmark::State& s) {
  for (auto _ : s) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(s_labels.data(), s_labels.size()));
  }
}

// Counts from 1, as LookupText does, so Keys(kSettings, Lexicon) gives setting1 to setting314.
std::vector<std::string> Keys(int a_iCount, std::string (*a_pfnKey)(int)) {
  std::vector<std::string> keys;
  for (int i = 0; i < a_iCount; i++) keys.push_back(a_pfnKey(i + 1));
  return keys;
}

void BM_FindLexicon_Ours(benchmark::State& s) {
  CDbLookup lookup;
  lookup.Open2(DB_API_1, nullptr, s_lookup.data(), s_lookup.size(), false);
  const std::vector<std::string> keys = Keys(kSettings, Lexicon);
  size_t i = 0;
  for (auto _ : s) {
    benchmark::DoNotOptimize(lookup.FindLexicon(keys[i].c_str()));
    // Wraps by comparison, which spares the timed loop a division; the key list must not be empty.
    if (++i == keys.size()) i = 0;
  }
}

void BM_FindLexicon_UnorderedMap(benchmark::State& s) {
  const std::vector<std::string> keys = Keys(kSettings, Lexicon);
  std::unordered_map<std::string, int> map;
  for (size_t k = 0; k < keys.size(); k++) map[keys[k]] = (int)k;
  size_t i = 0;
  for (auto _ : s) {
    // A caller holds a C text, as the dictionary's callers do.
    benchmark::DoNotOptimize(map.find(keys[i].c_str()));
    if (++i == keys.size()) i = 0;
  }
}

void BM_LabelGet_Ours(benchmark::State& s) {
  CDbLabelImpl labels;
  labels.LoadText("en_usa", s_labels.data(), s_labels.size());
  const std::vector<std::string> keys = Keys(kLabels, LabelId);
  size_t i = 0;
  for (auto _ : s) {
    benchmark::DoNotOptimize(labels.Get(keys[i].c_str(), -1));
    if (++i == keys.size()) i = 0;
  }
}

// The stored text is never read; only find is timed, including the temporary std::string it needs
// for the C text.
void BM_LabelGet_UnorderedMap(benchmark::State& s) {
  const std::vector<std::string> keys = Keys(kLabels, LabelId);
  std::unordered_map<std::string, std::string> map;
  for (const std::string& key : keys) map[key] = "Text of " + key;
  size_t i = 0;
  for (auto _ : s) {
    benchmark::DoNotOptimize(map.find(keys[i].c_str()));
    if (++i == keys.size()) i = 0;
  }
}

}  // namespace

// Loads are reported in milliseconds, look-ups in the library's default nanoseconds.
BENCHMARK(BM_LookupLoad_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupLoad_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsLoad_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsLoad_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLexicon_Ours);
BENCHMARK(BM_FindLexicon_UnorderedMap);
BENCHMARK(BM_LabelGet_Ours);
BENCHMARK(BM_LabelGet_UnorderedMap);

BENCHMARK_MAIN();
