// The sort manager's replies as the host tests compare them: the report of
// a reply with the selected-item marks taken out (an edit kept, refused or
// undone may leave another item selected), and where two reports part.
#ifndef TEST_SORTREPORTS_H
#define TEST_SORTREPORTS_H

#include <string>

#include "tests/support/support.h"

namespace sortreports {

// The report of a reply, the selected-item marks aside.
inline std::string Report(const std::string& a_reply) {
  return testsupport::Without(testsupport::Element(a_reply, "sortmgrreport"), "sortmgridselected");
}

// Where two reports part, with a little of each from there; "" when they
// are the same.
inline std::string Difference(const std::string& a_before, const std::string& a_after) {
  if (a_before == a_after) return "";
  size_t at = 0;
  while (at < a_before.size() && at < a_after.size() && a_before[at] == a_after[at]) at++;
  const size_t from = at > 200 ? at - 200 : 0;
  return "at byte " + std::to_string(at) + " of " + std::to_string(a_before.size()) + " and " +
         std::to_string(a_after.size()) + ", before: " + a_before.substr(from, 300) + "\nafter: " +
         a_after.substr(from, 300);
}

}  // namespace sortreports

#endif
