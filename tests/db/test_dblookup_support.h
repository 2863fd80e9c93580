// Small LOOKUP and LABELS texts of the tests' own, in the resource
// formats, and a check whether the built library carries its resources.
#ifndef TEST_DBLOOKUP_SUPPORT_H
#define TEST_DBLOOKUP_SUPPORT_H

#include <cstdio>
#include <string>
#include <vector>

#include "os/os_cosresource.h"

namespace dbtest {

// One setting of a LOOKUP text: name, id, lexicon, group, driver lexicon,
// and its values as name suffix, number and word.
struct Value {
  std::string name, number, word;
};
struct Setting {
  std::string name, id, lexicon, group, driver;
  std::vector<Value> values;
  bool hasValues = false;
};

inline std::string Hex6(unsigned long a_u64) {
  char text[16];
  snprintf(text, sizeof text, "%06lx", a_u64);
  return text;
}

// The header counts are the highest indexes; a_iExtra* lie about them.
inline std::string LookupText(const std::vector<Setting>& a_settings, long a_lExtraRecords = 0,
                              long a_lExtraEnums = 0) {
  std::string body;
  long values = 0;
  for (const Setting& s : a_settings) {
    body += "<a>" + s.name + "</a><b>" + s.id + "</b><c>" + s.lexicon + "</c><k>" + s.group + "</k><l>" + s.driver +
            "</l>";
    if (!s.hasValues && s.values.empty()) continue;
    body += "<Z>";
    for (const Value& v : s.values) {
      body += "<l>" + s.name + "_ENUM_" + v.name + "</l><m>" + v.number + "</m><n>" + v.word + "</n>";
      values++;
    }
    body += "</Z>";
  }
  const std::string head = "<lookup bytes='000000' records='" +
                           Hex6((unsigned long)((long)a_settings.size() - 1 + a_lExtraRecords) & 0xffffff) +
                           "' enums='" + Hex6((unsigned long)(values - 1 + a_lExtraEnums) & 0xffffff) + "'>";
  std::string text = head + body + "</lookup>";
  const std::string bytes = Hex6(text.size());
  text.replace(text.find("000000"), 6, bytes);
  return text;
}

// A LABELS text: each label's texts in the order of the languages given.
struct Label {
  std::string id;
  std::vector<std::string> texts;
};
inline std::string LabelsText(const std::vector<std::string>& a_languages, const std::vector<Label>& a_labels,
                              long a_lExtraRecords = 0) {
  std::string text = "<labels bytes='000000' records='" +
                     Hex6((unsigned long)((long)a_labels.size() + 1 + a_lExtraRecords)) + "'><a>bytes=000000,0</a>";
  for (size_t i = 0; i < a_languages.size(); i++) {
    char column[24];
    snprintf(column, sizeof column, "%zx", i + 1);
    text += "<" + a_languages[i] + ">bytes=000010," + column + "</" + a_languages[i] + ">";
  }
  text += "<endlangs></endlangs>";
  for (const Label& label : a_labels) {
    text += "<a>" + label.id + "</a>";
    for (size_t i = 0; i < label.texts.size(); i++) {
      const char letter = (char)('c' + i);
      const bool wrap = label.texts[i].find_first_of("<>&") != std::string::npos;
      text += std::string("<") + letter + ">" + (wrap ? "<![CDATA[" + label.texts[i] + "]]>" : label.texts[i]) +
              "</" + letter + ">";
    }
  }
  return text + "</labels>";
}

// Whether the built library carries the named resource; the tests on the
// library's own resources skip without it.
inline bool LibraryHas(const char* a_szName) {
  COsResource resource;
  const bool has = resource.Open(DRV_LIBRARY_PATH, a_szName, 1) == OS_STS_SUCCESS;
  resource.Close();
  return has;
}

}  // namespace dbtest

#endif
