// The JSON document: reading names and values, and path look-ups.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_cosjsonimpl.h"
#include "os/os_coslocale.h"
#include "os/os_coslog.h"

// Turns spans of the wide document text into UTF-8 names and values, and finds nodes by paths such
// as a.b[2].c. Get passes the path to Find, which splits it into parts and walks the node tree
// level by level; ReadValue then copies the value of the node found. FindKey and FindGet build
// indexed paths and run them through Get, so they follow the same matching rules. Names and values
// are kept as offsets, so text and tree must stay in step. Array look-ups share the cursors, which
// even a const look-up changes.
unsigned int COsJsonImpl::SpanUtf8Length(unsigned int a_u32Start, unsigned int a_u32Length) const {
  return a_u32Length ? (unsigned int)COsLocale::GetUtf8LengthFromUnicode(text + a_u32Start, a_u32Length) : 0;
}

bool COsJsonImpl::SpanToUtf8(unsigned int a_u32Start, unsigned int a_u32Length, char* a_szBuffer,
                             unsigned int a_u32Size) const {
  if (!a_u32Length) {
    memset(a_szBuffer, 0, a_u32Size);
    return true;
  }
  // The conversion stops at a character that does not fit: then nothing is kept.
  if (COsLocale::CopyUtf8FromUnicode(a_szBuffer, a_u32Size, text + a_u32Start, a_u32Length) != (int)a_u32Length) {
    memset(a_szBuffer, 0, a_u32Size);
    return false;
  }
  return true;
}

namespace {

// The width of a string's delimiters: two for backslash-quote, else one.
unsigned int DelimiterWidth(const wchar_t* a_szText, unsigned int a_u32Start) {
  return a_szText[a_u32Start] == L'\\' ? 2 : 1;
}

bool IsQuoted(const wchar_t* a_szText, unsigned int a_u32Start, unsigned int a_u32Length) {
  if (a_u32Length < 2) return false;
  wchar_t c = a_szText[a_u32Start];
  return c == L'"' || c == L'\'' || c == L'\\';
}

}  // namespace

bool COsJsonImpl::ReadName(const Property* a_pnode, char* a_szBuffer, unsigned int a_u32Size) const {
  memset(a_szBuffer, 0, a_u32Size);
  unsigned int start = a_pnode->nameStart, length = a_pnode->nameLength;
  if (length == 0) return true;
  if (IsQuoted(text, start, length)) {
    unsigned int d = DelimiterWidth(text, start);
    if (length < 2 * d) return false;
    start += d;
    length -= 2 * d;
  }
  // The limit applies to the raw name with its delimiters: a size of 512 lets 513 characters
  // through, which is 511 between plain quotes and leaves room for the terminator. A name with
  // characters of several bytes can pass here and still fail in SpanToUtf8.
  if (a_u32Size + 1 < a_pnode->nameLength) {
    OSLOG(OS_LOG_ERROR, "json>>> GetProperty: buffer is too small...");
    return false;
  }
  return SpanToUtf8(start, length, a_szBuffer, a_u32Size);
}

// Works in three ways: size 0 only measures, a size without a buffer gives an estimate, and both
// together copy. The type is set before the size checks, so the caller learns it even when the
// value does not fit.
bool COsJsonImpl::ReadValue(const Property* a_pnode, char* a_szBuffer, unsigned int a_u32Size,
                            EPROPERTYTYPE* a_peType, unsigned int* a_pu32Count) const {
  // The buffer ends cleared where no value is copied; the copy clears it
  // itself.
  auto clear = [&] {
    if (a_szBuffer && a_u32Size) memset(a_szBuffer, 0, a_u32Size);
  };
  if (a_peType) *a_peType = a_pnode->type;
  unsigned int start = a_pnode->valueStart, length = a_pnode->valueLength;
  const bool isString = a_pnode->type == PROPERTY_TYPE_STRING;
  unsigned int d = isString ? DelimiterWidth(text, start) : 0;
  unsigned int inner = length - 2 * d;
  unsigned int count = 3 * inner;
  if (isString && length == 2 && d == 1) {
    clear();
    if (a_pu32Count) *a_pu32Count = 0;
    return true;
  }
  if (a_u32Size != 0) {
    // A string loses two quotes and gains a terminator, so "abc", 5 characters with its quotes,
    // needs a size of 4. Other values are copied whole, so 123 needs its length plus one, also 4.
    // The test counts characters; text that grows in UTF-8 is caught by the copy below.
    bool tooSmall = isString ? a_u32Size < length - 1 : a_u32Size < length + 1;
    if (tooSmall) {
      clear();
      if (isString) OSLOG(OS_LOG_ERROR, "json>>> GetValue: buffer is too small...");
      unsigned int need = SpanUtf8Length(start, length);
      if (isString && d == 1 && need > 2) need -= 2;
      if (a_pu32Count) *a_pu32Count = need;
      return false;
    }
  }
  if (a_u32Size == 0) {
    if (a_pu32Count) *a_pu32Count = SpanUtf8Length(start + d, inner);
    return true;
  }
  if (!a_szBuffer) {
    // Nothing is converted here: the count is three bytes for each character, so 5 characters
    // report 15. Size 0 gives a measured length instead.
    if (a_pu32Count) *a_pu32Count = count;
    return true;
  }
  if (!SpanToUtf8(start + d, inner, a_szBuffer, a_u32Size)) return false;
  if (a_pu32Count) *a_pu32Count = (unsigned int)strlen(a_szBuffer);
  return true;
}

namespace {

const unsigned int kMaxParts = 31;

// A part of a path: its name, a span of the path, and its index.
struct PathPart {
  const char* name;
  unsigned int length;
  bool ascii;  // the name is plain ASCII
  long index;  // -1 without brackets, -2 for a malformed index
};

// Splits a path at '.' into non-empty parts; 0 parts on failure.
int SplitPath(const char* a_szPath, PathPart* a_pparts, bool* a_pblTooDeep) {
  *a_pblTooDeep = false;
  const size_t pathLength = strlen(a_szPath);
  if (pathLength >= 256) return 0;
  // Paths are plain ASCII as a rule: then every name is.
  unsigned char bits = 0;
  for (size_t i = 0; i < pathLength; ++i) bits |= (unsigned char)a_szPath[i];
  const bool pathAscii = !(bits & 0x80);
  int count = 0;
  for (const char* p = a_szPath; *p;) {
    if (*p == '.') {
      ++p;
      continue;
    }
    const char* end = p + strcspn(p, ".[");
    const char* bracket = *end == '[' ? end : nullptr;
    bool ascii = true;
    for (const char* c = p; !pathAscii && ascii && c < end; ++c) ascii = !(*c & 0x80);
    // The part runs on to the next dot, so text behind the closing bracket, as in a[1]x, makes the
    // index malformed instead of starting another part.
    if (bracket) end += strcspn(end, ".");
    size_t length = (size_t)(end - p);
    if (count == (int)kMaxParts) {
      *a_pblTooDeep = true;
      return 0;
    }
    if (length >= 245) return 0;
    PathPart& pp = a_pparts[count++];
    pp.ascii = ascii;
    pp.name = p;
    pp.length = (unsigned int)(bracket ? (size_t)(bracket - p) : length);
    pp.index = -1;
    if (bracket) {
      // "[n]" exactly: digits only, closed at the part's end.
      const char* q = bracket + 1;
      long value = 0;
      bool digits = q < end - 1;
      for (; q < end - 1 && digits; ++q) {
        // The limit is tested before multiplying, so the value cannot pass 1000000009 and fits a
        // 32-bit long. For [12] it goes 0, 1, 12.
        if (*q < '0' || *q > '9' || value > 100000000L) digits = false;
        else value = value * 10 + (*q - '0');
      }
      pp.index = (digits && end - bracket >= 3 && end[-1] == ']') ? value : -2;
    }
    p = end;
  }
  return count;
}

}  // namespace

// The span of a node's name without its delimiters; false when the name is
// too short to hold them.
bool COsJsonImpl::NameSpan(const Property* a_pnode, unsigned int* a_pu32Start, unsigned int* a_pu32Length) const {
  unsigned int start = a_pnode->nameStart, length = a_pnode->nameLength;
  if (IsQuoted(text, start, length)) {
    unsigned int d = DelimiterWidth(text, start);
    if (length < 2 * d) return false;
    start += d;
    length -= 2 * d;
  }
  *a_pu32Start = start;
  *a_pu32Length = length;
  return true;
}

// Compares a node's name, without its delimiters, with a wide text.
bool COsJsonImpl::NameEquals(const Property* a_pnode, const wchar_t* a_szName, unsigned int a_u32Length) const {
  unsigned int start, length;
  return NameSpan(a_pnode, &start, &length) && length == a_u32Length && wmemcmp(text + start, a_szName, length) == 0;
}

namespace {

// A part's name as the text holds names: a plain ASCII name is compared
// byte for character; any other is converted once, as the text was.
class PartName {
 public:
  // SplitPath keeps parts under 245 bytes, so the copy and its terminator fit. Only a reference to
  // the part is stored, so the part must outlive this object.
  explicit PartName(const PathPart& a_part) : m_part(a_part) {
    if (a_part.ascii) return;
    char copy[256];
    memcpy(copy, a_part.name, a_part.length);
    copy[a_part.length] = 0;
    COsLocale::CopyUnicodeFromUtf8(m_szWide, a_part.length + 1, copy);
    m_u32WideLength = (unsigned int)wcslen(m_szWide);
  }
  bool Names(const COsJsonImpl& a_json, const Property* a_pnode) const {
    if (!m_part.ascii) return a_json.NameEquals(a_pnode, m_szWide, m_u32WideLength);
    unsigned int start, length;
    if (!a_json.NameSpan(a_pnode, &start, &length) || length != m_part.length) return false;
    // Names are short: every character is compared, without a branch each.
    unsigned int differ = 0;
    for (unsigned int i = 0; i < length; ++i)
      differ |= (unsigned int)a_json.text[start + i] ^ (unsigned int)(unsigned char)m_part.name[i];
    return differ == 0;
  }

 private:
  const PathPart& m_part;
  wchar_t m_szWide[256];
  unsigned int m_u32WideLength = 0;
};

}  // namespace

// Siblings are a linked list, so index n costs n steps from the first child. A cursor remembers
// the last element found in an array: after index 100, asking for 101 takes one step, while asking
// for 50 starts again at the first child. An index past the end returns null and leaves the
// cursors unchanged. They hold plain node pointers, so they must not outlive the tree.
const Property* COsJsonImpl::ArrayElement(const Property* a_parray, long a_lIndex) const {
  const Property* element = a_parray->child;
  long at = 0;
  ArrayCursor* cursor = nullptr;
  for (ArrayCursor& c : cursors) {
    if (c.array != a_parray) continue;
    cursor = &c;
    if (c.index <= a_lIndex) {
      element = c.element;
      at = c.index;
    }
    break;
  }
  for (; element && at < a_lIndex; ++at) element = element->next;
  if (!element) return nullptr;
  if (!cursor) {
    cursor = &cursors[nextCursor];
    nextCursor = (nextCursor + 1) % kArrayCursors;
  }
  *cursor = {a_parray, a_lIndex, element};
  return element;
}

const Property* COsJsonImpl::Find(const char* a_szPath, bool a_blLog, bool* a_pblFailed) const {
  *a_pblFailed = true;
  PathPart parts[kMaxParts];
  bool tooDeep;
  int count = SplitPath(a_szPath, parts, &tooDeep);
  if (tooDeep) {
    OSLOG(OS_LOG_ERROR, "json>>> Get: key goes too deep...");
    return nullptr;
  }
  // An object root is entered at once, so a path starts with the name of a member. Any other root
  // is itself the first candidate: the path [0] has an empty name, which matches a root array
  // whose own name is empty.
  const Property* current = root->type == PROPERTY_TYPE_OBJECT ? root->child : root;
  for (int k = 0; k < count && current; ++k) {
    const bool last = k == count - 1;
    const Property* match = nullptr;
    const PartName name(parts[k]);
    // Siblings are tried in order, so the first of several equal names wins.
    for (const Property* c = current; c && !match; c = c->next)
      if (name.Names(*this, c)) match = c;
    if (!match) break;
    if (match->type == PROPERTY_TYPE_UNDEFINED) {
      if (a_blLog) OSLOG(OS_LOG_ERROR, "json>>> Get: unexpected error...%s", a_szPath);
      return nullptr;
    }
    if (match->type == PROPERTY_TYPE_ARRAY && parts[k].index != -1) {
      if (parts[k].index < 0) break;
      const Property* element = ArrayElement(match, parts[k].index);
      if (!element) break;
      if (last) {
        *a_pblFailed = false;
        return element;
      }
      // An object element is entered, so the next part names a member. Any other element stays the
      // candidate itself: a nameless inner array is reached with a[0].[1], while a[0][1] counts as
      // malformed.
      current = element->type == PROPERTY_TYPE_OBJECT ? element->child : element;
      continue;
    }
    if (parts[k].index != -1) break;
    if (last) {
      *a_pblFailed = false;
      return match;
    }
    if (match->type != PROPERTY_TYPE_OBJECT) break;
    current = match->child;
  }
  if (a_blLog) OSLOG(OS_LOG_ERROR, "json>>> Get: key not found...%s", a_szPath);
  return nullptr;
}

bool COsJson::Get(const char* a_szPath, char* a_szBuffer, unsigned int a_u32Size, EPROPERTYTYPE* a_peType,
                  bool a_blLogNotFound, unsigned int* a_pu32Count) {
  if (!m_posjsonimpl) {
    OSLOG(OS_LOG_PROGRAM, "null impl...");
    return false;
  }
  COsJsonImpl* m = m_posjsonimpl;
  if (a_szBuffer && a_u32Size) memset(a_szBuffer, 0, a_u32Size);
  if (a_peType) *a_peType = PROPERTY_TYPE_UNDEFINED;
  if (a_pu32Count) *a_pu32Count = 0;
  if (!a_szPath) {
    OSLOG(OS_LOG_ERROR, "json>>> Get: null argument...");
    return false;
  }
  if (!m->root || m->length == 0) {
    OSLOG(OS_LOG_ERROR, "json>>> Get: empty JSON string...");
    return false;
  }
  // The empty path stands for the whole document text. If that does not fit, the measured length
  // is reported but the type stays undefined.
  if (!a_szPath[0]) {
    if (!a_szBuffer) {
      if (a_pu32Count) *a_pu32Count = m->SpanUtf8Length(0, m->length);
      if (a_peType) *a_peType = m->root->type;
      return true;
    }
    if (m->SpanToUtf8(0, m->length, a_szBuffer, a_u32Size)) {
      if (a_pu32Count) *a_pu32Count = (unsigned int)strlen(a_szBuffer);
      if (a_peType) *a_peType = m->root->type;
      return true;
    }
    if (a_pu32Count) *a_pu32Count = m->SpanUtf8Length(0, m->length);
    return false;
  }
  bool failed;
  const Property* node = m->Find(a_szPath, a_blLogNotFound, &failed);
  if (!node) return false;
  return m->ReadValue(node, a_szBuffer, a_u32Size, a_peType, a_pu32Count);
}

// Fills the empty brackets of a path such as items[].id with one index after another and returns
// the first whose element has the key, or ~0u. The search ends at the first element that is
// missing or not an object, so later objects in a mixed array are not reached.
unsigned int COsJson::FindKey(const char* a_szPath, unsigned int a_u32First, unsigned int a_u32Count) {
  if (!m_posjsonimpl) {
    OSLOG(OS_LOG_PROGRAM, "null impl...");
    return ~0u;
  }
  if (!m_posjsonimpl->root) {
    OSLOG(OS_LOG_ERROR, "json>>> FindKey: empty JSON string...");
    return ~0u;
  }
  const char* split = a_szPath ? strstr(a_szPath, "[].") : nullptr;
  // Fewer than 200 characters before the brackets keep arrayPath within its 256 bytes. There may
  // be none at all: Get then reports the type of the root, so a root array can be searched too.
  if (!split || !split[3] || split - a_szPath >= 200) return ~0u;
  char arrayPath[256], probe[512];
  snprintf(arrayPath, sizeof arrayPath, "%.*s", (int)(split - a_szPath), a_szPath);
  const char* rest = split + 3;
  EPROPERTYTYPE type;
  if (!Get(arrayPath, nullptr, 0, &type, false, nullptr) || type != PROPERTY_TYPE_ARRAY) return ~0u;
  const bool bounded = a_u32Count != 0;
  const unsigned long end = (unsigned long)a_u32First + a_u32Count;
  // Where unsigned long has 32 bits the sum can wrap, as 0xFFFFFFFF plus 1 gives 0, and such a
  // range is refused. A count of 0 sets no upper bound; the loop then ends with the array.
  if (bounded && end <= a_u32First) return ~0u;
  for (unsigned long i = a_u32First; !bounded || i < end; ++i) {
    snprintf(probe, sizeof probe, "%s[%lu]", arrayPath, i);
    if (!Get(probe, nullptr, 0, &type, false, nullptr) || type != PROPERTY_TYPE_OBJECT) return ~0u;
    snprintf(probe, sizeof probe, "%s[%lu].%s", arrayPath, i, rest);
    if (Get(probe, nullptr, 0, nullptr, false, nullptr)) return (unsigned int)i;
  }
  return ~0u;
}

// Returns ~0u also when the key exists but its value does not fit the buffer. When FindKey finds
// nothing, the caller's buffer, type and count are left untouched.
unsigned int COsJson::FindGet(const char* a_szPath, unsigned int a_u32First, unsigned int a_u32Count,
                              char* a_szBuffer, unsigned int a_u32Size, EPROPERTYTYPE* a_peType, bool a_blLogNotFound,
                              unsigned int* a_pu32Count) {
  unsigned int index = FindKey(a_szPath, a_u32First, a_u32Count);
  if (index == ~0u) return ~0u;
  const char* split = strstr(a_szPath, "[].");
  char path[512];
  snprintf(path, sizeof path, "%.*s[%d].%s", (int)(split - a_szPath), a_szPath, (int)index, split + 3);
  return Get(path, a_szBuffer, a_u32Size, a_peType, a_blLogNotFound, a_pu32Count) ? index : ~0u;
}
