// Where a random walk's choices come from: a seed (the walks CI runs) or
// the fuzzer's bytes (the same walk as a fuzz target).
#ifndef TESTS_SUPPORT_WALK_CHOOSER_H_
#define TESTS_SUPPORT_WALK_CHOOSER_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

namespace walkchoice {

class Chooser {
 public:
  virtual ~Chooser() {}
  // A number from 0 to a_iCount - 1.
  virtual int Pick(int a_iCount) = 0;
  virtual bool More() const = 0;
};

class SeedChooser : public Chooser {
 public:
  explicit SeedChooser(uint32_t a_uSeed) : m_generator(a_uSeed) {}
  int Pick(int a_iCount) override { return a_iCount <= 1 ? 0 : (int)(m_generator() % (uint32_t)a_iCount); }
  bool More() const override { return true; }

 private:
  std::mt19937 m_generator;
};

class ByteChooser : public Chooser {
 public:
  ByteChooser(const uint8_t* a_pdata, size_t a_size) : m_pdata(a_pdata), m_size(a_size) {}
  int Pick(int a_iCount) override {
    if (a_iCount <= 1) return 0;
    const int byte = m_at < m_size ? m_pdata[m_at] : 0;
    m_at++;
    return byte % a_iCount;
  }
  bool More() const override { return m_at < m_size; }

 private:
  const uint8_t* m_pdata;
  size_t m_size;
  size_t m_at = 0;
};

// The seeds a walk runs: a_kSeeds (CI's), or the range "first-last" (or a
// single seed) that the environment variable a_szVariable names.
template <size_t N>
std::vector<uint32_t> Seeds(const char* a_szVariable, const uint32_t (&a_kSeeds)[N]) {
  const char* range = getenv(a_szVariable);
  if (!range || !*range) return std::vector<uint32_t>(std::begin(a_kSeeds), std::end(a_kSeeds));
  char* end = nullptr;
  const unsigned long first = strtoul(range, &end, 10);
  const unsigned long last = end && *end == '-' ? strtoul(end + 1, nullptr, 10) : first;
  std::vector<uint32_t> seeds;
  for (unsigned long seed = first; seed <= last; seed++) seeds.push_back((uint32_t)seed);
  return seeds;
}

}  // namespace walkchoice

#endif  // TESTS_SUPPORT_WALK_CHOOSER_H_
