// Text search on raw XML and the task-envelope readers.  Nothing here parses:
// tags are found as plain substrings, so a dispatcher can look at a task
// before (or instead of) loading it as a document.
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

// The C library's search and compare for each character width, so that the
// narrow and the wide GetContent share one body.
inline const char* Find(const char* a_szText, const char* a_szNeedle) { return strstr(a_szText, a_szNeedle); }
inline const wchar_t* Find(const wchar_t* a_szText, const wchar_t* a_szNeedle) {
  return wcsstr(a_szText, a_szNeedle);
}
inline size_t Length(const char* a_sz) { return strlen(a_sz); }
inline size_t Length(const wchar_t* a_sz) { return wcslen(a_sz); }

template <class T>
struct Cdata;
template <>
struct Cdata<char> {
  static constexpr const char* kOpen = "<![CDATA[";
  static constexpr const char* kJoin = "]]><![CDATA[";
};
template <>
struct Cdata<wchar_t> {
  static constexpr const wchar_t* kOpen = L"<![CDATA[";
  static constexpr const wchar_t* kJoin = L"]]><![CDATA[";
};
const size_t kCdataOpenLength = 9;   // "<![CDATA["
const size_t kCdataCloseLength = 3;  // "]]>"
const size_t kCdataJoinLength = 12;  // "]]><![CDATA[": where a writer split a "]]>"

template <class T>
bool StartsWith(const T* a_szBegin, const T* a_szEnd, const T* a_szPrefix, size_t a_length) {
  return (size_t)(a_szEnd - a_szBegin) >= a_length && std::char_traits<T>::compare(a_szBegin, a_szPrefix, a_length) == 0;
}

// Narrows [begin, end) to the inside of a CDATA wrapper when there is one.
template <class T>
void UnwrapCdata(const T*& a_begin, const T*& a_end) {
  if ((size_t)(a_end - a_begin) < kCdataOpenLength + kCdataCloseLength) return;
  if (!StartsWith(a_begin, a_end, Cdata<T>::kOpen, kCdataOpenLength)) return;
  a_begin += kCdataOpenLength;
  a_end -= kCdataCloseLength;
}

// Text that held "]]>" is written as adjacent CDATA sections; inside one
// unwrapped section every "]]><![CDATA[" is such a seam, never data.
template <class T>
size_t JoinedLength(const T* a_begin, const T* a_end) {
  size_t length = (size_t)(a_end - a_begin);
  for (const T* p = a_begin; p < a_end; ++p)
    if (StartsWith(p, a_end, Cdata<T>::kJoin, kCdataJoinLength)) {
      length -= kCdataJoinLength;
      p += kCdataJoinLength - 1;
    }
  return length;
}

// Copies forward and drops the seams, so the destination may lie at or
// before the source (in-place use).
template <class T>
void CopyJoined(T* a_dst, const T* a_begin, const T* a_end, bool a_join) {
  while (a_begin < a_end) {
    if (a_join && StartsWith(a_begin, a_end, Cdata<T>::kJoin, kCdataJoinLength)) {
      a_begin += kCdataJoinLength;
      continue;
    }
    *a_dst++ = *a_begin++;
  }
  *a_dst = 0;
}

void LogOverflow(const char* a_szOpen, const char* a_szSource) {
  if (g_poslog)
    g_poslog->Message(__FILE__, __LINE__, OS_LOG_PROGRAM, "data overflow: %s %s", a_szOpen, a_szSource);
  else
    COsLog::Assert();
}

void LogOverflow(const wchar_t* a_szOpen, const wchar_t* a_szSource) {
  if (g_poslog)
    g_poslog->Message(__FILE__, __LINE__, OS_LOG_PROGRAM, "data overflow: %S %S", a_szOpen, a_szSource);
  else
    COsLog::Assert();
}

// The one body of both GetContent variants.  In place (destination ==
// source) the wrapper always goes and every failure leaves an empty buffer.
template <class T>
bool GetContentT(const T* a_szSource, const T* a_szOpen, const T* a_szClose, T* a_szDst, unsigned long a_u32Size,
                 bool a_blStripCdata, bool a_blEmptyInPlaceIsFound) {
  if (!a_szSource || !a_szOpen || !a_szClose || !a_szDst) return false;
  const bool inPlace = a_szDst == a_szSource;
  if (!inPlace) a_szDst[0] = 0;
  const T* begin = Find(a_szSource, a_szOpen);
  const T* end = begin ? Find(begin + Length(a_szOpen), a_szClose) : nullptr;
  if (!begin || !end) {
    a_szDst[0] = 0;
    return false;
  }
  begin += Length(a_szOpen);
  const bool strip = a_blStripCdata || inPlace;
  const T* unwrappedBegin = begin;
  if (strip) UnwrapCdata(begin, end);
  const bool join = begin != unwrappedBegin;
  const size_t length = join ? JoinedLength(begin, end) : (size_t)(end - begin);
  if (a_u32Size && length >= a_u32Size) {
    LogOverflow(a_szOpen, a_szSource);
    a_szDst[0] = 0;
    return false;
  }
  if (length < 1) {
    a_szDst[0] = 0;
    return !inPlace || a_blEmptyInPlaceIsFound;
  }
  CopyJoined(a_szDst, begin, end, join);
  return true;
}

// Reads the decimal digits at a_szDigits into 64 bits; false when the value
// does not fit (an envelope field holds up to 20 digits, more than 64 bits).
bool ReadDecimal64(const char* a_szDigits, unsigned long* a_pu64Value) {
  unsigned long value = 0;
  for (const char* p = a_szDigits; *p >= '0' && *p <= '9'; ++p) {
    const unsigned digit = (unsigned)(*p - '0');
    if (value > (ULONG_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *a_pu64Value = value;
  return true;
}

const unsigned long kEnvelopeSearchLength = 256;

// The common body of the three envelope readers.
bool GetTaskProperty(const char* a_szXml, unsigned long* a_pu64Value, const char* a_szAttribute,
                     const char* a_szNullMessage, bool a_blNeedsClosingQuote) {
  if (!a_szXml) {
    OSLOG(OS_LOG_PROGRAM, "a_szXml is null");
    return false;
  }
  if (!a_pu64Value) {
    OSLOG(OS_LOG_PROGRAM, "%s", a_szNullMessage);
    return false;
  }
  if (strncmp(a_szXml, "<task ", 6) != 0) {
    OSLOG(OS_LOG_PROGRAM, "not an XML task");
    return false;
  }
  const char* found = COsString::StrNstr(a_szXml, a_szAttribute, kEnvelopeSearchLength);
  if (!found) return false;
  const char* digits = found + strlen(a_szAttribute);
  if (a_blNeedsClosingQuote && !strchr(digits, '\'')) return false;
  if (!ReadDecimal64(digits, a_pu64Value)) {
    OSLOG(OS_LOG_PROGRAM, "task %s value out of range: %.24s", a_szAttribute, digits);
    return false;
  }
  return true;
}

const size_t kTagSize = 64;
const size_t kReplaceBufferSize = 1024;

// Builds "<name>" or "</name>" into a 64-byte buffer; false when it does not fit.
bool MakeTag(char* a_szTag, const char* a_szFormat, const char* a_szName) {
  if (COsString::SStrPrintf(a_szTag, kTagSize, a_szFormat, a_szName) < 0) {
    OSLOG(OS_LOG_PROGRAM, "tag name too long: %s", a_szName);
    return false;
  }
  return true;
}

// One item's tags as FindBlock looks for them.
struct ItemTags {
  char start[kTagSize];
  char end[kTagSize];
};

bool MakeItemTags(ItemTags* a_ptags, const char* a_szName) {
  return MakeTag(a_ptags->start, "<%s>", a_szName) && MakeTag(a_ptags->end, "</%s>", a_szName);
}

// Finds a_szNeedle inside [a_szBegin, a_szEnd): the match must end before a_szEnd.
const char* FindWithin(const char* a_szBegin, const char* a_szEnd, const char* a_szNeedle) {
  if (a_szEnd <= a_szBegin) return nullptr;
  return COsString::StrNstr(a_szBegin, a_szNeedle, (unsigned long)(a_szEnd - a_szBegin));
}

// Whether the item [begin, end) holds the key with exactly that value.
bool ItemHasKey(const char* a_szBegin, const char* a_szEnd, const ItemTags& a_key, const char* a_szValue) {
  const char* keyStart = FindWithin(a_szBegin, a_szEnd, a_key.start);
  if (!keyStart) return false;
  const char* valueBegin = keyStart + strlen(a_key.start);
  const char* valueEnd = FindWithin(valueBegin, a_szEnd, a_key.end);
  if (!valueEnd) return false;
  UnwrapCdata(valueBegin, valueEnd);
  const size_t length = (size_t)(valueEnd - valueBegin);
  return length == strlen(a_szValue) && memcmp(valueBegin, a_szValue, length) == 0;
}

// Whether the item starting at a_szBegin holds the required element.
bool ItemHasRequired(const char* a_szBegin, const char* a_szEnd, const ItemTags& a_required) {
  const char* start = strstr(a_szBegin, a_required.start);
  if (!start || start >= a_szEnd) return false;
  return strstr(start + strlen(a_required.start), a_required.end) != nullptr;
}

bool IsBlank(char a_c) { return a_c == ' ' || a_c == '\t'; }

// Widens a found item over its indentation and its line end, so that cutting
// the span leaves the surrounding lines as they were.
void WidenToLines(const char* a_szText, const char** a_pszStart, const char** a_pszEnd) {
  const char* start = *a_pszStart;
  while (start > a_szText && IsBlank(start[-1])) --start;
  const char* end = *a_pszEnd;
  while (IsBlank(*end)) ++end;
  if (end[0] == '\r' && end[1] == '\n')
    end += 2;
  else if (end[0] == '\r' || end[0] == '\n')
    ++end;
  *a_pszStart = start;
  *a_pszEnd = end;
}

}  // namespace

bool COsXml::GetContent(const char* a_szSource, const char* a_szOpen, const char* a_szClose, char* a_szDst,
                        unsigned long a_u32Size, bool a_blStripCdata) {
  return GetContentT(a_szSource, a_szOpen, a_szClose, a_szDst, a_u32Size, a_blStripCdata, false);
}

bool COsXml::GetContent(const wchar_t* a_szSource, const wchar_t* a_szOpen, const wchar_t* a_szClose,
                        wchar_t* a_szDst, unsigned long a_u32Size, bool a_blStripCdata) {
  return GetContentT(a_szSource, a_szOpen, a_szClose, a_szDst, a_u32Size, a_blStripCdata, true);
}

bool COsXml::ReplaceContent(char* a_szText, unsigned long a_u32Size, const char* a_szOpen, const char* a_szClose,
                            const char* a_szNew) {
  if (!a_szText || !a_szOpen || !a_szClose || !a_szNew) return false;
  char current[kReplaceBufferSize];
  if (!GetContent(a_szText, a_szOpen, a_szClose, current, sizeof current, false)) return false;
  char oldText[kReplaceBufferSize];
  char newText[kReplaceBufferSize];
  if (COsString::SStrPrintf(oldText, sizeof oldText, "%s%s%s", a_szOpen, current, a_szClose) < 0) return false;
  if (COsString::SStrPrintf(newText, sizeof newText, "%s%s%s", a_szOpen, a_szNew, a_szClose) < 0) return false;
  return COsString::SStrReplace(a_szText, a_u32Size, oldText, newText, false) == OS_STS_SUCCESS;
}

EOSSTS COsXml::FindBlock(const char** a_pszStart, unsigned long* a_pu32Length, const char* a_szText,
                         const char* a_szList, const char* a_szItem, const char* a_szKey,
                         const char* a_szKeyValue, const char* a_szRequired) {
  if (!a_pszStart || !a_pu32Length || !a_szText || !a_szList || !a_szItem) return OS_STS_FAIL;
  ItemTags list, item, key, required;
  if (!MakeItemTags(&list, a_szList)) return OS_STS_BUFFER_TOO_SMALL;
  const char* listStart = strstr(a_szText, list.start);
  const char* listEnd = listStart ? strstr(listStart + strlen(list.start), list.end) : nullptr;
  if (!listEnd) {
    OSLOGDBG(OS_LOG_INFO, "List tag not found: %s", a_szList);
    return OS_STS_FAIL;
  }
  const bool withKey = a_szKey != nullptr;
  const bool withRequired = a_szRequired != nullptr;
  if (!MakeItemTags(&item, a_szItem) || (withKey && !MakeItemTags(&key, a_szKey)) ||
      (withRequired && !MakeItemTags(&required, a_szRequired)))
    return OS_STS_BUFFER_TOO_SMALL;
  const char* keyValue = a_szKeyValue ? a_szKeyValue : "";

  for (const char* itemStart = strstr(listStart + strlen(list.start), item.start);
       itemStart && itemStart < listEnd; itemStart = strstr(itemStart + 1, item.start)) {
    const char* itemEnd = strstr(itemStart + strlen(item.start), item.end);
    if (!itemEnd) {
      OSLOGDBG(OS_LOG_INFO, "No matching end tag found: %s", item.end);
      return OS_STS_FAIL;
    }
    itemEnd += strlen(item.end);
    if (withKey && !ItemHasKey(itemStart, itemEnd, key, keyValue)) continue;
    if (withRequired && !ItemHasRequired(itemStart, itemEnd, required)) continue;
    const char* spanStart = itemStart;
    const char* spanEnd = itemEnd;
    WidenToLines(a_szText, &spanStart, &spanEnd);
    *a_pszStart = spanStart;
    *a_pu32Length = (unsigned long)(spanEnd - spanStart);
    OSLOGDBG(OS_LOG_INFO, "Found a match");
    return OS_STS_SUCCESS;
  }
  OSLOGDBG(OS_LOG_INFO, "No match found");
  return OS_STS_NO_SUCH_ITEM;
}

bool COsXml::CheckForCommand(const char* a_szText, const char* a_szCommand, int a_iN) {
  const unsigned long count = a_iN < 0 ? ULONG_MAX : (unsigned long)a_iN;
  return COsString::StrNstr(a_szText, a_szCommand, count) != nullptr;
}

bool COsXml::CheckForCommandAndArgument(const char* a_szText, const char* a_szCommand, const char* a_szArgument,
                                        int a_iN) {
  return CheckForCommand(a_szText, a_szArgument, a_iN) && CheckForCommand(a_szText, a_szCommand, a_iN);
}

bool COsXml::GetTaskPropertyId(const char* a_szXml, unsigned long* a_pu64Id) {
  return GetTaskProperty(a_szXml, a_pu64Id, "id='", "a_pu64Id is null", false);
}

bool COsXml::GetTaskPropertyReply(const char* a_szXml, unsigned long* a_pu64Reply) {
  return GetTaskProperty(a_szXml, a_pu64Reply, "reply='", "a_pu64Reply is null", false);
}

bool COsXml::GetTaskPropertyBytes(const char* a_szXml, unsigned long* a_pu64Bytes) {
  return GetTaskProperty(a_szXml, a_pu64Bytes, "bytes='", "a_pu64Bytes is null", true);
}
