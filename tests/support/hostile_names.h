// The names from outside that every road where such a name becomes a folder
// or a file name is driven with: what the path joiner would turn into
// another path than the one it says (a backslash, which it takes for a
// separator; a drive letter, which it drops; both to climb), a name
// beginning with '.', whose folder a listing skips, a name of 255
// characters, markup, a control character and bytes that are no UTF-8.
// Header-only.
#ifndef TEST_SUPPORT_HOSTILE_NAMES_H
#define TEST_SUPPORT_HOSTILE_NAMES_H

#include <string>
#include <vector>

namespace hostilenames {

inline const std::vector<std::string>& Names() {
  static const std::vector<std::string> s_names = {
      "a\\b", "..\\..\\x", "Q:x", "C:", "a\\..\\REAL1", ".hid", std::string(255, 'L'), "m<a>&]]>x", "c\x01x",
      "n\xffn"};
  return s_names;
}

// The name as a log line or a failure message shows it: each byte that is
// not printable ASCII as "\xNN", and a long run of one character counted.
inline std::string Shown(const std::string& a_name) {
  if (a_name.size() > 32 && a_name.find_first_not_of(a_name[0]) == std::string::npos)
    return std::to_string(a_name.size()) + " x " + a_name[0];
  std::string shown;
  for (unsigned char c : a_name) {
    if (c >= 0x20 && c < 0x7f) {
      shown += (char)c;
    } else {
      const char* digits = "0123456789abcdef";
      shown += std::string("\\x") + digits[c >> 4] + digits[c & 15];
    }
  }
  return shown;
}

}  // namespace hostilenames

#endif
