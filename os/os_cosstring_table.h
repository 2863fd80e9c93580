// Shared by the string sources: their log lines, which all carry the one
// source name of the string class, and the hexadecimal digit table of the
// number and GUID readers (one look-up per character instead of range
// comparisons).
#ifndef OS_COSSTRING_TABLE_H
#define OS_COSSTRING_TABLE_H

#include <array>

#include "os/os_coslog.h"

#define STRLOG(flag, ...) OSLOG_AS("os_cosstring.cpp", flag, __VA_ARGS__)
#define STRLOGDBG(flag, ...) OSLOGDBG_AS("os_cosstring.cpp", flag, __VA_ARGS__)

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
