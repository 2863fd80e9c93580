// The SHA-256 digest (FIPS 180-4) as upper-case hexadecimal text.
#include <cstdint>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosstring_table.h"

namespace {

// Computes a SHA-256 digest in one call and writes it as 64 hexadecimal digits. EncryptSHA256
// checks the arguments and formats the result, Sha256 splits the data into 64-byte blocks and adds
// the padding, and CompressBlock mixes each block into the eight state words. The blocks must go
// through in order, because each one starts from the state the last one left. That state lives on
// the caller's stack, so separate calls share nothing but constants.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void CompressBlock(uint32_t a_state[8], const unsigned char* a_block) {
  uint32_t w[64];
  // Words are built big-endian by shifts, so neither the host's byte order nor the alignment of
  // the data matters. The casts keep a high byte from being shifted into a sign bit.
  for (int t = 0; t < 16; ++t)
    w[t] = (uint32_t)a_block[4 * t] << 24 | (uint32_t)a_block[4 * t + 1] << 16 | (uint32_t)a_block[4 * t + 2] << 8 |
           (uint32_t)a_block[4 * t + 3];
  // Stretches the 16 words of the block to 64; the sums are meant to wrap at 32 bits.
  for (int t = 16; t < 64; ++t) {
    uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint32_t a = a_state[0], b = a_state[1], c = a_state[2], d = a_state[3];
  uint32_t e = a_state[4], f = a_state[5], g = a_state[6], h = a_state[7];
  for (int t = 0; t < 64; ++t) {
    // Both sums need the old values, so they come before the shift of the variables. That shift
    // runs from h down to a, so each variable is read before it is overwritten.
    uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
    uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Added to the old state, not stored over it; this links the block to all the blocks before it.
  a_state[0] += a;
  a_state[1] += b;
  a_state[2] += c;
  a_state[3] += d;
  a_state[4] += e;
  a_state[5] += f;
  a_state[6] += g;
  a_state[7] += h;
}

// Whole blocks straight from the data, then the tail with the padding: a 1
// bit, zeros, and the length in bits as a big-endian 64-bit number.
void Sha256(const unsigned char* a_pu8Data, unsigned long a_u32Length, unsigned char a_digest[32]) {
  uint32_t state[8];
  memcpy(state, kInitial, sizeof state);
  unsigned long whole = a_u32Length / 64 * 64;
  for (unsigned long i = 0; i < whole; i += 64) CompressBlock(state, a_pu8Data + i);
  unsigned char tail[128] = {};
  unsigned long rest = a_u32Length - whole;
  // Empty input may come with a null pointer, which must not reach memcpy.
  if (rest) memcpy(tail, a_pu8Data + whole, rest);
  tail[rest] = 0x80;
  // The tail needs the rest, one byte 0x80 and eight length bytes: 55 + 1 + 8 = 64 just fits,
  // while a rest of 56 needs a second block.
  size_t tailSize = rest < 56 ? 64 : 128;
  // Widened before the multiplication, which could otherwise overflow where unsigned long has 32
  // bits.
  uint64_t bits = (uint64_t)a_u32Length * 8;
  // Fills the last eight bytes from the end backwards: 3 bytes of data are 24 bits, so the final
  // byte is 0x18.
  for (int i = 0; i < 8; ++i) tail[tailSize - 1 - i] = (unsigned char)(bits >> (8 * i));
  for (size_t i = 0; i < tailSize; i += 64) CompressBlock(state, tail + i);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) a_digest[4 * i + j] = (unsigned char)(state[i] >> (24 - 8 * j));
}

}  // namespace

EOSSTS COsString::EncryptSHA256(char* a_szOut, unsigned long a_u32Size, const unsigned char* a_pu8Data,
                                unsigned long a_u32Length) {
  // The size must be at least 65, for 64 digits and the terminator. Null data is accepted only
  // with length 0, and every refused argument gives the same buffer status.
  if (!a_szOut || a_u32Size <= 64 || (!a_pu8Data && a_u32Length)) {
    STRLOG(OS_LOG_PROGRAM, "Bad argument...");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  unsigned char digest[32];
  Sha256(a_pu8Data, a_u32Length, digest);
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 32; ++i) {
    // High half first: 0xAB is written as "AB".
    a_szOut[2 * i] = kDigits[digest[i] >> 4];
    a_szOut[2 * i + 1] = kDigits[digest[i] & 0xF];
  }
  a_szOut[64] = 0;
  return OS_STS_SUCCESS;
}
