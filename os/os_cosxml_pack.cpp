// The packed token form of an XML text: element names and frequent words
// become two-byte references into a dictionary both sides know, numeric
// leaf contents one to four bytes.  Only the element tree and the contents
// of leaves are kept.
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml_cdata.h"
#include "os/os_cosxml_impl.h"

namespace {

enum : int {
  // The limit counts the terminating zero, so a name has at most 63 characters. Unpack's name
  // stack has rows of this same size, and Pack refuses longer names.
  XML_PACK_NAME_SIZE = 64,        // names shorter than this
  XML_PACK_CONTENT_SIZE = 1024,   // leaf contents shorter than this
  XML_PACK_MAX_OFFSET = 4095,     // a dictionary reference holds 12 bits
  XML_UNPACK_TEXT_SIZE = 65536,
  XML_UNPACK_MAX_LEVELS = 10,
  // Equal to the number of tabs in s_szTabs, so change the two together.
  XML_UNPACK_MAX_TABS = 20,
};

// Offset of a word in the dictionary (NUL-terminated words ended by an
// empty one), or -1.
long DictionaryFind(const char* a_szDictionary, const char* a_sz, size_t a_u32Length) {
  if (!a_szDictionary) return -1;
  // The walk stops at the empty word, so an empty text is never found and Word() writes it inline.
  // With the words "ab" and "cd" the offsets are 0 and 3, and the first match wins.
  for (const char* word = a_szDictionary; *word; word += strlen(word) + 1)
    if (strlen(word) == a_u32Length && memcmp(word, a_sz, a_u32Length) == 0) return word - a_szDictionary;
  return -1;
}

// Counts the bytes up to the ending empty word, 6 for the words "ab" and "cd". Unpack takes this
// as the bound for references. A null dictionary gives 0, so every reference is then refused.
size_t DictionarySize(const char* a_szDictionary) {
  if (!a_szDictionary) return 0;
  const char* word = a_szDictionary;
  while (*word) word += strlen(word) + 1;
  return (size_t)(word - a_szDictionary);
}

// A leaf content that reads entirely as a decimal integer (leading white
// space and a sign accepted), however many digits it has: its magnitude,
// held up to the largest 64-bit value, chooses the token's size, and its
// value modulo 2^64 gives the low bytes the token keeps.
struct PackNumber {
  // Never set for zero: "-0" is held as plain 0 and gets an unsigned token.
  bool negative;
  unsigned long long magnitude;  // saturated
  unsigned long long wrapped;    // modulo 2^64
};

// Fills the number only when it returns true. At least one digit is needed and nothing may follow
// the digits, so "12 " and "1.5" stay text while " +12" reads as 12.
bool ReadInteger(const char* a_sz, PackNumber* a_pnumber) {
  const char* p = a_sz;
  while (isspace((unsigned char)*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!isdigit((unsigned char)*p)) return false;
  unsigned long long magnitude = 0, wrapped = 0;
  for (; isdigit((unsigned char)*p); ++p) {
    const unsigned digit = (unsigned)(*p - '0');
    // Unsigned overflow wraps by definition, which gives the value modulo 2^64 without a check.
    wrapped = wrapped * 10 + digit;
    // The limit is divided instead of the product being tested, so the check itself can't
    // overflow. Once the magnitude has reached the maximum it stays there, whatever digits follow.
    magnitude = magnitude > (ULLONG_MAX - digit) / 10 ? ULLONG_MAX : magnitude * 10 + digit;
  }
  if (*p) return false;
  *a_pnumber = {negative && magnitude != 0, magnitude, wrapped};
  return true;
}

// Appends tokens to a block it doesn't own and never grows. Each method returns false once
// something doesn't fit, and Pack then gives up the whole output, so a token cut off halfway never
// reaches a caller.
class CPackWriter {
 public:
  CPackWriter(unsigned char* a_pu8, unsigned long a_u32Capacity) : m_pu8(a_pu8), m_u32Capacity(a_u32Capacity) {}

  bool Put(const void* a_pv, unsigned long a_u32Length) {
    if (m_u32Length + a_u32Length > m_u32Capacity) {
      OSLOG(OS_LOG_ERROR, "overflow...");
      return false;
    }
    memcpy(m_pu8 + m_u32Length, a_pv, a_u32Length);
    m_u32Length += a_u32Length;
    return true;
  }
  bool Kind(int a_iKind) {
    unsigned char byte = (unsigned char)a_iKind;
    return Put(&byte, 1);
  }
  // Packs kind and offset into sixteen bits, low byte first, with the kind in the low four bits,
  // where Unpack looks for it in every token. Offset 300 (0x12C) gives 0x12C0 plus the kind, so
  // the second byte is 0x12. The offset must not be negative, which Word() checks.
  bool Reference(int a_iKind, long a_lOffset) {
    if (a_lOffset > XML_PACK_MAX_OFFSET) {
      OSLOG(OS_LOG_ERROR, "offset overflow...");
      return false;
    }
    unsigned int value = (unsigned int)a_iKind | ((unsigned int)a_lOffset << 4);
    unsigned char bytes[2] = {(unsigned char)(value & 0xFF), (unsigned char)(value >> 8)};
    return Put(bytes, 2);
  }
  bool Text(int a_iKind, const char* a_sz, size_t a_u32Length) {
    unsigned char byte = (unsigned char)a_iKind;
    unsigned char nul = 0;
    return Put(&byte, 1) && Put(a_sz, a_u32Length) && Put(&nul, 1);
  }
  // A name or content: a dictionary reference when the word is there.
  bool Word(int a_iInlineKind, int a_iDictKind, const char* a_szDictionary, const char* a_sz, size_t a_u32Length) {
    // A word found beyond the largest offset makes the write fail; it isn't written inline
    // instead.
    long offset = DictionaryFind(a_szDictionary, a_sz, a_u32Length);
    return offset >= 0 ? Reference(a_iDictKind, offset) : Text(a_iInlineKind, a_sz, a_u32Length);
  }
  // The smallest numeric token for the value: its low bytes, of the two's
  // complement for a negative one.
  bool Number(const PackNumber& a_number) {
    const unsigned long long m = a_number.magnitude;
    // The magnitude decides the size even for negative values, because the sign lies in the kind
    // and not in the top bit. So -200 needs one byte, and 300 and -300 need two.
    const int bytes = m <= 0xFF ? 1 : m <= 0xFFFF ? 2 : m <= 0xFFFFFF ? 3 : 4;
    // Relies on the four sizes of each sign having consecutive kinds, smallest first.
    const int kind = (a_number.negative ? OS_XML_PACKTOKEN_NEG8 : OS_XML_PACKTOKEN_UINT8) + bytes - 1;
    unsigned char token[5] = {(unsigned char)kind};
    // Negating in unsigned arithmetic gives the two's complement: 300 becomes a number ending in
    // 0xFED4, so -300 is stored as 0xD4, 0xFE.
    unsigned long long raw = a_number.negative ? 0 - a_number.wrapped : a_number.wrapped;
    for (int i = 0; i < bytes; ++i) token[1 + i] = (unsigned char)(raw >> (8 * i));
    return Put(token, 1 + bytes);
  }
  unsigned long Length() const { return m_u32Length; }

 private:
  unsigned char* m_pu8;
  unsigned long m_u32Capacity;
  unsigned long m_u32Length = 0;
};

// The unpacked text: bounded appends to one fixed buffer.
class CUnpackText {
 public:
  // The buffer must hold XML_UNPACK_TEXT_SIZE bytes, since Append() takes its bound from that
  // constant and not from the caller.
  explicit CUnpackText(char* a_sz) : m_sz(a_sz) { m_sz[0] = 0; }

  bool Append(const char* a_szFormat, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, a_szFormat);
    int written = vsnprintf(m_sz + m_u32Length, XML_UNPACK_TEXT_SIZE - m_u32Length, a_szFormat, args);
    va_end(args);
    // vsnprintf returns the length it would have needed, so a result equal to the room left
    // already means the last character was lost to the terminator. The partial text is cut off
    // again, leaving what was there before.
    if (written < 0 || (unsigned long)written >= XML_UNPACK_TEXT_SIZE - m_u32Length) {
      m_sz[m_u32Length] = 0;
      OSLOG(OS_LOG_ERROR, "overflow...");
      return false;
    }
    m_u32Length += written;
    return true;
  }
  void DropFinalLineFeed() {
    if (m_u32Length > 0 && m_sz[m_u32Length - 1] == '\n') m_sz[--m_u32Length] = 0;
  }

 private:
  char* m_sz;
  unsigned long m_u32Length = 0;
};

const char s_szTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

// Used as the precision of "%.*s" on s_szTabs. A negative precision counts as none given and would
// print all the tabs, hence the lower bound of 0.
int TabCount(int a_iDepth, int a_iIndent) {
  int count = a_iDepth + a_iIndent;
  return count < 0 ? 0 : count > XML_UNPACK_MAX_TABS ? XML_UNPACK_MAX_TABS : count;
}

}  // namespace

// Walks the element tree in document order without recursion, writing a start token on the way
// down and an end token on the way up. On success the caller owns the block; on failure the output
// pointer stays null and the length 0.
bool COsXml::Pack(unsigned char** a_ppu8Out, unsigned long* a_pu32Out, const char* a_szXml,
                  const char* a_szDictionary) {
  if (!a_ppu8Out || !a_pu32Out) {
    OSLOG(OS_LOG_ERROR, "null arg...");
    return false;
  }
  *a_ppu8Out = nullptr;
  *a_pu32Out = 0;

  COsXml* xml = OsMemNew(COsXml);
  // The packed form gets as many bytes as the XML text has characters; a result that would be
  // longer fails in the writer.
  const unsigned long capacity = a_szXml ? strlen(a_szXml) : 0;
  unsigned char* out = nullptr;
  bool done = false;
  if (!xml || !xml->m_posxmlimpl) {
    OSLOG(OS_LOG_ERROR, "OsXml failed...");
  } else if (!(out = static_cast<unsigned char*>(OsMemAlloc(capacity ? capacity : 1)))) {
    OSLOG(OS_LOG_ERROR, "OsXml failed...");
  } else if (!a_szXml || xml->DocumentLoad(a_szXml) != OS_STS_SUCCESS || xml->m_posxmlimpl->m_lAtomsInUse == 0) {
    OSLOG(OS_LOG_ERROR, "DocumentLoad failed...");
  } else {
    const COsXmlImpl* doc = xml->m_posxmlimpl;
    CPackWriter writer(out, capacity);
    // The open ancestors of the current element. The loader refuses deeper nesting than
    // OS_XML_MAX_DEPTH, so the stack can't overflow.
    int parents[OS_XML_MAX_DEPTH];
    int level = 0;
    int current = 0;
    bool ok = true;
    // For <a><b>1</b></a> this writes the start of a, the leaf start of b, a one-byte number 1 and
    // one end token. That end token belongs to a: a leaf gets none when it has a parent, because
    // Unpack closes it after its content.
    while (ok && !done) {
      const OsXmlAtom& atom = doc->m_aAtoms[current];
      const char* name = doc->m_szText + atom.szName;
      if (atom.lName >= XML_PACK_NAME_SIZE) {
        OSLOG(OS_LOG_ERROR, "name too long...%.*s", atom.lName, name);
        ok = false;
        break;
      }
      const int child = doc->FirstChildIndex(current);
      if (child >= 0) {
        ok = writer.Word(OS_XML_PACKTOKEN_TAG_START, OS_XML_PACKTOKEN_TAG_START_DICT, a_szDictionary, name,
                         atom.lName);
        parents[level++] = current;
        current = child;
        continue;
      }
      // A leaf: its start and exactly one content token.
      ok = writer.Word(OS_XML_PACKTOKEN_LEAF_START, OS_XML_PACKTOKEN_LEAF_START_DICT, a_szDictionary, name,
                       atom.lName);
      if (!ok) break;
      if (atom.lData >= XML_PACK_CONTENT_SIZE) {
        OSLOG(OS_LOG_ERROR, "content too long...%.*s", atom.lName, name);
        ok = false;
        break;
      }
      char content[XML_PACK_CONTENT_SIZE];
      // The copy is needed because contents in the document's text are not terminated, while
      // ReadInteger() reads up to a zero byte. The length check above leaves room for it.
      memcpy(content, doc->m_szText + atom.szData, atom.lData);
      content[atom.lData] = 0;
      PackNumber number;
      ok = ReadInteger(content, &number)
               ? writer.Number(number)
               : writer.Word(OS_XML_PACKTOKEN_TEXT, OS_XML_PACKTOKEN_TEXT_DICT, a_szDictionary, content,
                             atom.lData);
      // Close every element whose last child this was.
      while (ok) {
        // Each pass without a sibling ends the parent and makes it current, so the next pass looks
        // for the parent's own sibling.
        const int sibling = level > 0 ? doc->NextSiblingIndex(current, nullptr) : -1;
        if (sibling >= 0) {
          current = sibling;
          break;
        }
        ok = writer.Kind(OS_XML_PACKTOKEN_TAG_END);
        if (!ok || level == 0) {
          done = ok;
          break;
        }
        current = parents[--level];
        if (level == 0) {
          done = true;
          break;
        }
      }
    }
    if (done) {
      *a_ppu8Out = out;
      *a_pu32Out = writer.Length();
      // Ownership has passed to the caller, so the release below must not see the block.
      out = nullptr;
    }
  }
  OsMemFree(out);
  OsMemDelete(xml);
  return true;
}

// Reads the stream token by token, with i at the next unread byte, and writes indented text. The
// names of open elements are stacked because end tokens carry none. The caller owns the returned
// buffer; on failure it gets null.
bool COsXml::Unpack(char** a_pszOut, unsigned char* a_pu8Packed, unsigned long a_u32Length,
                    const char* a_szDictionary, int a_iIndent) {
  if (!a_pszOut || !a_pu8Packed || a_u32Length == 0) {
    OSLOG(OS_LOG_ERROR, "null arg...");
    if (a_pszOut) *a_pszOut = nullptr;
    return false;
  }
  *a_pszOut = nullptr;
  char* buffer = static_cast<char*>(OsMemAlloc(XML_UNPACK_TEXT_SIZE));
  if (!buffer) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return false;
  }
  CUnpackText text(buffer);
  const size_t dictionarySize = DictionarySize(a_szDictionary);
  // Only the first depth rows are in use.
  char names[XML_UNPACK_MAX_LEVELS][XML_PACK_NAME_SIZE];
  int depth = 0;
  int leaf = 0;
  bool ok = true;
  unsigned long i = 0;

  // A word of the stream: inline (NUL-terminated) or a dictionary reference.
  auto readWord = [&](bool a_blDict, const char** a_psz) -> bool {
    if (a_blDict) {
      if (i + 2 > a_u32Length) {
        OSLOG(OS_LOG_ERROR, "truncated token...%lu", i);
        return false;
      }
      // The shift drops the kind from the low four bits and leaves the 12-bit offset, undoing
      // Reference().
      const unsigned long offset = ((unsigned long)a_pu8Packed[i] | ((unsigned long)a_pu8Packed[i + 1] << 8)) >> 4;
      i += 2;
      if (offset >= dictionarySize) {
        OSLOG(OS_LOG_ERROR, "dictionary offset...%lu", offset);
        return false;
      }
      *a_psz = a_szDictionary + offset;
      return true;
    }
    // The search is bounded by the stream, so a word without its zero byte is refused instead of
    // being read past the end.
    const void* nul = memchr(a_pu8Packed + i + 1, 0, a_u32Length - i - 1);
    if (!nul) {
      OSLOG(OS_LOG_ERROR, "truncated token...%lu", i);
      return false;
    }
    *a_psz = reinterpret_cast<const char*>(a_pu8Packed + i + 1);
    i = (unsigned long)(static_cast<const unsigned char*>(nul) - a_pu8Packed) + 1;
    return true;
  };

  while (ok && i < a_u32Length) {
    const int kind = a_pu8Packed[i] & 0x0F;
    const char* word = nullptr;
    switch (kind) {
      case OS_XML_PACKTOKEN_TAG_START:
      case OS_XML_PACKTOKEN_TAG_START_DICT:
      case OS_XML_PACKTOKEN_LEAF_START:
      case OS_XML_PACKTOKEN_LEAF_START_DICT: {
        // Depends on the order of the kinds: both leaf starts come after both tag starts, and the
        // dictionary form of each is the odd one, which the next line tests.
        const bool isLeaf = kind >= OS_XML_PACKTOKEN_LEAF_START;
        if (!(ok = readWord(kind & 1, &word))) break;
        if (depth >= XML_UNPACK_MAX_LEVELS || strlen(word) >= XML_PACK_NAME_SIZE) {
          OSLOG(OS_LOG_ERROR, "too deep or name too long...%d", depth);
          ok = false;
          break;
        }
        ok = text.Append(isLeaf ? "%.*s<%s>" : "%.*s<%s>\n", TabCount(depth, a_iIndent), s_szTabs, word);
        snprintf(names[depth], sizeof names[depth], "%s", word);
        ++depth;
        // Counts towards closing a leaf: 1 after its start, 2 after its content, when the check
        // below the switch writes the end tag. Any other element starts at 0, so a single content
        // token doesn't close it.
        leaf = isLeaf ? 1 : 0;
        break;
      }
      case OS_XML_PACKTOKEN_TAG_END:
        ++i;
        if (--depth < 0) {
          OSLOG(OS_LOG_ERROR, "OS_XML_PACKTOKEN_TAG_END underflow...");
          ok = false;
          break;
        }
        ok = names[depth][0] == '@' ? text.Append("</%s>\n", names[depth] + 1)
                                    : text.Append("%.*s</%s>\n", TabCount(depth, a_iIndent), s_szTabs, names[depth]);
        leaf = 0;
        break;
      case OS_XML_PACKTOKEN_TEXT:
      case OS_XML_PACKTOKEN_TEXT_DICT:
        if (!(ok = readWord(kind == OS_XML_PACKTOKEN_TEXT_DICT, &word))) break;
        if (kind == OS_XML_PACKTOKEN_TEXT_DICT)
          ok = text.Append("%s", word);
        else if (word[0])
          OsXmlCdataPieces(word, [&](const char* a_szPiece, size_t a_length) {
            // The callback can't stop the iteration, so after a failed append the remaining pieces
            // are skipped here and the failure is kept.
            ok = ok && text.Append("%.*s", (int)a_length, a_szPiece);
          });
        ++leaf;
        break;
      case OS_XML_PACKTOKEN_UINT8:
      case OS_XML_PACKTOKEN_UINT16:
      case OS_XML_PACKTOKEN_UINT24:
      case OS_XML_PACKTOKEN_UINT32:
      case OS_XML_PACKTOKEN_NEG8:
      case OS_XML_PACKTOKEN_NEG16:
      case OS_XML_PACKTOKEN_NEG24:
      case OS_XML_PACKTOKEN_NEG32: {
        const bool negative = kind >= OS_XML_PACKTOKEN_NEG8;
        // Gives 1 to 4 only while the unsigned kinds run from 7 and the negative ones from 11, in
        // step with CPackWriter::Number().
        const int bytes = negative ? kind - 10 : kind - 6;
        if (i + 1 + bytes > a_u32Length) {
          OSLOG(OS_LOG_ERROR, "truncated token...%lu", i);
          ok = false;
          break;
        }
        // Starting from all ones supplies the sign bytes the token left out. For -300 the stored
        // bytes 0xD4, 0xFE replace the low two, giving 0xFFFFFED4, which prints as -300.
        unsigned int value = negative ? 0xFFFFFFFFu : 0;
        for (int b = 0; b < bytes; ++b) {
          value &= ~(0xFFu << (8 * b));
          value |= (unsigned int)a_pu8Packed[i + 1 + b] << (8 * b);
        }
        i += 1 + bytes;
        ok = negative ? text.Append("%d", (int)value) : text.Append("%u", value);
        ++leaf;
        break;
      }
      default:
        OSLOG(OS_LOG_ERROR, "unrecognized token...%d", kind);
        ok = false;
        break;
    }
    // A leaf closes on the line of its content.
    if (ok && kind >= OS_XML_PACKTOKEN_TEXT && leaf >= 2) {
      if (--depth < 0) {
        OSLOG(OS_LOG_ERROR, "iAutoEndTag underflow...");
        ok = false;
        break;
      }
      ok = text.Append("</%s>\n", names[depth]);
      leaf = 0;
    }
  }
  if (!ok) {
    OsMemFree(buffer);
    return false;
  }
  text.DropFinalLineFeed();
  *a_pszOut = buffer;
  return true;
}
