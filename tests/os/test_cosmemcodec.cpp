// Codecs, checksums and bit operations, checked against Python's own
// implementations where it has one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "os/os_cosmem.h"
#include "tests/support/support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Two digits per byte, high half first, so 0xFB becomes "fb". No bytes become "-", which the
// Python side turns back into nothing.
std::string Hex(const Bytes& a_b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : a_b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s.empty() ? "-" : s;  // an argument that is never empty
}

Bytes FromText(const std::string& a_s) { return Bytes(a_s.begin(), a_s.end()); }

// A source pointer that is never null, also for no bytes.
const unsigned char* Data(const Bytes& a_b) {
  // An empty vector may return null from data(), and a null pointer could be taken for a missing
  // argument instead of an empty input.
  static const unsigned char none = 0;
  return a_b.empty() ? &none : a_b.data();
}

// Runs a Python script with arguments; one output line per result.
std::vector<std::string> Python(const std::string& a_script, const std::vector<std::string>& a_args) {
  // The script and its arguments are passed as separate strings, so they need no quoting.
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", a_script};
  argv.insert(argv.end(), a_args.begin(), a_args.end());
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram(argv, &out));
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  // Empty output lines are kept, so that line i still belongs to input i; the callers compare the
  // counts first.
  return lines;
}

// Put in front of the scripts that take bytes: decodes each argument from hexadecimal, with "-"
// standing for no bytes.
const char kHexArgs[] = "import sys\nargs=[bytes.fromhex(a) if a!='-' else b'' for a in sys.argv[1:]]\n";

std::string ToBase64(const Bytes& a_src, bool a_urlSafe) {
  // Leaves more room than needed: one byte gives 4 * 3 / 3 + 8 = 12 for four characters and the
  // closing zero.
  std::vector<unsigned char> dst(4 * (a_src.size() + 2) / 3 + 8);
  int length = -1;
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::ConvertToBase64(dst.data(), (int)dst.size(), &length, Data(a_src),
                                                    (int)a_src.size(), a_urlSafe));
  // The reported length leaves out the closing zero, and that zero must stand exactly there.
  EXPECT_EQ(strlen((char*)dst.data()), (size_t)length);
  return std::string((char*)dst.data(), (size_t)length);
}

// Takes no alphabet argument because the decoder accepts both. The status is passed on only if
// asked for; a caller that leaves it out notices a failure by the bytes.
Bytes FromBase64(const std::string& a_text, EOSSTS* a_psts = nullptr) {
  Bytes dst(a_text.size() + 4);
  int length = -1;
  EOSSTS sts = COsMem::ConvertFromBase64(dst.data(), (int)dst.size(), &length, (const unsigned char*)a_text.data(),
                                         (int)a_text.size());
  if (a_psts) *a_psts = sts;
  // A length still at -1, never set by the decoder, becomes an empty result.
  dst.resize(length < 0 ? 0 : (size_t)length);
  return dst;
}

// Hand-picked edge cases followed by random bytes of lengths 1 to 40, which cover every remainder
// modulo three and so every form of padding. The seed is fixed to make runs repeatable.
std::vector<Bytes> SampleInputs() {
  std::vector<Bytes> inputs = {FromText("abc"), FromText("a"), {0xFB, 0xFF}, {}, {0}, {0xFF, 0xFF, 0xFF}};
  std::mt19937 rng(1071);
  for (int n = 1; n <= 40; n++) {
    Bytes b((size_t)n);
    for (auto& c : b) c = (unsigned char)rng();
    inputs.push_back(b);
  }
  return inputs;
}

TEST(Base64, WorkedExamples) {
  EXPECT_EQ("YWJj", ToBase64(FromText("abc"), false));
  // The bits after the byte come from nowhere but zero, whatever follows it.
  unsigned char aThenJunk[] = {'a', 0xFF, 0xFF};
  unsigned char dst[8];
  int length;
  // Only the first byte counts. 'a' is 01100001, giving 011000 (Y) and 01 filled up with 0000 (Q).
  // Had the 0xFF behind it leaked in, the second group would be 011111 and the letter f.
  ASSERT_EQ(OS_STS_SUCCESS, COsMem::ConvertToBase64(dst, sizeof dst, &length, aThenJunk, 1, false));
  EXPECT_EQ("YQ==", std::string((char*)dst, (size_t)length));
  // These two bytes reach the only digits in which the alphabets differ: 111110 is 62, 111111 is
  // 63, and the remaining 1111 filled with 00 is 60, the 8.
  EXPECT_EQ("-_8=", ToBase64({0xFB, 0xFF}, true));
  EXPECT_EQ("+/8=", ToBase64({0xFB, 0xFF}, false));
  EXPECT_EQ(FromText("abc"), FromBase64("YWJj"));
  EXPECT_EQ(FromText("a"), FromBase64("YQ=="));
  EXPECT_EQ(Bytes({0xFB, 0xFF}), FromBase64("-_8="));
  EXPECT_EQ(Bytes({0xFB, 0xFF}), FromBase64("+/8="));
}

TEST(Base64, MatchesPythonInBothAlphabets) {
  auto inputs = SampleInputs();
  std::vector<std::string> args;
  for (const auto& b : inputs) args.push_back(Hex(b));
  auto expected = Python(std::string(kHexArgs) +
                             "import base64\n"
                             "for a in args: print(base64.b64encode(a).decode(), base64.urlsafe_b64encode(a).decode())\n",
                         args);
  ASSERT_EQ(inputs.size(), expected.size());
  for (size_t i = 0; i < inputs.size(); i++) {
    std::string ours = ToBase64(inputs[i], false) + " " + ToBase64(inputs[i], true);
    // Python prints an empty encoding as nothing before the blank.
    EXPECT_EQ(expected[i], ours) << "input " << Hex(inputs[i]);
    EXPECT_EQ(inputs[i], FromBase64(ToBase64(inputs[i], false)));
    EXPECT_EQ(inputs[i], FromBase64(ToBase64(inputs[i], true)));
  }
}

TEST(Base64, RefusesBadInput) {
  unsigned char src[3] = {'a', 'b', 'c'};
  unsigned char dst[8];
  int length;
  // Three bytes encode to four characters, and the closing zero makes five: a buffer of 4 is
  // refused and one of 5 is just enough.
  EXPECT_EQ(OS_STS_FAIL, COsMem::ConvertToBase64(dst, 4, &length, src, 3, false)) << "no room for the zero";
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::ConvertToBase64(dst, 5, &length, src, 3, false));
  EXPECT_EQ(OS_STS_FAIL, COsMem::ConvertToBase64(nullptr, 5, &length, src, 3, false));
  EXPECT_EQ(OS_STS_FAIL, COsMem::ConvertToBase64(dst, 5, nullptr, src, 3, false));
  // An empty source is valid and gives length 0, unlike a null destination or length pointer.
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::ConvertToBase64(dst, 5, &length, src, 0, false));
  EXPECT_EQ(0, length);

  EOSSTS sts;
  FromBase64("YWJjY", &sts);
  EXPECT_EQ(OS_STS_FAIL, sts) << "length not a multiple of four";
  // Four characters long, so the length rule is met and it is the blank itself that is refused.
  FromBase64("YW J", &sts);
  EXPECT_EQ(OS_STS_FAIL, sts) << "a blank";
  const unsigned char text[] = "YWJj";
  EXPECT_EQ(OS_STS_FAIL, COsMem::ConvertFromBase64(dst, 2, &length, text, 4)) << "three bytes into two";
  EXPECT_EQ(2, length) << "the bytes that fitted are counted";
  // Exactly three bytes of room suffice: unlike the encoder, the decoder asks for no place for a
  // closing zero.
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::ConvertFromBase64(dst, 3, &length, text, 4));
}

TEST(Uri, WorkedExamples) {
  const unsigned char src[] = "a-b.c";
  unsigned char dst[32];
  int length = -1;
  ASSERT_EQ(OS_STS_SUCCESS, COsMem::ConvertToUri(dst, 16, &length, src, 5));
  EXPECT_EQ("a%2Db%2Ec", std::string((char*)dst, (size_t)length));
  EXPECT_EQ(9, length);
  // The text needs only 9 characters and a zero, yet 15 is refused. The room asked for is the
  // worst case, every byte escaped: 3 * 5 + 1 = 16.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, COsMem::ConvertToUri(dst, 15, &length, src, 5));

  // Hexadecimal digits count in either case. A percent sign without two such digits after it is
  // not an error but passes through unchanged, also at the very end of the text.
  struct {
    const char* text;
    const char* decoded;
  } cases[] = {{"%41%4a%4A", "AJJ"}, {"100%zz", "100%zz"}, {"ab%4", "ab%4"}, {"%", "%"}, {"x%20y", "x y"}};
  for (const auto& c : cases) {
    int n = (int)strlen(c.text);
    // Overwrites what the previous case left, so that stale bytes can't pass for a correct result.
    memset(dst, 0x55, sizeof dst);
    // The destination is as large as the text and no larger, which is enough because decoding
    // never lengthens it.
    ASSERT_EQ(OS_STS_SUCCESS, COsMem::ConvertFromUri(dst, n, &length, (const unsigned char*)c.text, n)) << c.text;
    EXPECT_EQ(c.decoded, std::string((char*)dst, (size_t)length)) << c.text;
  }
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, COsMem::ConvertFromUri(dst, 2, &length, (const unsigned char*)"abc", 3));
}

// Python's quote leaves "-._~" alone where we escape them, so Python checks
// the decoding of what we write and we check its escapes.
TEST(Uri, PythonDecodesWhatWeWriteAndWeDecodeWhatItWrites) {
  auto inputs = SampleInputs();
  std::vector<std::string> ours;
  for (const auto& b : inputs) {
    // The worst case again, three characters per byte and the closing zero, so any input must fit.
    std::vector<unsigned char> dst(3 * b.size() + 1);
    int length;
    ASSERT_EQ(OS_STS_SUCCESS, COsMem::ConvertToUri(dst.data(), (int)dst.size(), &length, Data(b), (int)b.size()));
    ours.emplace_back((char*)dst.data(), (size_t)length);
    for (char c : ours.back()) EXPECT_TRUE(isalnum((unsigned char)c) || c == '%') << ours.back();
  }
  std::vector<std::string> args;
  // "-" can stand for the empty text without confusion, because the encoder writes a real hyphen
  // as %2D.
  for (const auto& u : ours) args.push_back(u.empty() ? "-" : u);
  auto decoded = Python(
      "import sys, urllib.parse\n"
      "for a in sys.argv[1:]: print(urllib.parse.unquote_to_bytes('' if a=='-' else a).hex())\n",
      args);
  ASSERT_EQ(inputs.size(), decoded.size());
  for (size_t i = 0; i < inputs.size(); i++) EXPECT_EQ(Hex(inputs[i]), decoded[i].empty() ? "-" : decoded[i]);

  std::vector<std::string> hexArgs;
  for (const auto& b : inputs) hexArgs.push_back(Hex(b));
  // With safe='' Python escapes the slash too, which it would otherwise leave alone.
  auto quoted = Python(std::string(kHexArgs) +
                           "import urllib.parse\n"
                           "for a in args: print(urllib.parse.quote_from_bytes(a, safe='') or '-')\n",
                       hexArgs);
  ASSERT_EQ(inputs.size(), quoted.size());
  for (size_t i = 0; i < inputs.size(); i++) {
    std::string text = quoted[i] == "-" ? "" : quoted[i];
    Bytes dst(text.size() + 1);
    int length;
    ASSERT_EQ(OS_STS_SUCCESS, COsMem::ConvertFromUri(dst.data(), (int)dst.size(), &length,
                                                     (const unsigned char*)text.data(), (int)text.size()));
    dst.resize((size_t)length);
    EXPECT_EQ(inputs[i], dst) << text;
  }
}

TEST(Checksum, InternetChecksumMatchesRfc1071AsComputedByPython) {
  auto inputs = SampleInputs();
  // Long runs of set bits carry out of every word; odd lengths leave a tail
  // after the last whole eight bytes.
  inputs.push_back(Bytes(4099, 0xFF));
  std::mt19937 rng(1071);
  // 4096 is a whole number of eight-byte groups; 1001 leaves one byte over and 32771 leaves three.
  for (size_t n : {1001u, 4096u, 32771u}) {
    Bytes b(n);
    // Setting the two top bits makes every byte at least 0xC0, so the sums carry constantly.
    for (auto& c : b) c = (unsigned char)(rng() | 0xC0);
    inputs.push_back(b);
  }
  std::vector<std::string> args;
  for (const auto& b : inputs) args.push_back(Hex(b));
  // RFC 1071 over the 16-bit words as they lie in this machine's memory.
  auto expected = Python(std::string(kHexArgs) +
                             "order=sys.byteorder\n"
                             "for a in args:\n"
                             "  if len(a)%2: a+=b'\\0'\n"
                             "  s=sum(int.from_bytes(a[i:i+2],order) for i in range(0,len(a),2))\n"
                             "  while s>>16: s=(s&0xffff)+(s>>16)\n"
                             "  print(~s&0xffff if a else 0)\n",
                         args);
  ASSERT_EQ(inputs.size(), expected.size());
  // For no bytes the expected value is 0 and not the complement of an empty sum, 0xFFFF; the
  // script makes the same exception.
  for (size_t i = 0; i < inputs.size(); i++)
    EXPECT_EQ(expected[i], std::to_string(COsMem::ChecksumInternet(inputs[i].data(), (int)inputs[i].size())))
        << Hex(inputs[i]);
  EXPECT_EQ(0, COsMem::ChecksumInternet(nullptr, 10));
  // RFC 1071's own example words 0001 f203 f4f5 f6f7 sum to ddf2 (in
  // network order); its complement is 220d.
  const unsigned char rfc[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  // The sum runs over words as they lie in memory, so the result has to be stored the same way.
  // Its bytes are then 22 0d on machines of either byte order, while its value as a number
  // differs.
  unsigned short c = COsMem::ChecksumInternet(rfc, sizeof rfc);
  unsigned char asStored[2];
  memcpy(asStored, &c, 2);
  EXPECT_EQ(0x22, asStored[0]);
  EXPECT_EQ(0x0d, asStored[1]);
}

TEST(Checksum, Checksum32KeepsARunningSumAndFoldsIt) {
  unsigned char bytes[] = {0xFF, 0xFF, 0x01};
  int sum = 0;
  // 0xFF + 0xFF = 0x1FE. The sum is carried in the last argument, so the next call adds 0x01 to it
  // and gets 0x1FF, as if all three bytes had come at once. Both are below 0x10000 and folding
  // leaves them alone.
  EXPECT_EQ(0x1FE, COsMem::Checksum32(bytes, 2, &sum));
  EXPECT_EQ(0x1FE, sum);
  EXPECT_EQ(0x1FF, COsMem::Checksum32(bytes + 2, 1, &sum));
  EXPECT_EQ(0x1FF, sum);
  sum = 0x0001FFFF;  // folds to 0x10000, folded again to 1
  EXPECT_EQ(1, COsMem::Checksum32(bytes, 0, &sum));
}

TEST(Find, LooksFromTheStartOffset) {
  const unsigned char text[] = "abcdcd";
  const unsigned char cd[] = "cd";
  EXPECT_EQ(2, COsMem::Find(text, 0, 6, cd, 2));
  // The result counts from the beginning of the text and not from the start offset: searching from
  // 3 finds the second "cd" at 4.
  EXPECT_EQ(4, COsMem::Find(text, 3, 6, cd, 2));
  // One byte is left from offset 5, too few for the pattern, and it must not be read past the end.
  // An empty pattern further down is never found, rather than found at once.
  EXPECT_EQ(-1, COsMem::Find(text, 5, 6, cd, 2));
  EXPECT_EQ(-1, COsMem::Find(text, 6, 6, cd, 2));
  EXPECT_EQ(-1, COsMem::Find(text, 0, 6, cd, 0));
  EXPECT_EQ(-1, COsMem::Find(nullptr, 0, 6, cd, 2));
}

TEST(Swab, ExchangesTheBytesOfEachPairAlsoInPlace) {
  unsigned char src[] = {1, 2, 3, 4, 5, 6};
  unsigned char dst[6];
  COsMem::Swab(dst, src, 6);
  EXPECT_EQ(0, memcmp(dst, "\x02\x01\x04\x03\x06\x05", 6));
  // With source and destination the same, both bytes of a pair must be read before either is
  // written; otherwise one of them would be lost.
  COsMem::Swab(src, src, 6);
  EXPECT_EQ(0, memcmp(src, "\x02\x01\x04\x03\x06\x05", 6));
}

TEST(Bits, CopyAndFillWithMostSignificantBitFirst) {
  unsigned char src = 0x5A, dst = 0x00;
  // Offsets count from the top bit. 0x5A is 0101 1010, so the four bits from offset 4 are 1010,
  // and placed at offset 0 they give 0xA0.
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::CpyBits(&dst, 1, 0, &src, 1, 4, 4));
  EXPECT_EQ(0xA0, dst);
  unsigned char b = 0x00;
  // Three bits from offset 2 are 00111000, or 0x38. Clearing the same field in 0xFF leaves
  // 11000111, or 0xC7.
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::SetBits(&b, 1, 2, 3, true));
  EXPECT_EQ(0x38, b);
  b = 0xFF;
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::SetBits(&b, 1, 2, 3, false));
  EXPECT_EQ(0xC7, b);

  // Across a byte boundary, and whole bytes.
  unsigned char two[2] = {0, 0};
  unsigned char ones[2] = {0xFF, 0xFF};
  // Four bits from offset 6 straddle two bytes: the last two bits of the first (0x03) and the
  // first two of the second (0xC0).
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::CpyBits(two, 2, 6, ones, 2, 3, 4));
  EXPECT_EQ(0x03, two[0]);
  EXPECT_EQ(0xC0, two[1]);
  unsigned char words[4] = {1, 2, 3, 4};
  // Offsets are in bits here too: 16 bits from offset 16 are the third and fourth byte.
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::CpyBits(two, 2, 0, words, 4, 16, 16));
  EXPECT_EQ(3, two[0]);
  EXPECT_EQ(4, two[1]);
  unsigned char filled[3] = {0, 0, 0};
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::SetBits(filled, 3, 8, 16, true));
  EXPECT_EQ(0, filled[0]);
  EXPECT_EQ(0xFF, filled[2]);
}

TEST(Bits, RefusesFieldsThatDoNotFit) {
  unsigned char a[2] = {0x12, 0x34}, b[2] = {0, 0};
  struct {
    // In turn: 10 + 7 = 17 bits into 16, 4 + 5 = 9 bits out of 8, a destination of no bytes, and a
    // field of no bits.
    unsigned long dstSize, dstOffset, srcSize, srcOffset, count;
  } refused[] = {{2, 10, 2, 0, 7}, {2, 0, 1, 4, 5}, {0, 0, 2, 0, 1}, {2, 0, 2, 0, 0}};
  for (const auto& c : refused) {
    EXPECT_EQ(OS_STS_FAIL, COsMem::CpyBits(b, c.dstSize, c.dstOffset, a, c.srcSize, c.srcOffset, c.count));
    EXPECT_EQ(0, b[0] | b[1]) << "nothing written";
  }
  // The counterpart at the limit: 10 + 6 = 16 just fits. One bit further, as in 9 + 8 = 17 below,
  // fails.
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::CpyBits(b, 2, 10, a, 2, 0, 6));
  EXPECT_EQ(OS_STS_FAIL, COsMem::SetBits(b, 2, 9, 8, true));
  EXPECT_EQ(OS_STS_FAIL, COsMem::SetBits(nullptr, 2, 0, 1, true));
}

TEST(Bits, DisplayBitsWritesRowsIntoTheLog) {
  testsupport::TempDir dir;
  std::string path = dir / "vsq.log";
  COsLog log("bits", path.c_str(), 1, nullptr);
  // DisplayBits writes through the process-wide log pointer, so it is pointed at the local log and
  // must be cleared before that log goes out of scope.
  g_poslog = &log;
  unsigned char bytes[2] = {0xA5, 0x0F};
  // Offset and count 0 show all 16 bits here. The two heading rows give each bit's position, tens
  // above units, so bit 10 has 1 over 0; below them 0xA5 appears as 10100101 and 0x0F as 00001111.
  EXPECT_EQ(OS_STS_SUCCESS, COsMem::DisplayBits(bytes, 2, 0, 0, true));
  // Refused, since 4 + 13 = 17 bits are more than the two bytes hold.
  EXPECT_EQ(OS_STS_FAIL, COsMem::DisplayBits(bytes, 2, 4, 13, false));
  g_poslog = nullptr;
  std::string text = testsupport::ReadFileText(path);
  EXPECT_NE(std::string::npos, text.find("dspbits>>> 00000000 00111111 ")) << text;
  EXPECT_NE(std::string::npos, text.find("dspbits>>> 01234567 89012345 ")) << text;
  EXPECT_NE(std::string::npos, text.find("dspbits>>> ~~~~~~~~ ~~~~~~~~ ")) << text;
  EXPECT_NE(std::string::npos, text.find("dspbits>>> 10100101 00001111 ")) << text;
}

TEST(HashString, RestoresTheTextAndHidesNoZeroInside) {
  const char* texts[] = {"", "a", "password", "\x01\x02\xff\xfe mixed bytes", "aaaaaaaaaaaaaaaaaaaaaaa"};
  for (const char* t : texts) {
    size_t n = strlen(t);
    // The text is changed in place and grows by two bytes, so the buffer needs n + 2 and a closing
    // zero. Even the empty text becomes two characters.
    std::vector<unsigned char> buf(n + 3, 0);
    memcpy(buf.data(), t, n);
    COsMem::HashString(buf.data());
    // strlen reaching n + 2 shows that scrambling produced no zero byte, which would cut the text
    // short for any string function.
    EXPECT_EQ(n + 2, strlen((char*)buf.data())) << t;
    if (n) {
      EXPECT_NE(0, memcmp(buf.data() + 1, t, n)) << "scrambled: " << t;
    }
    COsMem::UnhashString(buf.data());
    EXPECT_STREQ(t, (char*)buf.data());
    EXPECT_EQ(0, buf[n + 1] | buf[n + 2]) << "spare bytes back to zero";
  }
}

}  // namespace
