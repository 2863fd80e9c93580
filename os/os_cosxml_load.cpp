// Loading a text of the system's XML dialect into the flat atom array.  One
// pass, no allocation per element: names and contents are offsets into one
// private copy of the text.  Whatever lies outside the dialect is refused
// whole, so a caller never sees half a document.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml_impl.h"

namespace {

// Character classes of the name scanners: part of a name, the character that
// ends it, or one that has no place there (it would swallow markup).
enum : unsigned char { XML_CH_NAME = 0, XML_CH_END = 1, XML_CH_BAD = 2 };

struct XmlCharTables {
  unsigned char tag[256];        // element names end at '>', '/' or a space
  unsigned char property[256];   // attribute names end at '='
  unsigned char instruction[256];  // processing-instruction names end at '=' (the target's space is kept)

  XmlCharTables() {
    memset(tag, XML_CH_NAME, sizeof tag);
    memset(property, XML_CH_NAME, sizeof property);
    memset(instruction, XML_CH_NAME, sizeof instruction);
    for (unsigned char c : {'\0', '<', '\t', '\r', '\n', '\'', '"', '=', '&'}) tag[c] = XML_CH_BAD;
    for (unsigned char c : {'>', '/', ' '}) tag[c] = XML_CH_END;
    for (unsigned char c : {'\0', '<', '>', '/', '?', ' ', '\t', '\r', '\n', '\'', '"', '&'}) property[c] = XML_CH_BAD;
    property[(unsigned char)'='] = XML_CH_END;
    for (unsigned char c : {'\0', '<', '>', '?', '\t', '\r', '\n', '\'', '"', '&'}) instruction[c] = XML_CH_BAD;
    instruction[(unsigned char)'='] = XML_CH_END;
  }
};

const XmlCharTables s_xmlchars;

inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The scanners below read whole 16-byte blocks: the text copy keeps
// OS_XML_TEXT_SLACK zero bytes after its terminator, so a block read at any
// position up to the terminator stays inside the copy and finds nothing
// there.  Most runs between markup are short, so they stay inline rather than
// calling memchr twice per run.

// The first position in [from, end) holding either character, or end.
inline int FindEither(const char* a_sz, int a_lFrom, int a_lEnd, char a_c1, char a_c2) {
  int i = a_lFrom;
#if defined(__SSE2__)
  const __m128i v1 = _mm_set1_epi8(a_c1);
  const __m128i v2 = _mm_set1_epi8(a_c2);
  for (; i < a_lEnd; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_sz + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, v1), _mm_cmpeq_epi8(chunk, v2)));
    if (mask) {
      i += __builtin_ctz((unsigned)mask);
      return i < a_lEnd ? i : a_lEnd;
    }
  }
  return a_lEnd;
#else
  for (; i < a_lEnd; ++i)
    if (a_sz[i] == a_c1 || a_sz[i] == a_c2) return i;
  return a_lEnd;
#endif
}

// The '<' characters of the text in order, found 64 at a time.  Taking the
// next one costs a few bit operations that do not wait for the parse of the
// previous tag, so the processor can work ahead; a search from each tag's end
// would chain every tag to the one before it.
class CMarkupCursor {
 public:
  CMarkupCursor(const char* a_sz, int a_lLength) : m_sz(a_sz), m_lLength(a_lLength), m_lBase(0) {
    m_u64Mask = Block(0);
  }

  // The first '<' at or after the position, or the length.  Positions are
  // asked in increasing order; '<'s skipped over (inside values and CDATA
  // sections) are dropped.
  int Next(int a_lFrom) {
    for (;;) {
      while (!m_u64Mask) {
        m_lBase += 64;
        if (m_lBase >= m_lLength) return m_lLength;
        m_u64Mask = Block(m_lBase);
      }
      const int position = m_lBase + __builtin_ctzll(m_u64Mask);
      m_u64Mask &= m_u64Mask - 1;
      if (position >= a_lFrom) return position < m_lLength ? position : m_lLength;
    }
  }

 private:
  uint64_t Block(int a_lBase) const {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_sz + a_lBase + 16 * k));
      mask |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lt)) << (16 * k);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int k = 0; k < 64; ++k)
      if (m_sz[a_lBase + k] == '<') mask |= 1ull << k;
    return mask;
#endif
  }

  const char* m_sz;
  int m_lLength;
  int m_lBase;
  uint64_t m_u64Mask;
};

// The "]]>" that ends a CDATA section starting at the position, or -1.
inline int FindCdataEnd(const char* a_sz, int a_lFrom, int a_lEnd) {
  for (int i = a_lFrom;; ++i) {
    i = FindEither(a_sz, i, a_lEnd, ']', ']');
    if (i + 2 >= a_lEnd) return -1;
    if (a_sz[i + 1] == ']' && a_sz[i + 2] == '>') return i;
  }
}

// Every character that ends a name or has no place in one is below 0x41,
// so whole blocks above it are skipped sixteen at a time.  The usual ends
// (given as up to three characters) are told from the same block; any other
// character below 0x41 goes to the table.  The terminator always stops it.
inline int ScanName(const unsigned char* a_table, const char* a_sz, int a_lPos, char a_c1, char a_c2, char a_c3) {
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(0x40);
  const __m128i e1 = _mm_set1_epi8(a_c1);
  const __m128i e2 = _mm_set1_epi8(a_c2);
  const __m128i e3 = _mm_set1_epi8(a_c3);
  for (;;) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_sz + a_lPos));
    const unsigned low = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, limit), chunk));
    if (!low) {
      a_lPos += 16;
      continue;
    }
    const unsigned ends = (unsigned)_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, e1), _mm_cmpeq_epi8(chunk, e2)), _mm_cmpeq_epi8(chunk, e3)));
    const int bit = __builtin_ctz(low);
    a_lPos += bit;
    if ((ends >> bit) & 1) return a_lPos;
    if (a_table[(unsigned char)a_sz[a_lPos]] != XML_CH_NAME) return a_lPos;
    ++a_lPos;
  }
#else
  while (a_table[(unsigned char)a_sz[a_lPos]] == XML_CH_NAME) ++a_lPos;
  return a_lPos;
#endif
}

// A CDATA section: where "<![CDATA[" begins, where its text begins, and
// where the "]]>" that ends it begins.
struct XmlCdataSpan {
  int open;
  int data;
  int end;
};

inline bool AllXmlSpace(const char* a_sz, int a_lFrom, int a_lEnd) {
  for (int i = a_lFrom; i < a_lEnd; ++i)
    if (!IsXmlSpace(a_sz[i])) return false;
  return true;
}

// The contents of leaf elements made of more than one piece (a value whose
// "]]>" a writer split across two sections, or text beside a section): the
// pieces joined, in order, kept apart from the text copy until the load
// ends, with a zero byte after each for the terminator a pointer read writes.
class XmlJoinedContents {
 public:
  bool Empty() const { return m_placed.empty(); }

  // Joins the content of the element between the positions from its CDATA
  // sections and the text around them.  White space around the sections is
  // layout and stays out; other text stays in.  False when the content is
  // one section alone, which the text copy holds as it is.
  bool Join(int a_lAtom, const char* a_sz, int a_lStart, int a_lEnd, const std::vector<XmlCdataSpan>& a_sections,
            OsXmlAtom* a_patom) {
    bool text = false;
    int from = a_lStart;
    for (const XmlCdataSpan& section : a_sections) {
      text = text || !AllXmlSpace(a_sz, from, section.open);
      from = section.end + 3;
    }
    text = text || !AllXmlSpace(a_sz, from, a_lEnd);
    if (a_sections.size() == 1 && !text) return false;
    const size_t offset = m_arena.size();
    from = a_lStart;
    for (const XmlCdataSpan& section : a_sections) {
      if (text) m_arena.append(a_sz + from, (size_t)(section.open - from));
      m_arena.append(a_sz + section.data, (size_t)(section.end - section.data));
      from = section.end + 3;
    }
    if (text) m_arena.append(a_sz + from, (size_t)(a_lEnd - from));
    a_patom->lData = (int)(m_arena.size() - offset);
    m_arena.push_back('\0');
    m_placed.push_back({a_lAtom, (int)offset});
    return true;
  }

  // Puts the joined contents after the copy's slack and points their
  // elements at them; false when there is no memory for them.
  bool Place(COsXmlImpl* a_pimpl, int a_lLength) const {
    const long base = (long)a_lLength + 1 + OS_XML_TEXT_SLACK;
    const long needed = base + (long)m_arena.size();
    if (needed >= INT_MAX) return false;
    if (a_pimpl->m_lTextCapacity < needed) {
      char* text = static_cast<char*>(OsMemAlloc(needed + 1));
      if (!text) return false;
      memcpy(text, a_pimpl->m_szText, (size_t)base);
      OsMemFree(a_pimpl->m_szText);
      a_pimpl->m_szText = text;
      a_pimpl->m_lTextCapacity = (int)needed;
    }
    memcpy(a_pimpl->m_szText + base, m_arena.data(), m_arena.size());
    a_pimpl->m_szText[needed] = 0;
    for (const auto& placed : m_placed) a_pimpl->m_aAtoms[placed.first].szData = (int)(base + placed.second);
    return true;
  }

 private:
  std::string m_arena;
  std::vector<std::pair<int, int>> m_placed;  // element atom, offset in the arena
};

}  // namespace

#define XML_ABORT(...)                  \
  do {                                  \
    OSLOG(OS_LOG_PROGRAM, __VA_ARGS__); \
    return Abort(previousInUse);        \
  } while (0)
// Inside the parse loop the count of atoms is the local inUse.
#define XML_PARSE_ABORT(...)            \
  do {                                  \
    m_lAtomsInUse = inUse;              \
    XML_ABORT(__VA_ARGS__);             \
  } while (0)

void COsXmlImpl::ClearCursor() {
  m_lCurrentNode = 0;
  memset(m_apNodeStack, 0, sizeof m_apNodeStack);
}

// Every abort leaves nothing of the document behind; the state stays as it
// was, but without a cursor the document reads as not loaded.
EOSSTS COsXmlImpl::Abort(int a_lPreviousInUse) {
  OsMemFree(m_szText);
  m_szText = nullptr;
  m_lTextCapacity = 0;
  int used = a_lPreviousInUse > m_lAtomsInUse ? a_lPreviousInUse : m_lAtomsInUse;
  if (m_aAtoms && used > 0) memset(m_aAtoms, 0, sizeof(OsXmlAtom) * used);
  m_lAtomsInUse = 0;
  if (m_aProperties && m_lPropertiesInUse > 0) memset(m_aProperties, 0, sizeof(OsXmlAtom) * m_lPropertiesInUse);
  m_lPropertiesInUse = 0;
  ClearCursor();
  m_blLoaded = false;
  return OS_STS_FAIL;
}

// The atom and property arrays double when full (starting from the first
// block given), so that the copies of a load add up to less than the atoms
// it makes and its time stays linear in its size however many elements or
// properties a text holds.  An array always keeps one zeroed slot beyond its
// capacity, so looking at the atom after the last one is safe; the
// allocator hands out zeroed blocks, so only the atoms in use are copied.
bool COsXmlImpl::GrowArray(OsXmlAtom** a_paArray, int* a_plAllocated, int a_lInUse, int a_lFirstBlock) {
  long capacity = 2L * *a_plAllocated;
  if (capacity < a_lFirstBlock) capacity = a_lFirstBlock;
  if (capacity >= INT_MAX) capacity = INT_MAX - 1;
  if (capacity <= *a_plAllocated) return false;
  OsXmlAtom* array = static_cast<OsXmlAtom*>(OsMemAlloc(sizeof(OsXmlAtom) * (capacity + 1)));
  if (!array) return false;
  if (a_lInUse > 0) memcpy(array, *a_paArray, sizeof(OsXmlAtom) * a_lInUse);
  OsMemFree(*a_paArray);
  *a_paArray = array;
  *a_plAllocated = (int)capacity;
  return true;
}

EOSSTS COsXmlImpl::Load(const char* a_szDocument, int a_lDocumentLength) {
  if (!a_szDocument) {
    OSLOG(OS_LOG_PROGRAM, "a_szDocument is null...");
    return OS_STS_FAIL;
  }
  if (a_lDocumentLength < 7) {
    OSLOG(OS_LOG_PROGRAM, "a_lDocumentLength is too small...");
    return OS_STS_FAIL;
  }

  // Atoms beyond the ones in use are always zero, so only the ones the last
  // document used need clearing, and only those this one does not reuse.
  const int previousInUse = m_lAtomsInUse;
  m_lAtomsInUse = 0;
  if (m_aProperties && m_lPropertiesInUse > 0) memset(m_aProperties, 0, sizeof(OsXmlAtom) * m_lPropertiesInUse);
  m_lPropertiesInUse = 0;

  int n = (int)strnlen(a_szDocument, (size_t)a_lDocumentLength);
  while (n > 0 && IsXmlSpace(*a_szDocument)) {
    ++a_szDocument;
    --n;
  }

  if (!m_szText || m_lTextCapacity < (long)n + OS_XML_TEXT_SLACK) {
    OsMemFree(m_szText);
    m_szText = nullptr;
    m_lTextCapacity = 0;
    long capacity = (long)n + m_lAtomIncrement;
    if (capacity < INT_MAX) m_szText = static_cast<char*>(OsMemAlloc(capacity + 1));
    if (!m_szText) {
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      if (m_aAtoms && previousInUse > 0) memset(m_aAtoms, 0, sizeof(OsXmlAtom) * previousInUse);
      ClearCursor();
      m_blLoaded = false;
      return OS_STS_BUFFER_TOO_SMALL;
    }
    m_lTextCapacity = (int)capacity;
  }
  char* const s = m_szText;
  memcpy(s, a_szDocument, n);
  memset(s + n, 0, OS_XML_TEXT_SLACK + 1);
  if (s[0] != '<') XML_ABORT("XML abort...first char not <");

  // The atom array and its count live in locals while parsing: stores into
  // atoms could otherwise alias the members and force reloads.
  OsXmlAtom* atoms = m_aAtoms;
  int inUse = 0;
  int allocated = m_lAllocatedAtoms;
  auto grow = [&]() {
    m_lAtomsInUse = inUse;
    if (!GrowArray(&m_aAtoms, &m_lAllocatedAtoms, inUse, m_lAtomIncrement)) return false;
    atoms = m_aAtoms;
    allocated = m_lAllocatedAtoms;
    return true;
  };

  CMarkupCursor markup(s, n);

  // Per open level: its element atom, the length of the CDATA section that
  // gave it its content (-1 for none), where its content begins and whether
  // it holds no element.  The CDATA sections of the innermost open element
  // while it has no child: a leaf's content is its pieces joined.
  int openAtom[OS_XML_MAX_DEPTH];
  int cdataLength[OS_XML_MAX_DEPTH];
  int contentStart[OS_XML_MAX_DEPTH];
  bool leaf[OS_XML_MAX_DEPTH];
  std::vector<XmlCdataSpan> sections;
  XmlJoinedContents joined;
  int depth = -1;
  int scan = 0;

  for (;;) {
    const int p = markup.Next(scan);
    if (p >= n) break;
    const char c = s[p + 1];

    if (c == '/') {
      if (depth < 0) XML_PARSE_ABORT("XML abort...more closing tags than opens. pos=<%d>", p);
      const int q = p + 2;
      OsXmlAtom* open = &atoms[openAtom[depth]];
      // The usual case first; the checks of a faulty end tag keep their order.
      if (!(q + open->lName < n && s[q + open->lName] == '>' &&
            OsXmlSameText(s + open->szName, s + q, open->lName))) {
        if (q >= n || s[q] == '>' || !memchr(s + q, '>', n - q))
          XML_PARSE_ABORT("XML abort...didn't find '>' in closing tag.  pos=<%d>", p);
        if (q + open->lName > n) XML_PARSE_ABORT("XML abort...ran out of buffer.  pos=<%d>", p);
        XML_PARSE_ABORT("XML abort...tags out of synch (closing doesn't match opening) %d %d %d %.64s",
                        open->szName, q, n, s);
      }
      const bool joinedContent =
          leaf[depth] && !sections.empty() && joined.Join(openAtom[depth], s, contentStart[depth], p, sections, open);
      if (joinedContent) {
        // The content lies with the other joined ones.
      } else if (cdataLength[depth] >= 0) {
        open->lData = cdataLength[depth];
      } else {
        open->lData = p - open->szData > 0 ? p - open->szData : 0;
      }
      sections.clear();
      --depth;
      scan = q + open->lName + 1;
      continue;
    }

    if (c == '?') {
      // Every property becomes an atom of the document-property list; the
      // first name holds the target too ("xml version").
      int i = p + 2;
      for (;;) {
        const int eq = ScanName(s_xmlchars.instruction, s, i, '=', '=', '=');
        if (eq == i || s[eq] != '=') XML_PARSE_ABORT("XML abort...didn't find '=' in property name. pos=<%d>", i);
        if (s[eq + 1] != '\'') XML_PARSE_ABORT("XML abort...expected single quote. pos=<%d>", eq + 1);
        const int v = eq + 2;
        const int ve = FindEither(s, v, n, '\'', '\'');
        if (ve >= n || ve == v)
          XML_PARSE_ABORT("XML abort...didn't find ending single quote in property. pos=<%d>", v);
        if (m_lPropertiesInUse >= m_lAllocatedProperties &&
            !GrowArray(&m_aProperties, &m_lAllocatedProperties, m_lPropertiesInUse, OS_XML_PROPERTY_INCREMENT))
          XML_PARSE_ABORT("XML abort...out of memory. pos=<%d>", i);
        m_aProperties[m_lPropertiesInUse] = {OS_XML_TYPE_PROPERTY, 0, m_lPropertiesInUse, i, eq - i, v, ve - v,
                                             nullptr};
        ++m_lPropertiesInUse;
        if (s[ve + 1] == ' ') {
          i = ve + 2;
          continue;
        }
        if (s[ve + 1] != '?') XML_PARSE_ABORT("XML abort...expected '?' character. pos=<%d>", ve + 1);
        if (s[ve + 2] != '>') XML_PARSE_ABORT("XML abort...expected '>'. pos=<%d>", ve + 2);
        scan = ve + 3;
        break;
      }
      continue;
    }

    if (c == '!') {
      // Only CDATA: comments and declarations are outside the dialect.
      if (n - (p + 9) < 1 || memcmp(s + p + 2, "[CDATA[", 7) != 0)
        XML_PARSE_ABORT("XML abort...invalid CDATA section. pos=<%d>", p);
      const int data = p + 9;
      const int end = FindCdataEnd(s, data, n);
      if (end < 0) XML_PARSE_ABORT("XML abort...invalid CDATA section. pos=<%d>", p);
      // Outside any element a section is free text between elements, ignored
      // like any other.
      if (depth >= 0) {
        atoms[openAtom[depth]].szData = data;
        cdataLength[depth] = end - data;
        if (leaf[depth]) sections.push_back({p, data, end});
      }
      scan = end + 3;
      continue;
    }

    // A start tag: its parent is no leaf.
    if (depth >= 0) leaf[depth] = false;
    sections.clear();
    if (++depth >= OS_XML_MAX_DEPTH) XML_PARSE_ABORT("XML abort...exceeded max tag depth. pos=<%d>", p);
    if (inUse >= allocated && !grow()) XML_PARSE_ABORT("XML abort...out of memory. pos=<%d>", p);
    const int nameStart = p + 1;
    int j = ScanName(s_xmlchars.tag, s, nameStart, '>', ' ', '/');
    if (j == nameStart || (s[j] != '>' && s[j] != ' ' && s[j] != '/'))
      XML_PARSE_ABORT("XML abort...can't find ' ' or '>' or '/>' in tag. pos=<%d>", p);
    const int element = inUse++;
    atoms[element] = {OS_XML_TYPE_TAG, depth, element, nameStart, j - nameStart, 0, 0, nullptr};
    for (;;) {
      const char end = s[j];
      if (end == '>') {
        atoms[element].szData = j + 1;
        openAtom[depth] = element;
        cdataLength[depth] = -1;
        contentStart[depth] = j + 1;
        leaf[depth] = true;
        scan = j + 1;
        break;
      }
      if (end == '/') {
        if (s[j + 1] != '>') XML_PARSE_ABORT("XML abort...expected closing bracket '>' or '/>'.  pos=<%d>", j);
        atoms[element].szData = j + 2;
        atoms[element].lData = 0;
        --depth;
        scan = j + 2;
        break;
      }
      if (end != ' ') XML_PARSE_ABORT("XML abort...expected closing bracket '>' or '/>'.  pos=<%d>", j);

      // An attribute: name='value', the value never empty.
      if (inUse >= allocated && !grow()) XML_PARSE_ABORT("XML abort...out of memory. pos=<%d>", j);
      int k = j + 1;
      while (IsXmlSpace(s[k])) ++k;
      const int eq = ScanName(s_xmlchars.property, s, k, '=', '=', '=');
      if (eq == k || s[eq] != '=') XML_PARSE_ABORT("XML abort...can't find '=' in property. pos=<%d>", k);
      if (s[eq + 1] != '\'')
        XML_PARSE_ABORT("XML abort...can't find ' after '=' in property (spaces after = not allowed). pos=<%d>",
                        eq + 1);
      const int v = eq + 2;
      const int ve = FindEither(s, v, n, '\'', '\'');
      if (ve >= n || ve == v) XML_PARSE_ABORT("XML abort...can't find closing ' in property data.  pos=<%d>", v);
      const int attribute = inUse++;
      atoms[attribute] = {OS_XML_TYPE_PROPERTY, depth, attribute, k, eq - k, v, ve - v, nullptr};
      j = ve + 1;
    }
  }

  m_lAtomsInUse = inUse;
  if (depth != -1) XML_ABORT("XML abort...nesting problem in document.");
  if (!joined.Empty() && !joined.Place(this, n)) XML_ABORT("XML abort...out of memory. pos=<%d>", n);

  if (previousInUse > m_lAtomsInUse)
    memset(m_aAtoms + m_lAtomsInUse, 0, sizeof(OsXmlAtom) * (previousInUse - m_lAtomsInUse));
  ClearCursor();
  m_apNodeStack[0] = m_lAtomsInUse > 0 ? &m_aAtoms[0] : nullptr;
  m_eState = OS_XML_STATE_LOADED;
  m_blLoaded = true;
  return OS_STS_SUCCESS;
}

// Empties the document; the arrays and the copy stay for the next load.
void COsXmlImpl::Free() {
  m_lTextCapacity = 0;
  if (m_aAtoms && m_lAtomsInUse > 0) memset(m_aAtoms, 0, sizeof(OsXmlAtom) * m_lAtomsInUse);
  m_lAtomsInUse = 0;
  ClearCursor();
  if (m_aProperties && m_lPropertiesInUse > 0) memset(m_aProperties, 0, sizeof(OsXmlAtom) * m_lPropertiesInUse);
  m_lPropertiesInUse = 0;
  m_eState = OS_XML_STATE_FREE;
  m_blLoaded = false;
}
