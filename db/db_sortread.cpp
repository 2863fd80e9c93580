/*
 * Finds tags and cuts out element contents without being misled by markup inside CDATA.
 * SortElementContent calls SortFindTag twice, the second time from just behind the opening tag,
 * and writes its result only on success.
 */
#include "db/db_sortread.h"

#include <cstring>

namespace {

const char kCdataOpen[] = "<![CDATA[";
const char kCdataClose[] = "]]>";
const char kCdataSeam[] = "]]><![CDATA[";

}  // namespace

const char* SortFindTag(const char* a_szText, const char* a_szTag) {
  if (!a_szText || !a_szTag || !a_szTag[0]) return nullptr;
  const char* at = a_szText;
  for (;;) {
    const char* tag = strstr(at, a_szTag);
    const char* cdata = strstr(at, kCdataOpen);
    // Searching "<a><![CDATA[<b>]]><b>" for "<b>" hits offset 12 first, behind the section start
    // at 3, so the search resumes at 18 and finds the real tag.
    if (!tag || !cdata || tag < cdata) return tag;
    const char* end = strstr(cdata + sizeof kCdataOpen - 1, kCdataClose);
    if (!end) return nullptr;
    at = end + sizeof kCdataClose - 1;
  }
}

bool SortElementContent(const char* a_szText, const char* a_szOpen, const char* a_szClose, std::string* a_pcontent) {
  const char* begin = SortFindTag(a_szText, a_szOpen);
  if (!begin) return false;
  begin += strlen(a_szOpen);
  const char* end = SortFindTag(begin, a_szClose);
  if (!end) return false;
  std::string content(begin, end);
  const size_t wrapper = sizeof kCdataOpen - 1 + sizeof kCdataClose - 1;
  if (content.size() >= wrapper && content.compare(0, sizeof kCdataOpen - 1, kCdataOpen) == 0 &&
      content.compare(content.size() - (sizeof kCdataClose - 1), std::string::npos, kCdataClose) == 0) {
    content = content.substr(sizeof kCdataOpen - 1, content.size() - wrapper);
    // Joins split sections again: "a]]]]><![CDATA[>b" becomes "a]]>b".
    for (size_t seam = content.find(kCdataSeam); seam != std::string::npos; seam = content.find(kCdataSeam, seam))
      content.erase(seam, sizeof kCdataSeam - 1);
  }
  *a_pcontent = content;
  return true;
}
