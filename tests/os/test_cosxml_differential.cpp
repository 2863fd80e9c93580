// Our parser beside a general XML parser (pugixml) on a generated corpus of
// dialect documents: the same element tree, attributes and leaf contents.
// And the other way: texts that a general parser takes but that lie outside
// the dialect are refused whole.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <random>
#include <string>
#include <vector>

#include "os/os_cosxml.h"
#include "tests/os/test_cosxml_support.h"

namespace {

// Writes random documents in the dialect: Document() puts an optional leading space, declaration
// and trailing newline around one root, and Element() recurses for everything inside it. Draws are
// plain remainders of mt19937 output, so one seed gives the same corpus on each run, and the atom
// total checked in the first test depends on that.
class CCorpus {
 public:
  explicit CCorpus(unsigned a_uSeed) : m_random(a_uSeed) {}

  std::string Document() {
    std::string text;
    if (Chance(3)) text += Pick({"", " ", "\r\n\t "});
    if (Chance(4)) text += "<?xml version='1.0' encoding='UTF-8'?>\n";
    Element(text, 0);
    if (Chance(4)) text += "\n";
    return text;
  }

 private:
  bool Chance(int a_iOneIn) { return m_random() % a_iOneIn == 0; }
  // The bound is included: Upto(3) gives 0 to 3.
  int Upto(int a_iMax) { return (int)(m_random() % (a_iMax + 1)); }
  std::string Pick(const std::vector<std::string>& a_choices) { return a_choices[m_random() % a_choices.size()]; }

  std::string Name() {
    return Pick({"task", "a", "reportstatus", "status", "x1", "set-range", "db.id", "ns:item", "_u",
                 "\xc3\xa9t\xc3\xa9", "value", "VeryLongElementNameWithCapitals0123456789"});
  }
  // Attribute values: anything but the single quote, '&', '<' and the
  // characters a general parser normalises.
  std::string Value() {
    return Pick({"1", "00000000000000000157", "a b", "say \"hi\"", "x>y", "/", "=", "\xe2\x82\xac 5", "0x1F",
                 "this.EnterSetLexicon"});
  }
  // None of these is blank, because pugixml drops whitespace-only text by default and the leaf
  // would then compare as empty.
  std::string Text() {
    return Pick({"1", "success", "two words", " padded ", "a>b", "quote'd \"x\"", "\xe6\x97\xa5\xe6\x9c\xac",
                 "line\nbreak", "-42"});
  }
  std::string Cdata() {
    // The last two are values holding "]]>", split across two sections.
    return Pick({"<x>&amp;</x>", "a < b && c > d", "]]", "'\"", "", "\n\t<task/>\n", "a]]]]><![CDATA[>b",
                 "]]]]><![CDATA[>"});
  }
  std::string Space() { return Pick({"", "\n", "\n\t", "  ", "\r\n\t\t"}); }

  // Elements at depth 6 get no children, so a document has at most seven levels, well short of the
  // 65 that the other test expects to be refused.
  void Element(std::string& a_text, int a_iDepth) {
    const std::string name = Name();
    a_text += "<" + name;
    // The numbers count down, so a draw of 2 writes k2 and then k1, and no key occurs twice in an
    // element.
    for (int i = Upto(3); i > 0; --i) a_text += " k" + std::to_string(i) + "='" + Value() + "'";
    const int children = a_iDepth < 6 ? Upto(a_iDepth == 0 ? 6 : 4) : 0;
    // The short form must read like an empty pair of tags; both tree writers give "[]" for either.
    if (children == 0 && Chance(4)) {
      a_text += "/>";
      return;
    }
    a_text += ">";
    if (children == 0) {
      // Draws 2 and 3 both take the default, so text is twice as likely as CDATA or as nothing.
      switch (Upto(3)) {
        case 0: break;
        case 1: a_text += "<![CDATA[" + Cdata() + "]]>"; break;
        default: a_text += Text(); break;
      }
    }
    for (int i = 0; i < children; ++i) {
      a_text += Space();
      Element(a_text, a_iDepth + 1);
    }
    // Only parents get this space; in a leaf it would become part of the content.
    if (children > 0) a_text += Space();
    a_text += "</" + name + ">";
  }

  std::mt19937 m_random;
};

// The tree as text, from our document through the cursor.
std::string OurTree(COsXml& a_xml) {
  char name[128];
  std::string out;
  EXPECT_EQ(OS_STS_SUCCESS, a_xml.NodeGetName(name, sizeof name));
  out += std::string("<") + name;
  // Attributes in source order: k1, k2, k3 as the corpus writes them.
  for (int i = 3; i > 0; --i) {
    char value[128];
    std::string key = "k" + std::to_string(i);
    if (a_xml.NodeGetProperty(key.c_str(), value, sizeof value) == OS_STS_SUCCESS)
      out += " " + key + "=[" + value + "]";
  }
  out += ">";
  // Saves the cursor before going down to the children. The pop below puts it back on this
  // element, which the caller's NodeSibling() needs to find the next one.
  a_xml.NodePush();
  if (a_xml.NodeChild() == OS_STS_SUCCESS) {
    do out += OurTree(a_xml);
    while (a_xml.NodeSibling() == OS_STS_SUCCESS);
  } else {
    char content[1024];
    EXPECT_EQ(OS_STS_SUCCESS, a_xml.NodeGetContent(content, sizeof content));
    out += std::string("[") + content + "]";
  }
  a_xml.NodePop();
  return out + "</>";
}

// Must write the same format as OurTree() to the letter, since the test compares the two strings.
std::string PugiTree(const pugi::xml_node& a_node) {
  std::string out = std::string("<") + a_node.name();
  for (int i = 3; i > 0; --i) {
    std::string key = "k" + std::to_string(i);
    pugi::xml_attribute attribute = a_node.attribute(key.c_str());
    if (attribute) out += " " + key + "=[" + attribute.value() + "]";
  }
  out += ">";
  // Only an element child makes a parent. Text and CDATA are child nodes in pugixml too, and a
  // leaf has those.
  if (a_node.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
    for (pugi::xml_node child : a_node.children())
      if (child.type() == pugi::node_element) out += PugiTree(child);
  } else {
    std::string text;
    // Split CDATA sections are separate nodes here: "a]]" and ">b" join to "a]]>b".
    for (pugi::xml_node child : a_node.children()) text += child.value();
    out += "[" + text + "]";
  }
  return out + "</>";
}

std::string Nested(int a_iLevels) {
  std::string text;
  for (int i = 0; i < a_iLevels; ++i) text += "<e>";
  for (int i = 0; i < a_iLevels; ++i) text += "</e>";
  return text;
}

// Switches off pugixml's conversion of line ends, attribute whitespace and character references,
// so its values are the bytes of the source.
const unsigned s_uPugiOptions = (pugi::parse_default | pugi::parse_declaration) & ~pugi::parse_eol &
                                ~pugi::parse_wconv_attribute & ~pugi::parse_escapes;

}  // namespace

TEST(XmlDifferential, AgreesWithAGeneralParserOnTheDialect) {
  XmlTestServices services;
  CCorpus corpus(20240611);
  COsXml xml;
  int atoms = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string text = corpus.Document();
    pugi::xml_document reference;
    ASSERT_TRUE(reference.load_buffer(text.data(), text.size(), s_uPugiOptions)) << text;
    // One object loads all the documents, so anything left over from the previous one would show
    // in the comparison.
    ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(text.c_str())) << text << "\n" << services.LogText();
    // Summed over 200 rounds, the bound below asks for more than 100 atoms per document on
    // average.
    atoms += xml.GetAtomsInuse();
    EXPECT_EQ(PugiTree(reference.document_element()), OurTree(xml)) << text;
  }
  // The corpus is not trivial.
  EXPECT_GT(atoms, 20000) << atoms;
}

TEST(XmlDifferential, RefusesWhatAGeneralParserAcceptsOutsideTheDialect) {
  XmlTestServices services;
  const std::vector<std::string> cases = {
      "<a b=\"1\">x</a>",
      "<!-- note --><a>x</a>",
      "<a><!-- note -->x</a>",
      "<!DOCTYPE a><a>x</a>",
      "<a\tb='1'>x</a>",
      "<a\nb='1'>x</a>",
      "<a b='1' >x</a>",
      "<a >x</a>",
      "<a b = '1'>x</a>",
      "<a>x</a >",
      Nested(65),
  };
  COsXml xml;
  for (const std::string& text : cases) {
    pugi::xml_document reference;
    // Shows that the text is acceptable to pugixml, so the refusal below comes from the dialect's
    // narrower rules.
    EXPECT_TRUE(reference.load_string(text.c_str(), pugi::parse_default | pugi::parse_doctype | pugi::parse_comments))
        << text;
    EXPECT_EQ(OS_STS_FAIL, xml.DocumentLoad(text.c_str())) << text;
    // A refused document must leave no partial tree behind.
    EXPECT_EQ(0, xml.GetAtomsInuse()) << text;
  }
  EXPECT_TRUE(services.Logged("XML abort..."));
}
