// Loading a text of the system's XML dialect into the flat atom array.  One
// pass, no allocation per element: names and contents are offsets into one
// private copy of the text.  Whatever lies outside the dialect is refused
// whole, so a caller never sees half a document.
#include <climits>
#include <cstring>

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

inline bool IsReferenceStart(unsigned char c) {
  return c == '#' || c == '_' || c == ':' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The dialect decodes no entities, so a reference such as "&lt;" would be
// read as four characters where a writer meant one: refuse it rather than
// hand a different text to the caller.  A lone '&' is left alone.
int FindReference(const char* a_sz, int a_lFrom, int a_lTo) {
  while (a_lFrom < a_lTo) {
    const char* amp = static_cast<const char*>(memchr(a_sz + a_lFrom, '&', a_lTo - a_lFrom));
    if (!amp) return -1;
    if (IsReferenceStart((unsigned char)amp[1])) return (int)(amp - a_sz);
    a_lFrom = (int)(amp - a_sz) + 1;
  }
  return -1;
}

inline int ScanName(const unsigned char* a_table, const char* a_sz, int a_lPos) {
  while (a_table[(unsigned char)a_sz[a_lPos]] == XML_CH_NAME) ++a_lPos;
  return a_lPos;
}

}  // namespace

#define XML_ABORT(...)                  \
  do {                                  \
    OSLOG(OS_LOG_PROGRAM, __VA_ARGS__); \
    return Abort(previousInUse);        \
  } while (0)

void COsXmlImpl::ClearCursor() {
  m_lCurrentNode = 0;
  memset(m_apNodeStack, 0, sizeof m_apNodeStack);
  m_lNameFixAt = -1;
  m_lContentFixAt = -1;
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

// The array always keeps one zeroed slot beyond its capacity, so looking at
// the atom after the last one is safe.
bool COsXmlImpl::GrowAtoms() {
  long capacity = (long)m_lAllocatedAtoms + m_lAtomIncrement;
  if (capacity >= INT_MAX) return false;
  OsXmlAtom* atoms = static_cast<OsXmlAtom*>(OsMemAlloc(sizeof(OsXmlAtom) * (capacity + 1)));
  if (!atoms) return false;
  if (m_lAtomsInUse > 0) memcpy(atoms, m_aAtoms, sizeof(OsXmlAtom) * m_lAtomsInUse);
  memset(atoms + m_lAtomsInUse, 0, sizeof(OsXmlAtom) * (capacity + 1 - m_lAtomsInUse));
  OsMemFree(m_aAtoms);
  m_aAtoms = atoms;
  m_lAllocatedAtoms = (int)capacity;
  return true;
}

bool COsXmlImpl::GrowProperties() {
  long capacity = (long)m_lAllocatedProperties + OS_XML_PROPERTY_INCREMENT;
  OsXmlAtom* properties = static_cast<OsXmlAtom*>(OsMemAlloc(sizeof(OsXmlAtom) * (capacity + 1)));
  if (!properties) return false;
  if (m_lPropertiesInUse > 0) memcpy(properties, m_aProperties, sizeof(OsXmlAtom) * m_lPropertiesInUse);
  memset(properties + m_lPropertiesInUse, 0, sizeof(OsXmlAtom) * (capacity + 1 - m_lPropertiesInUse));
  OsMemFree(m_aProperties);
  m_aProperties = properties;
  m_lAllocatedProperties = (int)capacity;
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
  m_lNameFixAt = -1;
  m_lContentFixAt = -1;

  int n = (int)strnlen(a_szDocument, (size_t)a_lDocumentLength);
  while (n > 0 && IsXmlSpace(*a_szDocument)) {
    ++a_szDocument;
    --n;
  }

  if (!m_szText || m_lTextCapacity <= n) {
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
  s[n] = 0;
  if (s[0] != '<') XML_ABORT("XML abort...first char not <");

  // Per open level: its element atom and the length of the CDATA section
  // that gave it its content (-1 for none).
  int openAtom[OS_XML_MAX_DEPTH];
  int cdataLength[OS_XML_MAX_DEPTH];
  int depth = -1;
  int scan = 0;

  for (;;) {
    const char* lt = static_cast<const char*>(memchr(s + scan, '<', n - scan));
    const int p = lt ? (int)(lt - s) : n;
    int reference = FindReference(s, scan, p);
    if (reference >= 0) XML_ABORT("XML abort...entity reference not allowed. pos=<%d>", reference);
    if (!lt) break;
    const char c = s[p + 1];

    if (c == '/') {
      if (depth < 0) XML_ABORT("XML abort...more closing tags than opens. pos=<%d>", p);
      const int q = p + 2;
      if (q >= n || s[q] == '>' || !memchr(s + q, '>', n - q))
        XML_ABORT("XML abort...didn't find '>' in closing tag.  pos=<%d>", p);
      OsXmlAtom* open = &m_aAtoms[openAtom[depth]];
      if (q + open->lName > n) XML_ABORT("XML abort...ran out of buffer.  pos=<%d>", p);
      if (memcmp(s + open->szName, s + q, open->lName) != 0 || s[q + open->lName] != '>')
        XML_ABORT("XML abort...tags out of synch (closing doesn't match opening) %d %d %d %.64s", open->szName, q,
                  n, s);
      if (cdataLength[depth] >= 0)
        open->lData = cdataLength[depth];
      else
        open->lData = p - open->szData > 0 ? p - open->szData : 0;
      --depth;
      scan = q + open->lName + 1;
      continue;
    }

    if (c == '?') {
      // Every property becomes an atom of the document-property list; the
      // first name holds the target too ("xml version").
      int i = p + 2;
      for (;;) {
        const int eq = ScanName(s_xmlchars.instruction, s, i);
        if (eq == i || s[eq] != '=') XML_ABORT("XML abort...didn't find '=' in property name. pos=<%d>", i);
        if (s[eq + 1] != '\'') XML_ABORT("XML abort...expected single quote. pos=<%d>", eq + 1);
        const int v = eq + 2;
        const char* quote = static_cast<const char*>(memchr(s + v, '\'', n - v));
        if (!quote || quote == s + v)
          XML_ABORT("XML abort...didn't find ending single quote in property. pos=<%d>", v);
        const int ve = (int)(quote - s);
        reference = FindReference(s, v, ve);
        if (reference >= 0) XML_ABORT("XML abort...entity reference not allowed. pos=<%d>", reference);
        if (m_lPropertiesInUse >= m_lAllocatedProperties && !GrowProperties())
          XML_ABORT("XML abort...out of memory. pos=<%d>", i);
        m_aProperties[m_lPropertiesInUse] = {OS_XML_TYPE_PROPERTY, 0, m_lPropertiesInUse, i, eq - i, v, ve - v,
                                             nullptr};
        ++m_lPropertiesInUse;
        if (s[ve + 1] == ' ') {
          i = ve + 2;
          continue;
        }
        if (s[ve + 1] != '?') XML_ABORT("XML abort...expected '?' character. pos=<%d>", ve + 1);
        if (s[ve + 2] != '>') XML_ABORT("XML abort...expected '>'. pos=<%d>", ve + 2);
        scan = ve + 3;
        break;
      }
      continue;
    }

    if (c == '!') {
      // Only CDATA: comments and declarations are outside the dialect.
      if (n - (p + 9) < 1 || memcmp(s + p + 2, "[CDATA[", 7) != 0)
        XML_ABORT("XML abort...invalid CDATA section. pos=<%d>", p);
      const int data = p + 9;
      const char* end = static_cast<const char*>(memmem(s + data, n - data, "]]>", 3));
      if (!end) XML_ABORT("XML abort...invalid CDATA section. pos=<%d>", p);
      // Outside any element a section is free text between elements, ignored
      // like any other.
      if (depth >= 0) {
        m_aAtoms[openAtom[depth]].szData = data;
        cdataLength[depth] = (int)(end - (s + data));
      }
      scan = (int)(end - s) + 3;
      continue;
    }

    // A start tag.
    if (++depth >= OS_XML_MAX_DEPTH) XML_ABORT("XML abort...exceeded max tag depth. pos=<%d>", p);
    if (m_lAtomsInUse >= m_lAllocatedAtoms && !GrowAtoms()) XML_ABORT("XML abort...out of memory. pos=<%d>", p);
    const int nameStart = p + 1;
    int j = ScanName(s_xmlchars.tag, s, nameStart);
    if (j == nameStart || s_xmlchars.tag[(unsigned char)s[j]] != XML_CH_END)
      XML_ABORT("XML abort...can't find ' ' or '>' or '/>' in tag. pos=<%d>", p);
    const int element = m_lAtomsInUse++;
    m_aAtoms[element] = {OS_XML_TYPE_TAG, depth, element, nameStart, j - nameStart, 0, 0, nullptr};
    for (;;) {
      const char end = s[j];
      if (end == '>') {
        m_aAtoms[element].szData = j + 1;
        openAtom[depth] = element;
        cdataLength[depth] = -1;
        scan = j + 1;
        break;
      }
      if (end == '/') {
        if (s[j + 1] != '>') XML_ABORT("XML abort...expected closing bracket '>' or '/>'.  pos=<%d>", j);
        m_aAtoms[element].szData = j + 2;
        m_aAtoms[element].lData = 0;
        --depth;
        scan = j + 2;
        break;
      }
      if (end != ' ') XML_ABORT("XML abort...expected closing bracket '>' or '/>'.  pos=<%d>", j);

      // An attribute: name='value', the value never empty.
      if (m_lAtomsInUse >= m_lAllocatedAtoms && !GrowAtoms()) XML_ABORT("XML abort...out of memory. pos=<%d>", j);
      int k = j + 1;
      while (IsXmlSpace(s[k])) ++k;
      const int eq = ScanName(s_xmlchars.property, s, k);
      if (eq == k || s[eq] != '=') XML_ABORT("XML abort...can't find '=' in property. pos=<%d>", k);
      if (s[eq + 1] != '\'')
        XML_ABORT("XML abort...can't find ' after '=' in property (spaces after = not allowed). pos=<%d>", eq + 1);
      const int v = eq + 2;
      const char* quote = static_cast<const char*>(memchr(s + v, '\'', n - v));
      if (!quote || quote == s + v) XML_ABORT("XML abort...can't find closing ' in property data.  pos=<%d>", v);
      const int ve = (int)(quote - s);
      reference = FindReference(s, v, ve);
      if (reference >= 0) XML_ABORT("XML abort...entity reference not allowed. pos=<%d>", reference);
      const int attribute = m_lAtomsInUse++;
      m_aAtoms[attribute] = {OS_XML_TYPE_PROPERTY, depth, attribute, k, eq - k, v, ve - v, nullptr};
      j = ve + 1;
    }
  }

  if (depth != -1) XML_ABORT("XML abort...nesting problem in document.");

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
