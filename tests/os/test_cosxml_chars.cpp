// Characters XML does not take, replaced: the quick scan (eight bytes at a
// time, sequences checked by their lead byte) against the slow reference
// that matches the rows of well-formed UTF-8, over every text of one and
// two bytes, the edges of three and four, random texts and cut texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "os/os_cosxml_chars.h"
#include "tests/support/xml_chars_reference.h"

namespace {

using testsupport::XmlCharsReference;

std::string Written(const std::string& a_text) {
  std::string out;
  OsXmlCharsPieces(a_text.data(), a_text.size(), [&out](const char* a_p, size_t a_n) { out.append(a_p, a_n); });
  return out;
}

// Checks one text every way the helper measures or writes it.
void ExpectAsReference(const std::string& a_text) {
  const std::string expected = XmlCharsReference(a_text);
  ASSERT_EQ(expected, Written(a_text)) << testing::PrintToString(a_text);
  ASSERT_EQ(expected.size(), OsXmlCharsWrittenLength(a_text.data(), a_text.size()));
  // The clean start is left alone, and the character after it is replaced.
  const size_t clean = OsXmlCharsCleanLength(a_text.data(), a_text.size());
  ASSERT_EQ(a_text.substr(0, clean), expected.substr(0, clean)) << testing::PrintToString(a_text);
  if (clean < a_text.size()) {
    ASSERT_EQ("\xEF\xBF\xBD", expected.substr(clean, 3)) << testing::PrintToString(a_text);
    ASSERT_NE("\xEF\xBF\xBD", a_text.substr(clean, 3)) << testing::PrintToString(a_text);
  }
}

// Bytes where the rows of UTF-8 begin and end, and the characters that XML
// keeps out.
const unsigned char kEdges[] = {0x00, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x1F, 0x20, 0x41, 0x5D, 0x3E,
                                0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFE, 0xFF};

TEST(XmlCharsTest, TheTextsOfTheReportReadAsExpected) {
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"a\x01" "b", "a\xEF\xBF\xBD" "b"},
      {"c\xFF\xFFustom", "c\xEF\xBF\xBD\xEF\xBF\xBDustom"},
      {"\xC3", "\xEF\xBF\xBD"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F"},
      // A sequence that breaks off is one replacement; the byte after it
      // starts afresh.
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      // Overlong forms and surrogates are no UTF-8: each byte is replaced.
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // U+FFFE and U+FFFF are whole characters that XML does not take.
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.written, Written(c.text)) << testing::PrintToString(c.text);
    EXPECT_EQ(c.written, XmlCharsReference(c.text)) << testing::PrintToString(c.text);
  }
}

TEST(XmlCharsTest, EveryTextOfOneAndTwoBytesAndTheEdgesOfLongerOnes) {
  for (int first = 0; first < 256; ++first) {
    ExpectAsReference(std::string(1, (char)first));
    for (int second = 0; second < 256; ++second) ExpectAsReference({(char)first, (char)second});
    if (HasFatalFailure()) return;
  }
  for (unsigned char a : kEdges)
    for (unsigned char b : kEdges)
      for (unsigned char c : kEdges) {
        ExpectAsReference({(char)a, (char)b, (char)c});
        for (unsigned char d : {0x3E, 0x80, 0x8F, 0x90, 0xBF, 0xC0}) ExpectAsReference({(char)a, (char)b, (char)c, (char)d});
        if (HasFatalFailure()) return;
      }
}

// Random texts long enough for the eight-byte scan, mostly printable with
// edge bytes among them; each also cut at every length.
TEST(XmlCharsTest, RandomTextsAndEveryCutOfThem) {
  std::mt19937 random(120);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const size_t length = random() % 40;
    for (size_t i = 0; i < length; ++i)
      text += random() % 3 ? (char)(0x20 + random() % 0x5F) : (char)kEdges[random() % sizeof kEdges];
    ExpectAsReference(text);
    if (HasFatalFailure()) return;
    for (size_t cut = 0; cut < text.size(); ++cut) {
      const std::string expected = XmlCharsReference(text.substr(0, cut));
      ASSERT_EQ(expected.size(), OsXmlCharsWrittenLength(text.data(), cut)) << testing::PrintToString(text) << cut;
    }
  }
}

// The CDATA writer splits the text as written: replacing and splitting
// give the same whatever the order, so no character is cut at a split.
TEST(XmlCharsTest, CdataPiecesAreTheReplacedTextSplit) {
  const std::string texts[] = {"\xC3]]>", "]]>\x01", "a]]\xE2\x82]]>b", "\xEF\xBF\xBE]]>]]>", "", "plain"};
  for (const std::string& text : texts) {
    std::string written, reference;
    OsXmlCdataCharsPieces(text.c_str(), [&written](const char* a_p, size_t a_n) { written.append(a_p, a_n); });
    const std::string replaced = XmlCharsReference(text);
    OsXmlCdataPieces(replaced.c_str(), [&reference](const char* a_p, size_t a_n) { reference.append(a_p, a_n); });
    EXPECT_EQ(reference, written) << testing::PrintToString(text);
  }
}

}  // namespace
