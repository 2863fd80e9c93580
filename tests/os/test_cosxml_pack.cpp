// The packed token form: byte-exact streams, the unpacked text, round trips
// and malformed streams.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "os/os_cosxml.h"
#include "tests/os/test_cosxml_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// "sortmgr" 0, "enabled" 8, "mode" 16, "all" 21, ..., "odd" 49.
const char s_szDictionary[] = "sortmgr\0enabled\0mode\0all\0none\0barcode\0patchcodes\0odd\0";

// Packs the text; an empty vector when Pack gave no buffer.
Bytes PackText(const char* a_szXml, const char* a_szDictionary = s_szDictionary) {
  // Both start with values that Pack must overwrite: when it gives no buffer, the pointer has to
  // be null and the length 0. Pack still returns true then, so callers must look at the pointer.
  unsigned char* out = reinterpret_cast<unsigned char*>(1);
  unsigned long length = 99;
  EXPECT_TRUE(COsXml::Pack(&out, &length, a_szXml, a_szDictionary));
  if (!out) {
    EXPECT_EQ(0u, length);
    return {};
  }
  Bytes bytes(out, out + length);
  // The buffer belongs to the caller, so it is copied and then released with OsMemFree.
  OsMemFree(out);
  return bytes;
}

// Unpacks the stream; "!" when Unpack failed.
std::string UnpackBytes(Bytes a_bytes, int a_iIndent = 0, const char* a_szDictionary = s_szDictionary) {
  // Starts non-null so that the check below proves that a failed Unpack clears the pointer.
  char* out = reinterpret_cast<char*>(1);
  if (!COsXml::Unpack(&out, a_bytes.data(), a_bytes.size(), a_szDictionary, a_iIndent)) {
    EXPECT_EQ(nullptr, out);
    return "!";
  }
  std::string text = out;
  OsMemFree(out);
  return text;
}

// Asks xmllint, a parser independent of ours, which exits with 0 for well-formed text. The program
// must be installed where the tests run.
void ExpectWellFormed(const testsupport::TempDir& a_dir, const std::string& a_text) {
  testsupport::WriteFileText(a_dir / "unpacked.xml", a_text);
  std::string output;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", a_dir / "unpacked.xml"}, &output)) << a_text;
}

}  // namespace

TEST(XmlPack, PacksTheSortManagerExample) {
  XmlTestServices services;
  const char* xml = "<sortmgr><enabled>1</enabled><mode>all</mode></sortmgr>";
  const Bytes packed = PackText(xml);
  // The low four bits of a token's first byte are its kind. In a dictionary reference the high
  // four bits are the low part of the offset and the next byte is the rest: 0x56 0x01 is kind 6 at
  // offset 0x015, which is 21, "all". Leaves have no end token, so the single 0x04 closes sortmgr.
  EXPECT_EQ(Bytes({0x01, 0x00, 0x83, 0x00, 0x07, 0x01, 0x03, 0x01, 0x56, 0x01, 0x04}), packed);
  const std::string text = UnpackBytes(packed);
  EXPECT_EQ("<sortmgr>\n\t<enabled>1</enabled>\n\t<mode>all</mode>\n</sortmgr>", text);
  ExpectWellFormed(services.Dir(), text);
  // The line breaks and tabs that Unpack added are not packed, so the stream comes out the same.
  EXPECT_EQ(packed, PackText(text.c_str()));
  EXPECT_EQ("\t<sortmgr>\n\t\t<enabled>1</enabled>\n\t\t<mode>all</mode>\n\t</sortmgr>", UnpackBytes(packed, 1));
}

TEST(XmlPack, WritesTheSmallestTokenForEachLeaf) {
  XmlTestServices services;
  struct Case {
    const char* content;
    Bytes token;
    const char* unpacked;
  };
  // Numbers are stored low byte first, and the kind tells their width: 70000 is 0x11170, so kind
  // 0x09 is followed by 70 11 01. Kinds 0x0B to 0x0E hold negative numbers in one to four bytes of
  // two's complement, so -5 is FB.
  const std::vector<Case> cases = {
      {"0", {0x07, 0x00}, "0"},
      {"255", {0x07, 0xFF}, "255"},
      {"256", {0x08, 0x00, 0x01}, "256"},
      {"70000", {0x09, 0x70, 0x11, 0x01}, "70000"},
      {"16777216", {0x0A, 0x00, 0x00, 0x00, 0x01}, "16777216"},
      {"4294967295", {0x0A, 0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
      {"-5", {0x0B, 0xFB}, "-5"},
      {"-256", {0x0C, 0x00, 0xFF}, "-256"},
      {"-70000", {0x0D, 0x90, 0xEE, 0xFE}, "-70000"},
      {"-16777216", {0x0E, 0x00, 0x00, 0x00, 0xFF}, "-16777216"},
      {" +42", {0x07, 42}, "42"},
      {"abc", {0x05, 'a', 'b', 'c', 0x00}, "<![CDATA[abc]]>"},
      {"<![CDATA[x<y]]>", {0x05, 'x', '<', 'y', 0x00}, "<![CDATA[x<y]]>"},
      {"4 2", {0x05, '4', ' ', '2', 0x00}, "<![CDATA[4 2]]>"},
      {"", {0x05, 0x00}, ""},
      {"none", {0x06 | ((25 << 4) & 0xFF), 25 >> 4}, "none"},
      {"odd", {0x06 | ((49 << 4) & 0xFF), 49 >> 4}, "odd"},
      // Beyond 64 bits a number keeps its low 32 bits, it does not saturate.
      {"18446744073709551617", {0x0A, 0x01, 0x00, 0x00, 0x00}, "1"},
      {"9223372036854775808", {0x0A, 0x00, 0x00, 0x00, 0x00}, "0"},
      {"99999999999999999999", {0x0A, 0xFF, 0xFF, 0x0F, 0x63}, "1661992959"},
      {"-18446744073709551617", {0x0E, 0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
      {"-0", {0x07, 0x00}, "0"},
      // A text holding "]]>" comes back in two sections, which read as one.
      {"<![CDATA[a]]]]><![CDATA[>b]]>", {0x05, 'a', ']', ']', '>', 'b', 0x00}, "<![CDATA[a]]]]><![CDATA[>b]]>"},
  };
  for (const Case& c : cases) {
    // The name x is not in the dictionary and is therefore written out. The enabled leaf after it
    // shows that the token under test ends where it should.
    std::string xml = std::string("<sortmgr><x>") + c.content + "</x><enabled>1</enabled></sortmgr>";
    Bytes expected = {0x01, 0x00, 0x02, 'x', 0x00};
    expected.insert(expected.end(), c.token.begin(), c.token.end());
    expected.insert(expected.end(), {0x83, 0x00, 0x07, 0x01, 0x04});
    const Bytes packed = PackText(xml.c_str());
    EXPECT_EQ(expected, packed) << c.content;
    // The text need not come back as it was written: " +42" returns as 42, and plain abc returns
    // inside a CDATA section.
    EXPECT_EQ(std::string("<sortmgr>\n\t<x>") + c.unpacked + "</x>\n\t<enabled>1</enabled>\n</sortmgr>",
              UnpackBytes(packed))
        << c.content;
  }
}

TEST(XmlPack, KeepsOnlyTheElementTree) {
  XmlTestServices services;
  // Attributes, processing instructions and the text of parents are lost.
  EXPECT_EQ("<a>\n\t<b>1</b>\n</a>", UnpackBytes(PackText("<?xml v='1'?><a k='v'>text<b>1</b></a>")));
  // Deeper trees close every level on the way up.
  const std::string deep = UnpackBytes(PackText("<a><b><c><d>x</d></c></b><e>2</e></a><ignored/>"));
  // The second top-level element is not packed, and the processing of the first ends with its own
  // end tag.
  EXPECT_EQ("<a>\n\t<b>\n\t\t<c>\n\t\t\t<d><![CDATA[x]]></d>\n\t\t</c>\n\t</b>\n\t<e>2</e>\n</a>", deep);
  ExpectWellFormed(services.Dir(), deep);
}

TEST(XmlPack, FailuresGiveNoBuffer) {
  XmlTestServices services;
  // A top-level leaf packs with an end token that unpacking cannot match.
  const Bytes leaf = PackText("<mode>all</mode>");
  EXPECT_EQ(Bytes({0x03, 0x01, 0x56, 0x01, 0x04}), leaf);
  EXPECT_EQ("!", UnpackBytes(leaf));
  EXPECT_TRUE(services.Logged("OS_XML_PACKTOKEN_TAG_END underflow..."));
  // The leaf start takes 10 bytes and the empty content 2: more than the
  // 11 characters of the text.
  EXPECT_TRUE(PackText("<abcdefgh/>", nullptr).empty());
  EXPECT_TRUE(services.Logged("overflow..."));
  EXPECT_TRUE(PackText("<a>1</b>", nullptr).empty());
  EXPECT_TRUE(services.Logged("DocumentLoad failed..."));
  EXPECT_TRUE(PackText(nullptr).empty());
  // Too long a name is refused, not cut. The buffer is not the cause: the stream would need 69
  // bytes and the text has 134.
  std::string longName = "<" + std::string(64, 'n') + ">1</" + std::string(64, 'n') + ">";
  EXPECT_TRUE(PackText(longName.c_str()).empty());
  // The same for content: about 1032 bytes would fit into the 1050 of the text, so the refusal
  // comes from the content's own length.
  std::string longContent = "<sortmgr><a>" + std::string(1024, 'c') + "</a></sortmgr>";
  EXPECT_TRUE(PackText(longContent.c_str()).empty());
  // Offsets beyond 12 bits cannot be referred to.
  std::string bigDictionary(5000, 'w');
  // The terminator puts "far" at offset 5001, past 4095, the largest value that 12 bits hold. The
  // empty entry added last ends the dictionary.
  bigDictionary += '\0';
  bigDictionary += "far";
  bigDictionary += '\0';
  bigDictionary += '\0';
  EXPECT_TRUE(PackText("<r><far>1</far></r>", bigDictionary.c_str()).empty());
  EXPECT_TRUE(services.Logged("offset overflow..."));

  unsigned char* out = nullptr;
  unsigned long length = 0;
  // Missing output arguments make Pack return false, unlike a text it cannot pack, which returns
  // true without a buffer.
  EXPECT_FALSE(COsXml::Pack(nullptr, &length, "<a>1</a>", nullptr));
  EXPECT_FALSE(COsXml::Pack(&out, nullptr, "<a>1</a>", nullptr));
  char* text = nullptr;
  unsigned char byte = 0;
  EXPECT_FALSE(COsXml::Unpack(&text, nullptr, 1, nullptr, 0));
  EXPECT_FALSE(COsXml::Unpack(&text, &byte, 0, nullptr, 0));
  EXPECT_TRUE(services.Logged("null arg..."));
}

TEST(XmlPack, RefusesMalformedStreams) {
  XmlTestServices services;
  const std::vector<Bytes> cases = {
      {0x0F},                            // no such kind
      {0x00, 'a'},                       // name without its terminator
      {0x01},                            // half a reference
      {0x01, 0xF0},                      // reference beyond the dictionary
      {0x00, 'a', 0x00, 0x08, 0x01},     // number cut short
      {0x04},                            // end of nothing
  };
  // The cast prints the first byte as a number, since an unsigned char would be printed as a
  // character.
  for (const Bytes& c : cases) EXPECT_EQ("!", UnpackBytes(c)) << (int)c[0];
  // Dictionary references without a dictionary.
  EXPECT_EQ("!", UnpackBytes({0x03, 0x01, 0x06, 0x00}, 0, nullptr));
  // Ten levels unpack; an eleventh does not.
  Bytes ten, eleven;
  for (int i = 0; i < 10; ++i) ten.insert(ten.end(), {0x00, 'e', 0x00});
  eleven = ten;
  // The added leaf counts as a level of its own, although it never needs an end token.
  eleven.insert(eleven.end(), {0x02, 'l', 0x00, 0x07, 0x01});
  ten.insert(ten.end(), {0x04});
  EXPECT_NE("!", UnpackBytes(ten));
  EXPECT_EQ("!", UnpackBytes(eleven));
  // A text beyond the 64 KB buffer is refused, not cut short.
  Bytes large = {0x00, 'r', 0x00};
  const std::string name(40, 'n');
  // Each leaf unpacks to 88 characters, with its line break and tab, so 1500 of them make 132000,
  // about twice the buffer.
  for (int i = 0; i < 1500; ++i) {
    large.push_back(0x02);
    large.insert(large.end(), name.begin(), name.end());
    large.insert(large.end(), {0x00, 0x07, 0x01});
  }
  // Closes the root, so that size is the only thing wrong with the stream.
  large.push_back(0x04);
  EXPECT_EQ("!", UnpackBytes(large));
  EXPECT_TRUE(services.Logged("overflow..."));
}

TEST(XmlPack, RoundTripsGeneratedDocuments) {
  XmlTestServices services;
  std::mt19937 random(1234);
  // Mixes names from the dictionary with names that must be written out.
  const std::vector<std::string> names = {"sortmgr", "enabled", "mode", "all", "rule", "n_1", "long-name.x"};
  const std::vector<std::string> contents = {"1", "-17", "99999", "all", "none", "free text", "a<b>c", ""};
  for (int round = 0; round < 200; ++round) {
    // A random tree at most ten levels deep.
    std::string xml;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(int)> element = [&](int a_iDepth) {
      const std::string& name = names[random() % names.size()];
      xml += "<" + name + ">";
      // Depths 0 to 9 make ten levels, the most that Unpack takes.
      int children = a_iDepth < 9 ? (int)(random() % 4) : 0;
      // The root needs a child, because a top-level leaf packs into a stream that Unpack refuses.
      if (a_iDepth == 0 && children == 0) children = 1;
      if (children == 0) {
        const std::string& content = contents[random() % contents.size()];
        // Only content with '<' needs a section; the rest is valid as plain text.
        xml += content.find('<') != std::string::npos ? "<![CDATA[" + content + "]]>" : content;
      }
      for (int i = 0; i < children; ++i) element(a_iDepth + 1);
      xml += "</" + name + ">";
    };
    element(0);
    const Bytes packed = PackText(xml.c_str());
    ASSERT_FALSE(packed.empty()) << xml;
    // Pack gives no buffer when the stream would outgrow the text, so a larger result cannot be
    // right.
    EXPECT_LE(packed.size(), xml.size());
    const std::string text = UnpackBytes(packed);
    ASSERT_NE("!", text) << xml;
    // Compares streams, not texts: indentation and CDATA sections make the unpacked text differ
    // from the source, while its tokens must stay the same.
    EXPECT_EQ(packed, PackText(text.c_str())) << xml << "\n" << text;
    // Starting a program is slow, so only rounds 0, 50, 100 and 150 go through xmllint.
    if (round % 50 == 0) ExpectWellFormed(services.Dir(), text);
  }
}
