// The XML document: what the dialect accepts and refuses, the cursor, and
// the readers of names, contents and attributes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "os/os_cosxml.h"
#include "tests/os/test_cosxml_support.h"

namespace {

std::string Content(COsXml& a_xml) {
  char buffer[4096];
  EXPECT_EQ(OS_STS_SUCCESS, a_xml.NodeGetContent(buffer, sizeof buffer));
  return buffer;
}

std::string Name(COsXml& a_xml) {
  char buffer[256];
  EXPECT_EQ(OS_STS_SUCCESS, a_xml.NodeGetName(buffer, sizeof buffer));
  return buffer;
}

// The element tree as name(children...), walked with the cursor idiom:
// push, child, siblings, pop.
std::string Tree(COsXml& a_xml) {
  std::string out = Name(a_xml);
  if (a_xml.NodePush() != OS_STS_SUCCESS) return out + "!";
  if (a_xml.NodeChild() == OS_STS_SUCCESS) {
    out += "(";
    bool first = true;
    do {
      if (!first) out += " ";
      first = false;
      out += Tree(a_xml);
    } while (a_xml.NodeSibling() == OS_STS_SUCCESS);
    out += ")";
  }
  a_xml.NodePop();
  return out;
}

// Each text loads and its first element's content is the one given.
void ExpectContents(COsXml& a_xml, const std::vector<std::pair<const char*, const char*>>& a_cases) {
  for (const auto& c : a_cases) {
    ASSERT_EQ(OS_STS_SUCCESS, a_xml.DocumentLoad(c.first)) << c.first;
    EXPECT_EQ(c.second, Content(a_xml)) << c.first;
  }
}

std::string Nested(int a_iLevels) {
  std::string text;
  for (int i = 0; i < a_iLevels; ++i) text += "<e>";
  text += "x";
  for (int i = 0; i < a_iLevels; ++i) text += "</e>";
  return text;
}

// The n-th name of a long list, of one width so that no name begins another
// (a stored name answers every name it begins).
std::string NameOf(char a_cPrefix, int a_iIndex) {
  char name[16];
  snprintf(name, sizeof name, "%c%06d", a_cPrefix, a_iIndex);
  return name;
}

// The blocks the loader took from the tracked allocator, by the lines the
// allocator writes for them at debug level.
int LoaderBlocks(const XmlTestServices& a_services) {
  std::istringstream in(a_services.LogText());
  int blocks = 0;
  for (std::string line; std::getline(in, line);)
    blocks += line.find("mem>>> m+") != std::string::npos && line.find("os_cosxml_load") != std::string::npos;
  return blocks;
}

int Log2Ceiling(int a_iCount) {
  int bits = 0;
  while ((1 << bits) < a_iCount) ++bits;
  return bits;
}

}  // namespace

TEST(XmlDocument, ReadsNamesContentsAndTheTree) {
  XmlTestServices services;
  COsXml xml;

  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a>x</a>"));
  EXPECT_EQ(OS_XML_STATE_LOADED, xml.DocumentGetState());
  EXPECT_EQ(1, xml.GetAtomsInuse());
  EXPECT_EQ("x", Content(xml));

  // Leading white space is not part of the copy: offsets count from '<'.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("\r\n\t  <a>x</a>"));
  int offset = -1, size = -1;
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetContentLocation(&offset, &size));
  EXPECT_EQ(3, offset);
  EXPECT_EQ(1, size);

  // Content is raw: children's markup included, CDATA unwrapped, nothing
  // decoded.  A leaf's text and sections are joined in order.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a><b>1</b>\n\t<c k='v'/></a>"));
  EXPECT_EQ("<b>1</b>\n\t<c k='v'/>", Content(xml));
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild());
  EXPECT_EQ("1", Content(xml));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a><![CDATA[<x>&'\"]]></a>"));
  EXPECT_EQ("<x>&'\"", Content(xml));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a>pre<![CDATA[x]]>post<![CDATA[y]]></a>"));
  EXPECT_EQ("prexposty", Content(xml));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a>x & y > z</a>"));
  EXPECT_EQ("x & y > z", Content(xml));
  // A section outside any element is free text, ignored like any other.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<![CDATA[<b>]]><a>1</a>"));
  EXPECT_EQ(1, xml.GetAtomsInuse());
  EXPECT_EQ("1", Content(xml));

  // Empty elements in both forms.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<r><a/><b></b><c k='1'/></r>"));
  EXPECT_EQ("r(a b c)", Tree(xml));
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild());
  do EXPECT_EQ("", Content(xml)) << Name(xml);
  while (xml.NodeSibling() == OS_STS_SUCCESS);

  // Top-level elements are siblings; the text between them is ignored.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a><b><c/></b><d/></a> free text <e>1</e>"));
  EXPECT_EQ("a(b(c) d)", Tree(xml));
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeSibling());
  EXPECT_EQ("e", Name(xml));
  EXPECT_EQ(0, xml.NodeGetDepth());
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, xml.NodeSibling());
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, xml.NodeChild());

  // A length shorter than the text loads only that much.
  const char two[] = "<a>1</a><b>2</b>";
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(two, 8));
  EXPECT_EQ(1, xml.GetAtomsInuse());
}

TEST(XmlDocument, ReadsAttributesWithThePrefixRule) {
  XmlTestServices services;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a b='1' c='2'>t<d b='inner'/></a>"));
  EXPECT_EQ(5, xml.GetAtomsInuse());
  char value[16];
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetProperty("b", value, sizeof value));
  EXPECT_STREQ("1", value);
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetProperty("c", value, sizeof value));
  EXPECT_STREQ("2", value);
  // A stored name that begins the asked one answers it.
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetProperty("bb", value, sizeof value));
  EXPECT_STREQ("1", value);
  // Not found: the buffer is left as it was; a child's attribute is not ours.
  strcpy(value, "keep");
  EXPECT_EQ(OS_STS_FAIL, xml.NodeGetProperty("x", value, sizeof value));
  EXPECT_STREQ("keep", value);
  // Too small: emptied.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a b='12345'/>\n"));
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, xml.NodeGetProperty("b", value, 5));
  EXPECT_STREQ("", value);
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetProperty("b", value, 6));
  EXPECT_STREQ("12345", value);
}

TEST(XmlDocument, ReadsProcessingInstructionProperties) {
  XmlTestServices services;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<?xml version='1.0' encoding='UTF-8'?>\n<a/>"));
  char value[16];
  // The first property's name holds the target too.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentGetProperty("xml version", value, sizeof value));
  EXPECT_STREQ("1.0", value);
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentGetProperty("encoding", value, sizeof value));
  EXPECT_STREQ("UTF-8", value);
  EXPECT_EQ(OS_STS_FAIL, xml.DocumentGetProperty("version", value, sizeof value));
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, xml.DocumentGetProperty("encoding", value, 5));
  // Each load starts with an empty list.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<b>1</b>"));
  EXPECT_EQ(OS_STS_FAIL, xml.DocumentGetProperty("encoding", value, sizeof value));
  // A text with no element loads; there is nothing to walk.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<?xml version='1.0'?>"));
  EXPECT_EQ(0, xml.GetAtomsInuse());
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentGetProperty("xml version", value, sizeof value));
  EXPECT_EQ(OS_STS_FAIL, xml.NodeRewind());
  EXPECT_EQ(-1, xml.NodeGetDepth());
}

TEST(XmlDocument, RefusesWhatIsOutsideTheDialect) {
  struct Case {
    const char* text;
    const char* message;
  };
  const std::string deep = Nested(65);
  const std::vector<Case> cases = {
      {"x<a>1</a>", "XML abort...first char not <"},
      {"<a b=\"1\">x</a>", "XML abort...can't find ' after '=' in property"},
      {"<a b= '1'>x</a>", "XML abort...can't find ' after '=' in property"},
      {"<a b=''>x</a>", "XML abort...can't find closing ' in property data."},
      {"<a b='1'\t/>  ", "XML abort...expected closing bracket '>' or '/>'."},
      {"<!-- c --><a/>", "XML abort...invalid CDATA section. pos=<0>"},
      {"<!DOCTYPE a><a/>", "XML abort...invalid CDATA section. pos=<0>"},
      {"<a><![CDATA[open</a>", "XML abort...invalid CDATA section."},
      {"<a>1</A>", "XML abort...tags out of synch (closing doesn't match opening)"},
      {"<a>1</a >", "XML abort...tags out of synch (closing doesn't match opening)"},
      {"<a><b></a>", "XML abort...tags out of synch (closing doesn't match opening)"},
      {"<a></a></b>", "XML abort...more closing tags than opens. pos=<7>"},
      {"<a>1</>x</a>", "XML abort...didn't find '>' in closing tag."},
      {"<abcdef>", "XML abort...nesting problem in document."},
      {"<a>1<</a>", "XML abort...can't find ' ' or '>' or '/>' in tag."},
      {"<?xml version=\"1.0\"?><a/>", "XML abort...expected single quote."},
      {"<?xml version='1.0'><a/>", "XML abort...expected '?' character."},
      {"<?xml version='1.0'?<a/>", "XML abort...expected '>'."},
      // Names that would swallow markup or attributes are refused, not taken
      // half-parsed.
      {"<a\tb='1'>x</a>", "XML abort...can't find ' ' or '>' or '/>' in tag."},
      {"<a >x</a><b c='1'/>", "XML abort...can't find '=' in property."},
      {"<a b='1' >x</a>", "XML abort...can't find '=' in property."},
      {"<r><a/x></r>", "XML abort...expected closing bracket '>' or '/>'."},
      {"<?xml?><a b='1'/>", "XML abort...didn't find '=' in property name."},
      {deep.c_str(), "XML abort...exceeded max tag depth."},
  };
  for (const Case& c : cases) {
    XmlTestServices services;
    COsXml xml;
    ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<before>1</before>"));
    EXPECT_EQ(OS_STS_FAIL, xml.DocumentLoad(c.text)) << c.text;
    EXPECT_TRUE(services.Logged(c.message)) << c.text << "\n" << services.LogText();
    // Nothing of either document is left to read; the state is kept.
    EXPECT_EQ(OS_XML_STATE_LOADED, xml.DocumentGetState());
    EXPECT_EQ(0, xml.GetAtomsInuse()) << c.text;
    char name[32];
    EXPECT_EQ(OS_STS_FAIL, xml.NodeGetName(name, sizeof name));
    EXPECT_TRUE(services.Logged("Must call COsXmlImpl::Load first..."));
  }
}

// No entity is decoded: a reference is text like any other, read back as
// written in content, attribute values and instruction values alike.
TEST(XmlDocument, ReferencesAreKeptAsWritten) {
  XmlTestServices services;
  COsXml xml;
  ExpectContents(xml, {
                          {"<a>R&amp;D</a>", "R&amp;D"},
                          {"<a>&lt;x&#60;&_y;&:z;</a>", "&lt;x&#60;&_y;&:z;"},
                          {"<a>&amp;<![CDATA[<]]></a>", "&amp;<"},
                      });
  char value[32];
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<?xml v='&quot;'?><a b='&amp;'>x</a>"));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentGetProperty("xml v", value, sizeof value));
  EXPECT_STREQ("&quot;", value);
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetProperty("b", value, sizeof value));
  EXPECT_STREQ("&amp;", value);
}

// A leaf's content is all of its text and CDATA pieces joined in order, so
// a value whose "]]>" a writer split across two sections reads back whole;
// white space around sections is layout.  An element with children keeps
// its raw content.
TEST(XmlDocument, ALeafsTextAndSectionsAreJoined) {
  XmlTestServices services;
  COsXml xml;
  ExpectContents(xml, {
                          {"<a><![CDATA[a]]]]><![CDATA[>b]]></a>", "a]]>b"},
                          {"<a><![CDATA[]]]]><![CDATA[>]]></a>", "]]>"},
                          {"<a>\n\t<![CDATA[x]]>\n</a>", "x"},
                          {"<a>\n<![CDATA[x]]> <![CDATA[y]]>\n</a>", "xy"},
                          {"<a>1<![CDATA[<2>]]>3</a>", "1<2>3"},
                          {"<a><![CDATA[]]></a>", ""},
                          {"<r><a><![CDATA[p]]]]><![CDATA[>q]]></a><b/></r>", "<a><![CDATA[p]]]]><![CDATA[>q]]></a><b/>"},
                      });
  // The child of the last case reads joined too, and reading it leaves the
  // copy as it was for the next read.
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild());
  EXPECT_EQ("p]]>q", Content(xml));
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeRewind());
  EXPECT_EQ("<a><![CDATA[p]]]]><![CDATA[>q]]></a><b/>", Content(xml));
}

TEST(XmlDocument, AcceptsSixtyFourLevelsAndNoMore) {
  XmlTestServices services;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(Nested(64).c_str()));
  EXPECT_EQ(64, xml.GetAtomsInuse());
  for (int i = 0; i < 63; ++i) ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild());
  EXPECT_EQ(63, xml.NodeGetDepth());
  EXPECT_EQ("x", Content(xml));
  EXPECT_EQ(OS_STS_FAIL, xml.DocumentLoad(Nested(65).c_str()));
}

TEST(XmlDocument, RefusesShortAndNullTexts) {
  XmlTestServices services;
  COsXml xml;
  EXPECT_EQ(OS_STS_FAIL, xml.DocumentLoad("<a/>"));
  EXPECT_TRUE(services.Logged("a_lDocumentLength is too small..."));
  EXPECT_EQ(OS_STS_FAIL, xml.DocumentLoad(nullptr));
  EXPECT_TRUE(services.Logged("a_szDocument is null..."));
  EXPECT_EQ(OS_XML_STATE_FREE, xml.DocumentGetState());
}

TEST(XmlDocument, CursorStackHoldsSixtyFourEntries) {
  XmlTestServices services;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a><b/></a>"));
  for (int i = 0; i < 63; ++i) ASSERT_EQ(OS_STS_SUCCESS, xml.NodePush()) << i;
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, xml.NodePush());
  EXPECT_TRUE(services.Logged("pod.m_lCurrentNode is in trouble...63"));
  // A pop returns to the saved position; at the base nothing changes.
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild());
  EXPECT_EQ("b", Name(xml));
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodePop());
  EXPECT_EQ("a", Name(xml));
  for (int i = 0; i < 70; ++i) ASSERT_EQ(OS_STS_SUCCESS, xml.NodePop());
  EXPECT_EQ("a", Name(xml));
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild());
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeRewind());
  EXPECT_EQ("a", Name(xml));
}

TEST(XmlDocument, NameAndContentBuffersMustHoldTheText) {
  XmlTestServices services;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<name>1234</name>"));
  char buffer[8] = "keep";
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, xml.NodeGetName(buffer, 4));
  EXPECT_STREQ("keep", buffer);
  EXPECT_EQ(OS_STS_SUCCESS, xml.NodeGetName(buffer, 5));
  EXPECT_STREQ("name", buffer);
  strcpy(buffer, "keep");
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, xml.NodeGetContent(buffer, 4));
  EXPECT_STREQ("keep", buffer);
  EXPECT_EQ(OS_STS_FAIL, xml.NodeGetName(buffer, 0));
  EXPECT_TRUE(services.Logged("a_lName is too small...0"));
}

TEST(XmlDocument, FreeAndSkipChangeTheState) {
  XmlTestServices services;
  COsXml xml;
  EXPECT_EQ(OS_XML_STATE_FREE, xml.DocumentGetState());
  xml.DocumentSetStateSkip();
  EXPECT_FALSE(services.Logged("Setting to skip something that wasn't free..."));
  EXPECT_EQ(OS_XML_STATE_SKIP, xml.DocumentGetState());
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a>1</a>"));
  EXPECT_EQ(OS_XML_STATE_LOADED, xml.DocumentGetState());
  xml.DocumentSetStateSkip();
  EXPECT_TRUE(services.Logged("Setting to skip something that wasn't free..."));
  xml.DocumentFree();
  EXPECT_EQ(OS_XML_STATE_FREE, xml.DocumentGetState());
  EXPECT_EQ(0, xml.GetAtomsInuse());
  EXPECT_EQ(-1, xml.NodeGetDepth());
  // The object serves the next document, a bigger one too.
  std::string big = "<r>";
  for (int i = 0; i < 1000; ++i) big += "<i n='" + std::to_string(i) + "'>" + std::to_string(i) + "</i>";
  big += "</r>";
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(big.c_str()));
  EXPECT_EQ(2001, xml.GetAtomsInuse());
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<small>s</small>"));
  EXPECT_EQ("s", Content(xml));
}

// Many elements, attributes or processing-instruction properties, in a
// document or in a callback template: the loader's arrays grow a number of
// times that follows the logarithm of the count, so that its copies stay
// linear in the text; the text copy is one block more.
TEST(XmlDocument, ArraysGrowALogarithmicNumberOfTimes) {
  enum Kind { kElements, kAttributes, kProperties, kTemplate };
  struct Case {
    Kind kind;
    int count;
  };
  const std::vector<Case> cases = {{kElements, 4096},   {kElements, 65536},   {kAttributes, 4096}, {kAttributes, 65536},
                                   {kProperties, 4096}, {kProperties, 65536}, {kTemplate, 65536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " x " + std::to_string(c.count));
    XmlTestServices services(1);
    // The template's root carries a binding of its own (a user value), so
    // that its table has room for every element.
    const char* const opening[] = {"<r>", "<r", "<?xml", "<r user='0x1'>"};
    const char* const closing[] = {"</r>", "/>", "?><a/>", "</r>"};
    std::string text = opening[c.kind];
    for (int i = 0; i < c.count; ++i) {
      if (c.kind == kAttributes) text += " " + NameOf('a', i) + "='" + std::to_string(i) + "'";
      if (c.kind == kProperties) text += " " + NameOf('p', i) + "='" + std::to_string(i) + "'";
      if (c.kind == kElements || c.kind == kTemplate) text += "<" + NameOf('e', i) + "/>";
    }
    text += closing[c.kind];

    COsXml xml;
    ASSERT_EQ(LoaderBlocks(services), 0);
    if (c.kind == kTemplate) {
      ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchLoad(text.c_str()));
    } else {
      ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(text.c_str()));
    }
    EXPECT_LE(LoaderBlocks(services), 3 + Log2Ceiling(c.count));

    // Everything loaded is there, up to the last.
    char value[16] = "";
    const std::string last = std::to_string(c.count - 1);
    if (c.kind == kElements) {
      EXPECT_EQ(c.count + 1, xml.GetAtomsInuse());
      ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild());
      while (xml.NodeSibling() == OS_STS_SUCCESS) {
      }
      EXPECT_EQ(NameOf('e', c.count - 1), Name(xml));
    } else if (c.kind == kAttributes) {
      EXPECT_EQ(c.count + 1, xml.GetAtomsInuse());
      ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetProperty(NameOf('a', c.count - 1).c_str(), value, sizeof value));
      EXPECT_EQ(last, value);
    } else if (c.kind == kProperties) {
      ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentGetProperty(NameOf('p', c.count - 1).c_str(), value, sizeof value));
      EXPECT_EQ(last, value);
    } else {
      EXPECT_FALSE(services.Logged("we overflowed our callback array"));
    }
  }
}

TEST(XmlDocument, AtomIncrementsIgnoreSmallValues) {
  XmlTestServices services;
  COsXml xml;
  EXPECT_EQ(256, xml.SetAtomIncrement(100));
  EXPECT_EQ(256, xml.SetAtomIncrement(16384));
  EXPECT_EQ(16384, xml.SetAtomIncrement(512));
  EXPECT_EQ(256, xml.SetDispatchAtomIncrement(1024));
  EXPECT_EQ(1024, xml.SetDispatchAtomIncrement(0));
}

TEST(XmlDocument, ReadsTaskEnvelopeFieldsIntoSixtyFourBits) {
  XmlTestServices services(1);
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS,
            xml.DocumentLoad("<task bytes='00000000000000000157' id='00000000000000000012' "
                             "reply='00000000000000000011'><a/></task>"));
  EXPECT_EQ(157, xml.GetTaskPropertyLong("bytes", 1));
  EXPECT_EQ(12, xml.GetTaskPropertyLong("id", 2));
  EXPECT_EQ(11, xml.GetTaskPropertyLong("reply", 3));
  // The name must be the whole name, at that index.
  EXPECT_EQ(-1, xml.GetTaskPropertyLong("byte", 1));
  EXPECT_EQ(-1, xml.GetTaskPropertyLong("id", 1));
  EXPECT_EQ(-1, xml.GetTaskPropertyLong("bytes", 4));
  EXPECT_EQ(-1, xml.GetTaskPropertyLong("bytes", -1));
  EXPECT_TRUE(services.Logged("***INVALID XML TASK - 'bytes' attrib missing, invalid or not element 4"));

  struct Case {
    const char* bytes;
    long expected;
  };
  const std::vector<Case> cases = {
      {"0000000000000000157", -1},    // 19 digits
      {"000000000000000001x7", -1},   // not a digit
      {"00000000004294967296", 4294967296L},  // beyond an int
      {"09223372036854775807", 9223372036854775807L},
      {"09223372036854775808", -1},   // beyond 64 bits signed
      {"99999999999999999999", -1},
  };
  for (const Case& c : cases) {
    std::string task = std::string("<task bytes='") + c.bytes + "' id='00000000000000000001'><a/></task>";
    ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(task.c_str()));
    EXPECT_EQ(c.expected, xml.GetTaskPropertyLong("bytes", 1)) << c.bytes;
  }
  EXPECT_TRUE(services.Logged("***INVALID XML TASK - 'bytes' must contain only digits (18)"));
  EXPECT_TRUE(services.Logged("***INVALID XML TASK - 'bytes' is out of range"));
}

TEST(XmlDocument, DumpListsTheAtoms) {
  XmlTestServices services;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<a k='v'>x</a>"));
  testing::internal::CaptureStdout();
  xml.Dump();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("pod.m_lAtomsInUse=2\n"));
  EXPECT_NE(std::string::npos, out.find("eosxmltype=OS_XML_TYPE_PROPERTY\n"));
  EXPECT_NE(std::string::npos, out.find("szName,lName=1,1 \"a\"\n"));
  EXPECT_NE(std::string::npos, out.find("szData,lData=6,1 \"v\"\n"));
  EXPECT_NE(std::string::npos, out.find("pCallbacks=null"));
}
