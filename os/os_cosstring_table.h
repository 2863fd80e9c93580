// The hexadecimal digit table shared by the number and GUID readers: one
// look-up per character instead of range comparisons.
#ifndef OS_COSSTRING_TABLE_H
#define OS_COSSTRING_TABLE_H

#include <array>

namespace ostring {

constexpr unsigned char kNotHex = 0xFF;

constexpr std::array<unsigned char, 256> MakeHexTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = kNotHex;
  for (int c = '0'; c <= '9'; ++c) table[c] = (unsigned char)(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = (unsigned char)(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = (unsigned char)(c - 'A' + 10);
  return table;
}

inline constexpr std::array<unsigned char, 256> kHexValue = MakeHexTable();

}  // namespace ostring

#endif
