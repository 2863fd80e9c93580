// The JSON document: the lenient parser, path look-ups, the XML form, the
// edit list and the dump; and agreement with Python's json on standard JSON.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_cosjson.h"
#include "os/os_cosmem.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace {

// The nodes and text under test live in m_json, and one Load replaces what the Load before it
// left, so a test can go through several documents in turn. Buffers that GetXml and EditMakeString
// hand out belong to the test and go back through m_mem, which is constructed before m_json and
// destroyed after it.
class JsonTest : public ::testing::Test {
 protected:
  COsMem m_mem{OS_MEM_METHOD_MALLOC, 1};
  COsJson m_json;

  // Folds a failed Get into the text "<fail>", so one string comparison covers both outcome and
  // value. The local buffer is copied into the returned string, and a value must fit in it with
  // its terminator, since Get fails on a buffer that is too small.
  std::string Value(const char* a_szPath, EPROPERTYTYPE* a_peType = nullptr) {
    char buf[256];
    if (!m_json.Get(a_szPath, buf, sizeof buf, a_peType, false, nullptr)) return "<fail>";
    return buf;
  }
};

struct LoadCase {
  const char* text;
  bool loads;
};

}  // namespace

TEST_F(JsonTest, AcceptsAndRefuses) {
  // The lenient side takes unquoted names, single quotes, "1." and a lone minus, while a comma
  // before a closing bracket, leading zeros and a bare tab inside a string are refused. Mind the
  // C++ escapes: 'a\\nb' hands the parser a backslash and an n, but ['a\tb'] hands it a real tab
  // byte.
  const LoadCase cases[] = {
      {"{'a':1,}", false}, {"[1,]", false},           {"{}", true},          {"[]", true},
      {"{ a : 'x' }", true}, {"{'s':'a\\nb'}", true}, {"{'s':'a\\qb'}", false}, {"[0.05, 0e5, 10.25, 1e-3, 1.]", true},
      {"[01]", false},     {"[1e]", false},           {"[-,1]", true},       {"[-01]", false},
      {"[1-2]", false},    {"[1.2.3]", false},        {"[.5]", false},       {"[true,false,null]", true},
      {"[tru]", false},    {"[nul]", false},          {"  ", false},         {"{} x", false},
      {"{'a' 1}", false},  {"{\"u\":\"\\u00e9\"}", true}, {"{\"u\":\"\\u00g9\"}", false}, {"['a\tb']", false},
      {"{'$id_1':2}", true}, {"{-a:1}", false},
  };
  // One document object serves all cases, so a refused text must not spoil the load that follows
  // it.
  for (const auto& c : cases) {
    // Starts at 99 so that the 0 expected after a good load has to be written by Load itself.
    unsigned int pos = 99;
    EXPECT_EQ(c.loads, m_json.Load(c.text, &pos, false)) << c.text;
    if (c.loads) {
      EXPECT_EQ(0u, pos);
    }
  }
}

TEST_F(JsonTest, ErrorPositionPointsAtTheFault) {
  unsigned int pos = 0;
  ASSERT_FALSE(m_json.Load("{\"a\": [1, 2, x]}", &pos, false));
  // The offset counts from zero: the bracket is at 6, the 1 at 7, the 2 at 10 and the stray x at
  // 13.
  EXPECT_EQ(13u, pos);
}

TEST_F(JsonTest, PathLookups) {
  // The last member reaches the parser as \"q\":\"bs\" with the backslashes still there, so a
  // backslash and quote pair has to work as a string delimiter too.
  ASSERT_TRUE(m_json.Load("{'actions':[{'action':'scan'}], 'n':-12.5, 'o':{'b':true,'z':null}, "
                          "'nest':[[1,2],[3,4]], 'e':'', \\\"q\\\":\\\"bs\\\"}",
                          nullptr, false));
  EPROPERTYTYPE type;
  EXPECT_EQ("scan", Value("actions[0].action", &type));
  EXPECT_EQ(PROPERTY_TYPE_STRING, type);
  EXPECT_EQ("<fail>", Value("actions[1].action"));
  // A container answers with its source text, quotes and all, whereas a string value such as scan
  // comes without its quotes.
  EXPECT_EQ("[{'action':'scan'}]", Value("actions", &type));
  EXPECT_EQ(PROPERTY_TYPE_ARRAY, type);
  EXPECT_EQ("-12.5", Value("n", &type));
  EXPECT_EQ(PROPERTY_TYPE_NUMBER, type);
  EXPECT_EQ("true", Value("o.b"));
  EXPECT_EQ("null", Value("o.z", &type));
  EXPECT_EQ(PROPERTY_TYPE_NULL, type);
  // An index that follows another index needs a dot between them: nest[1] is [3,4], and .[0] then
  // picks the 3.
  EXPECT_EQ("3", Value("nest[1].[0]"));
  EXPECT_EQ("", Value("e"));
  EXPECT_EQ("bs", Value("q"));
  // n is a number, so a path that tries to go below it fails rather than stopping at -12.5.
  EXPECT_EQ("<fail>", Value("n.deeper"));
  EXPECT_EQ("<fail>", Value("O.b")) << "names compare case-sensitively";

  ASSERT_TRUE(m_json.Load("['a','b']", nullptr, false));
  EXPECT_EQ("b", Value("[1]"));
  ASSERT_TRUE(m_json.Load("{}", nullptr, false));
  EXPECT_EQ("{}", Value("", &type));
  EXPECT_EQ(PROPERTY_TYPE_OBJECT, type);
}

// Names and values beyond ASCII, strings holding the other quote, and a
// document of many thousands of nodes.
TEST_F(JsonTest, WideNamesOtherQuotesAndLargeDocuments) {
  ASSERT_TRUE(m_json.Load("{\"caf\xc3\xa9\":{\"cl\xc3\xa9\":\"cr\xc3\xa8me\"}, \"it's\":'say \"hi\"', "
                          "\"cafe\":1}",
                          nullptr, false));
  EXPECT_EQ("cr\xc3\xa8me", Value("caf\xc3\xa9.cl\xc3\xa9"));
  EXPECT_EQ("1", Value("cafe"));
  // The two accented letters share their first UTF-8 byte, c3, and differ in the second, a9
  // against a8, so the comparison has to reach the last byte of the name.
  EXPECT_EQ("<fail>", Value("caf\xc3\xa8")) << "another accent is another name";
  EXPECT_EQ("say \"hi\"", Value("it's"));

  std::string big = "{\"list\":[";
  // The comma goes in front of each element except the first, which keeps the list free of a
  // trailing comma that the parser would refuse.
  for (int i = 0; i < 5000; ++i) big += (i ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + "}";
  big += "],\"end\":\"last\"}";
  ASSERT_TRUE(m_json.Load(big.c_str(), nullptr, false));
  EXPECT_EQ("0", Value("list[0].n"));
  EXPECT_EQ("4999", Value("list[4999].n"));
  EXPECT_EQ("<fail>", Value("list[5000].n"));
  EXPECT_EQ("last", Value("end"));
}

TEST_F(JsonTest, SmallBufferFailsAndTellsTheSizeNeeded) {
  ASSERT_TRUE(m_json.Load("{'v':1234567890}", nullptr, false));
  char buf[4] = "xyz";
  unsigned int count = 0;
  EXPECT_FALSE(m_json.Get("v", buf, sizeof buf, nullptr, false, &count));
  // The old "xyz" must be gone: a value that does not fit leaves an empty string, not its first
  // three digits.
  EXPECT_STREQ("", buf);
  // The size needed is the length without the terminator, ten digits here, so a caller has to
  // provide count + 1 bytes.
  EXPECT_EQ(10u, count);
  // A null buffer of size 0 is a plain question for the size and succeeds.
  EXPECT_TRUE(m_json.Get("v", nullptr, 0, nullptr, false, &count));
  EXPECT_EQ(10u, count);
}

TEST_F(JsonTest, PathDepthLimit) {
  std::string text = "1", path31, path32;
  // Wraps from the inside out, which puts the 1 below 32 objects. A path of 31 names stops at the
  // innermost object, and the 32nd name would reach the 1 but goes past the limit.
  for (int i = 0; i < 32; ++i) text = "{'k':" + text + "}";
  for (int i = 0; i < 31; ++i) path31 += (i ? ".k" : "k");
  path32 = path31 + ".k";
  ASSERT_TRUE(m_json.Load(text.c_str(), nullptr, false));
  EXPECT_EQ("{'k':1}", Value(path31.c_str()));
  EXPECT_EQ("<fail>", Value(path32.c_str()));
}

TEST_F(JsonTest, FindKeyAndFindGet) {
  ASSERT_TRUE(m_json.Load("{'a':[{'c':1},{'b':2}]}", nullptr, false));
  // The empty brackets stand for the index being searched: element 0 has only c and element 1 has
  // b, so the answer is 1. A search without a match answers ~0u, which cannot be mistaken for
  // index 0.
  EXPECT_EQ(1u, m_json.FindKey("a[].b", 0, 0));
  EXPECT_EQ(~0u, m_json.FindKey("a[].b", 0, 1));
  EXPECT_EQ(~0u, m_json.FindKey("a[].x", 0, 0));
  char buf[16];
  EXPECT_EQ(1u, m_json.FindGet("a[].b", 0, 0, buf, sizeof buf, nullptr, false, nullptr));
  EXPECT_STREQ("2", buf);
}

TEST_F(JsonTest, XmlForm) {
  ASSERT_TRUE(m_json.Load("{'a':1,'b':[true,'x'],'c':{}}", nullptr, false));
  char* xml = nullptr;
  ASSERT_TRUE(m_json.GetXml(&xml));
  // The prefix of a named element tells its type, n for a number, a for an array and o for an
  // object. Array items have no name and become z, and the empty object is written as its text {}.
  EXPECT_STREQ("<o><n:a>1</n:a><a:b><z>true</z><z>x</z></a:b><o:c>{}</o:c></o>", xml);
  m_mem.Free(xml, __FILE__, __LINE__, OS_LOG_MEM);
}

TEST_F(JsonTest, XmlFormNeverCarriesMarkupFromTheText) {
  ASSERT_TRUE(m_json.Load("{'x y<':'</s><evil/>]]>', 'list':[1,2,3,4,5,6,7,8,9,10,11,12]}", nullptr, false));
  char* xml = nullptr;
  ASSERT_TRUE(m_json.GetXml(&xml));
  std::string text = xml;
  m_mem.Free(xml, __FILE__, __LINE__, OS_LOG_MEM);
  // The space and the < of the name both become underscores. The "]]>" in the value is split, with
  // "]]" ending one CDATA section and ">" opening the next, so it cannot close the section early.
  EXPECT_NE(std::string::npos, text.find("<s:x_y_><![CDATA[</s><evil/>]]]]><![CDATA[>]]></s:x_y_>")) << text;
  EXPECT_NE(std::string::npos, text.find("<z>12</z></a:list></o>")) << "nothing cut off: " << text;
  testsupport::TempDir dir;
  testsupport::WriteFileText(dir / "j.xml", text);
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", dir / "j.xml"}, &out));
}

TEST_F(JsonTest, EditListWritesPrettyJson) {
  ASSERT_TRUE(m_json.Load("{'a':1}", nullptr, true));
  wchar_t* text = nullptr;
  ASSERT_TRUE(m_json.EditMakeString(&text));
  EXPECT_STREQ(L"{\n    'a': 1\n}\n", text);
  m_mem.Free(text, __FILE__, __LINE__, OS_LOG_MEM);
  ASSERT_TRUE(m_json.Load("{'o':{'x':'y'},'l':[]}", nullptr, true));
  text = nullptr;
  ASSERT_TRUE(m_json.EditMakeString(&text));
  // Each level indents by four spaces, and an empty array still puts its closing bracket on a line
  // of its own.
  EXPECT_STREQ(L"{\n    'o': {\n        'x': 'y'\n    },\n    'l': [\n    ]\n}\n", text);
  m_mem.Free(text, __FILE__, __LINE__, OS_LOG_MEM);
  m_json.EditClear();
  text = nullptr;
  EXPECT_FALSE(m_json.EditMakeString(&text));
}

TEST_F(JsonTest, DumpNumbersUnnamedValues) {
  ASSERT_TRUE(m_json.Load("['x','y']", nullptr, false));
  // Dump prints to standard output, so the capture has to begin before the call.
  testing::internal::CaptureStdout();
  m_json.Dump(true);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("root: ['x','y']\r\n    0: x\r\n    1: y\r\n", out);
}

// Standard JSON agrees with Python's json: same type and same value text at
// every leaf path.
TEST_F(JsonTest, AgreesWithPythonJsonOnStandardText) {
  const char* corpus[] = {
      "{\"a\": 1, \"b\": [true, false, null], \"c\": {\"d\": \"text\", \"e\": -0.5e+3}}",
      "[{\"k\": \"v1\"}, {\"k\": \"v2\", \"n\": [1, [2, 3]]}]",
      "{\"unicode\": \"caf\u00e9 \u20ac\", \"empty\": {}, \"list\": []}",
  };
  testsupport::TempDir dir;
  for (const char* text : corpus) {
    ASSERT_TRUE(m_json.Load(text, nullptr, false)) << text;
    testsupport::WriteFileText(dir / "in.json", text);
    // Python lists "path<TAB>type<TAB>value" for every leaf, in our path syntax.
    const std::string script =
        "import json,sys\n"
        "def walk(v,p):\n"
        "  if isinstance(v,dict):\n"
        "    [walk(x,(p+'.' if p else '')+k) for k,x in v.items()]\n"
        "  elif isinstance(v,list):\n"
        "    [walk(x,p+'[%d]'%i if p else '[%d]'%i) for i,x in enumerate(v)]\n"
        "  else:\n"
        "    t={bool:'4',type(None):'6',str:'3'}.get(type(v),'5')\n"
        "    s={True:'true',False:'false'}.get(v,v) if isinstance(v,bool) else ('null' if v is None else v)\n"
        "    print('%s\\t%s\\t%s'%(p,t,s if t!='5' else repr(v)))\n"
        "walk(json.load(open(sys.argv[1],encoding='utf-8')),'')\n";
    testsupport::WriteFileText(dir / "walk.py", script);
    std::string out;
    ASSERT_EQ(0, testsupport::RunProgram({"/usr/bin/python3", dir / "walk.py", dir / "in.json"}, &out));
    size_t start = 0, leaves = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      std::string line = out.substr(start, end - start);
      start = end + 1;
      size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
      // The value is everything after the second tab. A path such as [1].n[1][0] then becomes
      // [1].n[1].[0], the form that Get understands.
      std::string path = line.substr(0, t1), type = line.substr(t1 + 1, 1), value = line.substr(t2 + 1);
      // Nested index parts: a[1][0] is written a[1].[0] here.
      for (size_t pos; (pos = path.find("][")) != std::string::npos;) path.replace(pos, 2, "].[");
      EPROPERTYTYPE got;
      std::string ours = Value(path.c_str(), &got);
      // The digits the script prints, 3 for a string, 4 for a boolean, 5 for a number and 6 for
      // null, must equal the values of EPROPERTYTYPE.
      EXPECT_EQ(std::stoi(type), (int)got) << path;
      // Numbers compare by value because the spellings differ: Python prints -500.0 for -0.5e+3.
      if (type == "5")
        EXPECT_DOUBLE_EQ(std::stod(value), std::stod(ours)) << path;
      else
        EXPECT_EQ(value, ours) << path;
      ++leaves;
    }
    // Without this, empty output from the script would pass with nothing compared.
    EXPECT_GT(leaves, 0u);
  }
}

namespace {

class JsonLoggedTest : public testsupport::PlatformTest {
 protected:
  JsonLoggedTest() : PlatformTest({"jsontest", "log.txt", 1, nullptr, true, false}) {}
};

// Even levels are arrays and odd levels are objects, closed in reverse order: three levels give
// [{'k':[1]}].
std::string Nested(int a_iLevels, bool a_blClosed) {
  std::string text;
  for (int i = 0; i < a_iLevels; ++i) text += i % 2 ? "{'k':" : "[";
  if (!a_blClosed) return text;
  text += "1";
  for (int i = a_iLevels - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
  return text;
}

}  // namespace

// The parser and every writer of the tree recurse once per level: a text
// nested deeper than the bound is refused with a line saying why, and one at
// the bound goes through the XML form, the edit list and the dump.
TEST_F(JsonLoggedTest, NestingDepthIsBounded) {
  COsJson json;
  EXPECT_FALSE(json.Load(std::string(100000, '[').c_str(), nullptr, false));
  EXPECT_FALSE(json.Load(Nested(100000, true).c_str(), nullptr, true));
  // 257 and 256 sit on either side of the bound, so a shift by one in the level count fails one of
  // the two loads.
  EXPECT_FALSE(json.Load(Nested(257, true).c_str(), nullptr, true));
  EXPECT_TRUE(Logged("json>>> ParseValue: nesting deeper than 256 levels"));
  ASSERT_TRUE(json.Load(Nested(256, true).c_str(), nullptr, true));
  char* xml = nullptr;
  ASSERT_TRUE(json.GetXml(&xml));
  // Compares 14 characters, the first four levels: root array, object, its member k as an array,
  // and an object again.
  EXPECT_EQ(0, strncmp(xml, "<a><o><a:k><o>", 14));
  m_mem->Free(xml, __FILE__, __LINE__, OS_LOG_MEM);
  wchar_t* text = nullptr;
  ASSERT_TRUE(json.EditMakeString(&text));
  m_mem->Free(text, __FILE__, __LINE__, OS_LOG_MEM);
  json.Dump(false);
}
