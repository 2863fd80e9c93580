// Texts a test wants read back by xmllint, gathered and read in a few runs
// of the program instead of one run per text: each distinct text is kept
// once with the name of the first case that made it, written to a file of
// its own, and the files are handed to xmllint in batches.  Only when a
// batch fails is each of its files read again alone, to name the culprits.
// Header-only.
#ifndef TEST_XML_BATCH_H
#define TEST_XML_BATCH_H

#include <map>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace testsupport {

class XmlBatch {
 public:
  // a_folder receives the files; it must exist.
  explicit XmlBatch(const std::string& a_folder) : m_folder(a_folder) {}

  // A text that must be one XML document.  A text of several elements
  // (a sorter's reply) is read inside a root of the test's.
  void Add(const std::string& a_label, const std::string& a_text, bool a_blWrap = false) {
    const std::string text = a_blWrap ? "<r>" + a_text + "</r>" : a_text;
    m_texts.emplace(text, a_label);
  }
  size_t Size() const { return m_texts.size(); }

  // The cases whose texts xmllint refused, each with its text; empty when
  // every text was read.  The texts gathered are dropped.
  std::vector<std::string> Refused() {
    std::vector<std::string> refused;
    std::vector<std::pair<std::string, const std::pair<const std::string, std::string>*>> files;
    for (const auto& entry : m_texts) {
      const std::string path = m_folder + "/xml" + std::to_string(m_iFiles++) + ".xml";
      WriteFileText(path, entry.first);
      files.emplace_back(path, &entry);
    }
    const size_t kBatch = 256;
    for (size_t first = 0; first < files.size(); first += kBatch) {
      std::vector<std::string> args = {"xmllint", "--noout"};
      for (size_t at = first; at < files.size() && at < first + kBatch; at++) args.push_back(files[at].first);
      std::string output;
      if (RunProgram(args, &output) == 0) continue;
      for (size_t at = first; at < files.size() && at < first + kBatch; at++)
        if (RunProgram({"xmllint", "--noout", files[at].first}, &output) != 0)
          refused.push_back(files[at].second->second + ":\n" + files[at].second->first);
    }
    m_texts.clear();
    return refused;
  }

 private:
  std::string m_folder;
  std::map<std::string, std::string> m_texts;
  int m_iFiles = 0;
};

}  // namespace testsupport

#endif
