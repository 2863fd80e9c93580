// The block compressor: the run-length code, move-to-front, the
// Burrows-Wheeler transform and the VSQCMP01 stream around them.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosfile_impl.h"
#include "tests/os/test_cosfile_support.h"

using cosfiletest::FileTest;

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes FromText(const std::string& a_text) { return Bytes(a_text.begin(), a_text.end()); }

Bytes Pack(const Bytes& a_in) {
  Bytes out(a_in.size() + a_in.size() / 3 + 2);
  unsigned int length = 0;
  EXPECT_EQ(OS_STS_SUCCESS, COsFileImpl::PackBits(out.data(), (unsigned)out.size(), a_in.data(),
                                                  (unsigned)a_in.size(), &length));
  out.resize(length);
  return out;
}

Bytes Unpack(const Bytes& a_in, unsigned int a_u32Capacity, EOSSTS a_expected = OS_STS_SUCCESS) {
  Bytes out(a_u32Capacity + 1);
  unsigned int length = 0;
  EXPECT_EQ(a_expected, COsFileImpl::UnpackBits(out.data(), a_u32Capacity, a_in.data(), (unsigned)a_in.size(), &length));
  out.resize(length);
  return out;
}

// The rotations sorted the slow, obvious way: a cyclic comparison of whole
// rotations.
Bytes NaiveTransform(const Bytes& a_in, unsigned int* a_pIndex) {
  unsigned int n = (unsigned)a_in.size();
  std::vector<unsigned int> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
    for (unsigned k = 0; k < n; ++k) {
      unsigned char x = a_in[(a + k) % n], y = a_in[(b + k) % n];
      if (x != y) return x < y;
    }
    return false;
  });
  Bytes out(n);
  for (unsigned k = 0; k < n; ++k) {
    out[k] = a_in[(order[k] + n - 1) % n];
    if (order[k] == 0) *a_pIndex = k;
  }
  return out;
}

// True when some rotation other than the block itself equals it.
bool Periodic(const Bytes& a_in) {
  for (size_t s = 1; s < a_in.size(); ++s)
    if (std::equal(a_in.begin(), a_in.end() - s, a_in.begin() + s) &&
        std::equal(a_in.end() - s, a_in.end(), a_in.begin()))
      return true;
  return false;
}

class BlockTest : public FileTest {
 protected:
  void TearDown() override {
    COsFileImpl::FreeWorkArrays(&m_template, &m_sort);
    FileTest::TearDown();
  }

  Bytes Transform(const Bytes& a_in, unsigned int* a_pIndex) {
    Bytes out(a_in.size() + 1);
    EXPECT_EQ(OS_STS_SUCCESS, COsFileImpl::BWTTransform(out.data(), (unsigned)out.size(), a_in.data(),
                                                        (unsigned)a_in.size(), a_pIndex, &m_count, &m_template,
                                                        &m_sort));
    out.resize(a_in.size());
    return out;
  }

  Bytes Untransform(const Bytes& a_in, unsigned int a_index) {
    Bytes out(a_in.size());
    EXPECT_EQ(OS_STS_SUCCESS,
              COsFileImpl::BWTUntransform(out.data(), (unsigned)out.size(), a_in.data(), (unsigned)a_in.size(), a_index));
    return out;
  }

  // The stream of the input, compressed with the method, with the room the
  // run-length code may need (a third more).
  Bytes Compress(const Bytes& a_in, EOSFILECOMPRESSION a_eMethod) {
    Bytes out(a_in.size() + a_in.size() / 3 + 4096);
    Bytes work(65536);
    unsigned int length = (unsigned)out.size();
    EXPECT_EQ(OS_STS_SUCCESS, COsFileImpl::CompressChunk(out.data(), &length, a_in.data(), (unsigned)a_in.size(),
                                                         a_eMethod, work.data(), &m_count, &m_template, &m_sort,
                                                         nullptr, nullptr, nullptr));
    out.resize(length);
    COsFileImpl::FreeWorkArrays(&m_template, &m_sort);
    return out;
  }

  EOSSTS Decompress(const Bytes& a_stream, unsigned int a_u32Capacity, Bytes* a_pOut) {
    a_pOut->assign(a_u32Capacity, 0);
    Bytes work(65536);
    unsigned int length = a_u32Capacity;
    EOSSTS sts = COsFileImpl::Decompress(a_pOut->data(), &length, a_stream.data(), (unsigned)a_stream.size(),
                                         work.data());
    a_pOut->resize(sts == OS_STS_SUCCESS ? length : 0);
    return sts;
  }

  unsigned int m_count = 0;
  unsigned int* m_template = nullptr;
  unsigned int* m_sort = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Run-length code

TEST_F(BlockTest, PackBitsWorkedExamples) {
  struct {
    const char* name;
    Bytes input;
    Bytes coded;
  } cases[] = {
      {"AAAAB", FromText("AAAAB"), {131, 'A', 2, 'A', 'B'}},
      {"AAB", FromText("AAB"), {3, 'A', 'A', 'B'}},
      {"AAA", FromText("AAA"), {130, 'A', 1, 'A'}},
      {"one byte", FromText("x"), {1, 'x'}},
      {"empty", {}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.coded, Pack(c.input));
    EXPECT_EQ(c.input, Unpack(c.coded, (unsigned)c.input.size()));
  }
}

TEST_F(BlockTest, PackBitsOfWholeBlocks) {
  Bytes equal(65536, 'z');
  Bytes coded = Pack(equal);
  ASSERT_EQ(1036u, coded.size());
  for (int g = 0; g < 516; ++g) {
    EXPECT_EQ(255, coded[2 * g]);
    EXPECT_EQ('z', coded[2 * g + 1]);
  }
  EXPECT_EQ((Bytes{131, 'z', 1, 'z'}), Bytes(coded.end() - 4, coded.end()));
  EXPECT_EQ(equal, Unpack(coded, 65536));

  // No byte equals the next two: every group is literal.
  Bytes varied(65536);
  for (size_t i = 0; i < varied.size(); ++i) varied[i] = (unsigned char)(i * 7 + i / 256);
  coded = Pack(varied);
  EXPECT_EQ(66053u, coded.size());
  EXPECT_EQ(varied, Unpack(coded, 65536));

  // Exactly 127 literal bytes leave no empty control byte behind.
  Bytes literal(varied.begin(), varied.begin() + 127);
  EXPECT_EQ(128u, Pack(literal).size());
}

// Runs of exactly three bytes are the code's worst case: each takes four
// bytes (a repeat of two and a literal of one).
TEST_F(BlockTest, PackBitsGrowsRunsOfThreeByAThird) {
  Bytes triples(65535);
  for (size_t i = 0; i < triples.size(); ++i) triples[i] = (unsigned char)(i / 3);
  Bytes coded = Pack(triples);
  EXPECT_EQ(65535u / 3 * 4, coded.size());
  EXPECT_EQ(triples, Unpack(coded, 65535));
}

TEST_F(BlockTest, UnpackBitsReadsOnlyWhatItMay) {
  // A control byte without data at the very end is ignored; one byte alone
  // decodes to nothing; a zero control is an empty group; 128 repeats
  // nothing.
  EXPECT_EQ(FromText("ab"), Unpack({2, 'a', 'b', 5}, 10));
  EXPECT_EQ(Bytes{}, Unpack({200}, 10));
  EXPECT_EQ(FromText("xyy"), Unpack({0, 1, 'x', 128, 'q', 130, 'y'}, 10));
  // Past the capacity, or a literal group cut off by the end: failure.
  Unpack({200, 'a'}, 71, OS_STS_FAIL);
  Unpack({5, 'a', 'b'}, 10, OS_STS_FAIL);
}

TEST_F(BlockTest, PackBitsRefusesAnOutputTooSmall) {
  Bytes in = FromText("abcdefgh");
  Bytes out(9);
  unsigned int length = 0;
  EXPECT_EQ(OS_STS_FAIL, COsFileImpl::PackBits(out.data(), 8, in.data(), 8, &length));
  EXPECT_EQ(OS_STS_SUCCESS, COsFileImpl::PackBits(out.data(), 9, in.data(), 8, &length));
}

// ---------------------------------------------------------------------------
// Move-to-front

TEST_F(BlockTest, MoveToFrontRoundTrip) {
  Bytes in = FromText("bananaaa\x01\xff\xff");
  Bytes coded(in.size()), back(in.size());
  ASSERT_EQ(OS_STS_SUCCESS, COsFileImpl::MoveToFront(coded.data(), (unsigned)coded.size(), in.data(), (unsigned)in.size()));
  EXPECT_EQ((Bytes{'b', 'b', 'n', 1, 1, 1, 0, 0, 4, 255, 0}), coded);
  ASSERT_EQ(OS_STS_SUCCESS, COsFileImpl::UnmoveToFront(back.data(), (unsigned)back.size(), coded.data(), (unsigned)coded.size()));
  EXPECT_EQ(in, back);
  EXPECT_EQ(OS_STS_FAIL, COsFileImpl::MoveToFront(coded.data(), 3, in.data(), (unsigned)in.size()));
}

// ---------------------------------------------------------------------------
// Burrows-Wheeler transform

TEST_F(BlockTest, BananaTransformsAndBack) {
  unsigned int index = 99;
  EXPECT_EQ(FromText("nnbaaa"), Transform(FromText("banana"), &index));
  EXPECT_EQ(3u, index);
  EXPECT_EQ(FromText("banana"), Untransform(FromText("nnbaaa"), 3));
  // A one-byte block is stored with index 1.
  EXPECT_EQ(FromText("q"), Transform(FromText("q"), &index));
  EXPECT_EQ(1u, index);
  EXPECT_EQ(FromText("q"), Untransform(FromText("q"), 1));
  // An index beyond the block marks damage.
  Bytes out(6);
  EXPECT_EQ(OS_STS_FAIL, COsFileImpl::BWTUntransform(out.data(), 6, (const unsigned char*)"nnbaaa", 6, 7));
}

// The suffix sorting gives the bytes a full cyclic sort gives, on small
// alphabets where rotations share long prefixes, on periodic blocks (where
// only the index may differ) and on random bytes.
TEST_F(BlockTest, TransformMatchesTheCyclicSort) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    unsigned int n = 1 + rng() % (round < 300 ? 40 : 700);
    unsigned int alphabet = round % 3 == 0 ? 2 : round % 3 == 1 ? 4 : 256;
    Bytes in(n);
    for (auto& b : in) b = (unsigned char)('a' + rng() % alphabet);
    if (round % 10 == 0) {
      // A periodic block: a short pattern repeated.
      unsigned int period = 1 + rng() % 4;
      for (unsigned int i = period; i < n; ++i) in[i] = in[i % period];
    }
    SCOPED_TRACE(std::string(in.begin(), in.end()));
    unsigned int naiveIndex = 0, index = 0;
    Bytes expected = NaiveTransform(in, &naiveIndex);
    Bytes got = Transform(in, &index);
    EXPECT_EQ(expected, got);
    if (n > 1 && !Periodic(in)) {
      EXPECT_EQ(naiveIndex, index);
    }
    EXPECT_EQ(in, Untransform(got, index));
    COsFileImpl::FreeWorkArrays(&m_template, &m_sort);
  }
}

// ---------------------------------------------------------------------------
// Streams

TEST_F(BlockTest, StreamRoundTrips) {
  std::mt19937 rng(7);
  Bytes text;
  for (int line = 0; text.size() < 200000; ++line) {
    std::string s = "2026/12/14 16:41:05.123 os_cosfile.cpp " + std::to_string(line % 97) +
                    " Open failed...<some/file/name" + std::to_string(rng() % 13) + ">\r\n";
    text.insert(text.end(), s.begin(), s.end());
  }
  Bytes random(150000);
  for (auto& b : random) b = (unsigned char)rng();
  Bytes equal(65536 * 2 + 5, 0x41);
  Bytes twoBlocks(65537);
  for (size_t i = 0; i < twoBlocks.size(); ++i) twoBlocks[i] = (unsigned char)(i % 251);
  struct {
    const char* name;
    const Bytes& data;
  } inputs[] = {{"text", text}, {"random", random}, {"equal", equal}, {"65537", twoBlocks}};
  for (auto& input : inputs) {
    for (EOSFILECOMPRESSION method : {OS_FILECOMPRESSION_BWT, OS_FILECOMPRESSION_RLE}) {
      SCOPED_TRACE(std::string(input.name) + " method " + std::to_string(method));
      Bytes stream = Compress(input.data, method);
      ASSERT_GE(stream.size(), 40u);
      EXPECT_EQ(0, memcmp(stream.data(), "VSQCMP01", 8));
      EXPECT_EQ(24u, osfile::GetU32(&stream[8]));
      EXPECT_EQ(16u, osfile::GetU32(&stream[12]));
      EXPECT_EQ(input.data.size(), osfile::GetU64(&stream[16]));
      EXPECT_EQ((unsigned)method, osfile::GetU32(&stream[24]));
      Bytes back;
      ASSERT_EQ(OS_STS_SUCCESS, Decompress(stream, (unsigned)input.data.size(), &back));
      EXPECT_TRUE(back == input.data);
    }
  }
  // Text shrinks a good deal with the transform; the last block of 65,537
  // bytes is one byte, stored with index 1.
  EXPECT_LT(Compress(text, OS_FILECOMPRESSION_BWT).size(), text.size() / 3);
  Bytes stream = Compress(twoBlocks, OS_FILECOMPRESSION_BWT);
  size_t second = 40 + osfile::GetU32(&stream[36]);
  EXPECT_EQ(2u, osfile::GetU32(&stream[second]));
  EXPECT_EQ(1u, osfile::GetU32(&stream[second + 4]));
  EXPECT_EQ(1u, osfile::GetU32(&stream[second + 8]));
  EXPECT_EQ(second + 16 + osfile::GetU32(&stream[second + 12]), stream.size());
}

TEST_F(BlockTest, DamagedStreamsAreRefused) {
  Bytes data = FromText("hello hello hello hello, a stream to damage");
  Bytes stream = Compress(data, OS_FILECOMPRESSION_BWT);
  Bytes out;

  Bytes badTag = stream;
  badTag[3] = 'X';
  EXPECT_EQ(OS_STS_FAIL, Decompress(badTag, 100, &out));
  EXPECT_TRUE(Logged("Not a compression file..."));

  Bytes empty = stream;
  osfile::PutU64(&empty[16], 0);
  EXPECT_EQ(OS_STS_SUCCESS, Decompress(empty, 100, &out));
  EXPECT_TRUE(out.empty());

  // A block that says it holds more than its run-length data gives.
  Bytes longer = stream;
  osfile::PutU32(&longer[32], (unsigned)data.size() + 1);
  EXPECT_EQ(OS_STS_FAIL, Decompress(longer, 100, &out));
  EXPECT_TRUE(Logged("PackBits failed: error unpacking..."));

  // Data cut short, an unknown method, and more output than the caller
  // has room for.
  Bytes cut(stream.begin(), stream.end() - 3);
  EXPECT_EQ(OS_STS_FAIL, Decompress(cut, 100, &out));
  Bytes method = stream;
  osfile::PutU32(&method[24], 7);
  EXPECT_EQ(OS_STS_FAIL, Decompress(method, 100, &out));
  EXPECT_EQ(OS_STS_FAIL, Decompress(stream, (unsigned)data.size() - 1, &out));

  // A stored block is copied as it stands.
  Bytes stored = {'V', 'S', 'Q', 'C', 'M', 'P', '0', '1', 24, 0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,
                  0,   0,   0,   0,   0,   0,   0,   0,   3, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'};
  EXPECT_EQ(OS_STS_SUCCESS, Decompress(stored, 3, &out));
  EXPECT_EQ(FromText("xyz"), out);
  EXPECT_EQ(OS_STS_FAIL, Decompress(stored, 2, &out));
}

namespace {

int g_calls = 0;
EOSSTS CancelAtOnce(OsFilePackageProgress*) {
  ++g_calls;
  return OS_STS_CANCELLED;
}

}  // namespace

TEST_F(BlockTest, ACancelStopsAfterTheFirstBlock) {
  Bytes data(65536 * 3, 'k');
  Bytes out(data.size() + 4096), work(65536);
  unsigned int length = (unsigned)out.size();
  unsigned long toReport = 100000;
  OsFilePackageProgress progress = {};
  g_calls = 0;
  EXPECT_EQ(OS_STS_CANCELLED, COsFileImpl::CompressChunk(out.data(), &length, data.data(), (unsigned)data.size(),
                                                         OS_FILECOMPRESSION_RLE, work.data(), &m_count, &m_template,
                                                         &m_sort, CancelAtOnce, &progress, &toReport));
  EXPECT_EQ(1, g_calls);
  EXPECT_EQ(65536u, progress.u64BytesDone);
  EXPECT_EQ(100000u - 65536u, toReport);
  // The stream header, one block header and the 1,036 bytes of one block.
  EXPECT_EQ(24u + 16u + 1036u, length);
}

// The transform keeps no state outside the caller's arrays and its
// per-thread scratch, so two files may be compressed at the same time.
TEST_F(BlockTest, TransformsOnTwoThreads) {
  auto work = [](unsigned a_seed, bool* a_pblOk) {
    std::mt19937 rng(a_seed);
    Bytes in(3 * 65536 + 100);
    for (auto& b : in) b = (unsigned char)('a' + rng() % 3);
    Bytes out(in.size() + in.size() / 3 + 4096), scratch(65536), back(in.size());
    unsigned int count = 0, *templ = nullptr, *sort = nullptr;
    bool ok = true;
    for (int round = 0; round < 3 && ok; ++round) {
      unsigned int length = (unsigned)out.size(), decoded = (unsigned)back.size();
      ok = COsFileImpl::CompressChunk(out.data(), &length, in.data(), (unsigned)in.size(), OS_FILECOMPRESSION_BWT,
                                      scratch.data(), &count, &templ, &sort, nullptr, nullptr, nullptr) ==
               OS_STS_SUCCESS &&
           COsFileImpl::Decompress(back.data(), &decoded, out.data(), length, scratch.data()) == OS_STS_SUCCESS &&
           back == in;
    }
    COsFileImpl::FreeWorkArrays(&templ, &sort);
    *a_pblOk = ok;
  };
  bool ok1 = false, ok2 = false;
  std::thread first(work, 1u, &ok1), second(work, 2u, &ok2);
  first.join();
  second.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}
