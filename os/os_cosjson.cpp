// The JSON document: loading and the lenient parser.
#include <cwctype>
#include <cctype>
#include <cstring>
#include <new>

#include "os/os_cosjsonimpl.h"
#include "os/os_coslocale.h"
#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// Nodes come in blocks that double in size up to a limit: a small text
// takes few blocks, a large one few more, and no block is so large that the
// allocator maps fresh pages for it each time.
const unsigned int kFirstNodeBlock = 64;
const unsigned int kLargestNodeBlock = 512;
// Parsing and every writer of the tree recurse once per level, so the depth
// is bounded here, where the text comes in.
const unsigned int kMaxDepth = 256;

#define JSONLOG(...) OSLOG(OS_LOG_ERROR, __VA_ARGS__)

// The characters a string takes without a closer look: printable ASCII
// other than the two quotes and the backslash.
struct PlainCharacters {
  // Filled in at compile time, so the scan in ParseString costs one table look-up per character.
  bool plain[128];
  constexpr PlainCharacters() : plain() {
    for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\'' && c != '\\';
  }
  // The cast turns a negative wchar_t into a large number, so the bound check also keeps such a
  // value from indexing before the table.
  bool operator()(wchar_t a_c) const { return (unsigned int)a_c < 128 && plain[a_c]; }
};
constexpr PlainCharacters kPlain;

// Recursive descent over the wide text with one shared cursor, p. Nodes hold start and length into
// the text instead of copies, so the text must live as long as the tree. Names, strings, numbers
// and literals move p only once they are accepted; after a failure p therefore marks the start of
// the refused token, and that becomes the reported error position.
class Parser {
 public:
  Parser(COsJsonImpl* a_pimpl) : m(a_pimpl), t(a_pimpl->text), n(a_pimpl->length) {}

  // Only an object or an array may stand at the top, and only white space may follow it. A bare
  // number or string is refused, as is empty text.
  bool Deserialize() {
    SkipWhite();
    if (p >= n) return Fail("json>>> Deserialize: we ran out of data...");
    wchar_t c = t[p];
    if (c != L'{' && c != L'[') return Fail("json>>> Deserialize: bad token...");
    m->root = m->NewNode();
    if (!m->root) return Fail("json>>> Deserialize: OsMemAlloc failed...");
    bool ok = ParseNested(m->root, c);
    if (!ok)
      return Fail(c == L'{' ? "json>>> Deserialize: ParseObject failed..." : "json>>> Deserialize: ParseArray failed...");
    SkipWhite();
    if (p < n) return Fail("json>>> Deserialize: found trailing cruft...");
    return true;
  }

  unsigned int Position() const { return p; }

 private:
  bool Fail(const char* a_szMessage) {
    JSONLOG("%s", a_szMessage);
    // The outermost messages name Deserialize, so the whole text is logged once per failed parse,
    // while the nested levels add just their own line as the failure travels up.
    if (a_szMessage[0] == 'j' && strstr(a_szMessage, "Deserialize")) JSONLOG("%S", t);
    return false;
  }

  static bool IsWhite(wchar_t c) {
    unsigned char b = (unsigned char)(c & 0xFF);
    // The range from tab to carriage return takes in vertical tab and form feed too, which strict
    // JSON does not count as white space.
    return b == ' ' || (b >= '\t' && b <= '\r');
  }
  // The wide-character class tests, with the ASCII answers taken directly.
  static bool IsControl(wchar_t c) { return c < 0x80 ? (c < 0x20 || c == 0x7F) : iswcntrl(c) != 0; }
  void SkipWhite() {
    while (p < n && IsWhite(t[p])) ++p;
  }

  // The root counts as level one: 256 nested brackets pass and the 257th is refused with p still
  // on it. Both container kinds go through here, so mixed nesting shares one count.
  bool ParseNested(Property* a_pnode, wchar_t a_c) {
    if (depth >= kMaxDepth) {
      JSONLOG("json>>> ParseValue: nesting deeper than %u levels at (%d)...", kMaxDepth, (int)p);
      return false;
    }
    ++depth;
    bool ok = a_c == L'{' ? ParseObject(a_pnode) : ParseArray(a_pnode);
    --depth;
    return ok;
  }

  // Appends a new node to the parent's child list.
  Property* NewChild(Property* a_pparent, Property** a_pplast) {
    // The node is linked before its name or value is parsed, so a failure leaves a partial tree
    // that Load discards. The caller's last pointer makes each append constant time and keeps the
    // children in source order.
    Property* node = m->NewNode();
    if (!node) return nullptr;
    if (*a_pplast)
      (*a_pplast)->next = node;
    else
      a_pparent->child = node;
    *a_pplast = node;
    return node;
  }

  // Expects p on the opening curly and leaves it just past the closing one. Every skip of white
  // space is followed by a check against n before the next character is read.
  bool ParseObject(Property* a_pnode) {
    a_pnode->type = PROPERTY_TYPE_OBJECT;
    unsigned int start = p++;
    SkipWhite();
    if (p >= n) return Fail("json>>> ParseObject: we ran out of data...");
    Property* last = nullptr;
    if (t[p] != L'}') {
      for (;;) {
        // A comma always leads back here for another member, so {"a":1,} fails in ParseName. Names
        // are not compared, so a repeated name simply gets a second node.
        Property* member = NewChild(a_pnode, &last);
        if (!member) return Fail("json>>> ParseObject: OsMemAlloc failed...");
        if (!ParseName(member)) return Fail("json>>> ParseObject: ParseString failed...");
        SkipWhite();
        if (p >= n) return Fail("json>>> ParseObject: we ran out of data...");
        if (t[p] != L':') return Fail("json>>> ParseObject: expected a colon...");
        ++p;
        SkipWhite();
        if (p >= n) return Fail("json>>> ParseObject: we ran out of data...");
        if (!ParseValue(member)) return Fail("json>>> ParseObject: ParseValue failed...");
        SkipWhite();
        if (p >= n) return Fail("json>>> ParseObject: we ran out of data...");
        if (t[p] == L'}') break;
        if (t[p] != L',') return Fail("json>>> ParseObject: expected a closing curly...");
        ++p;
        SkipWhite();
        if (p >= n) return Fail("json>>> ParseObject: expected a closing curly...");
      }
    }
    ++p;
    // The recorded span includes both brackets: {"a":1} at position 0 gives start 0 and length 7.
    // It is set only when the whole object has been accepted.
    a_pnode->valueStart = start;
    a_pnode->valueLength = p - start;
    return true;
  }

  // Works as ParseObject does, but the elements get no name, so their name length stays at the
  // zero the allocator gave it. A trailing comma fails here too, because ParseValue does not
  // accept a closing bracket.
  bool ParseArray(Property* a_pnode) {
    a_pnode->type = PROPERTY_TYPE_ARRAY;
    unsigned int start = p++;
    SkipWhite();
    if (p >= n) return Fail("json>>> ParseArray: we ran out of data...");
    Property* last = nullptr;
    if (t[p] != L']') {
      for (;;) {
        Property* element = NewChild(a_pnode, &last);
        if (!element) return Fail("json>>> ParseArray: OsMemAlloc failed...");
        if (!ParseValue(element)) return Fail("json>>> ParseArray: ParseValue failed...");
        SkipWhite();
        if (p >= n) return Fail("json>>> ParseArray: we ran out of data...");
        if (t[p] == L']') break;
        if (t[p] != L',') return Fail("json>>> ParseArray: expected a closing square bracket...");
        ++p;
        SkipWhite();
        if (p >= n) return Fail("json>>> ParseArray: expected a closing square bracket...");
      }
    }
    ++p;
    a_pnode->valueStart = start;
    a_pnode->valueLength = p - start;
    return true;
  }

  // The first character alone picks the kind of value; the callers have already made sure that p
  // is below n. A backslash counts as a string start because of the form that opens with backslash
  // and quote.
  bool ParseValue(Property* a_pnode) {
    wchar_t c = t[p];
    if (c == L'"' || c == L'\'' || c == L'\\') {
      a_pnode->type = PROPERTY_TYPE_STRING;
      return ParseString(&a_pnode->valueStart, &a_pnode->valueLength);
    }
    if (c == L'-' || (c >= L'0' && c <= L'9')) return ParseNumber(a_pnode);
    if (c == L'{' || c == L'[') return ParseNested(a_pnode, c);
    if (c == L't') return ParseLiteral(a_pnode, PROPERTY_TYPE_BOOLEAN, L"true", kTrue);
    if (c == L'f') return ParseLiteral(a_pnode, PROPERTY_TYPE_BOOLEAN, L"false", kFalse);
    if (c == L'n') return ParseLiteral(a_pnode, PROPERTY_TYPE_NULL, L"null", kNull);
    JSONLOG("json>>> ParseValue: unexpected token at (%d)...<%c>", (int)p, (char)c);
    return false;
  }

  // Indexed by the position of the first wrong letter. Entry 0 is a filler, since ParseValue has
  // already matched the first letter.
  static constexpr const char* kTrue[] = {"", "json>>> ParseValue: it ain't tRue...",
                                          "json>>> ParseValue: it ain't trUe...", "json>>> ParseValue: it ain't truE..."};
  static constexpr const char* kFalse[] = {
      "", "json>>> ParseValue: it ain't fAlse...", "json>>> ParseValue: it ain't faLse...",
      "json>>> ParseValue: it ain't falSe...", "json>>> ParseValue: it ain't falsE..."};
  static constexpr const char* kNull[] = {"", "json>>> ParseValue: it ain't nUll...",
                                          "json>>> ParseValue: it ain't nuLl...", "json>>> ParseValue: it ain't nulL..."};

  // Nothing here checks what follows the word. In {"a":truex} the literal is accepted and
  // ParseObject then stops at the x, where it wants a comma or a curly.
  bool ParseLiteral(Property* a_pnode, EPROPERTYTYPE a_eType, const wchar_t* a_szWord, const char* const* a_messages) {
    unsigned int len = (unsigned int)wcslen(a_szWord);
    for (unsigned int k = 1; k < len; ++k)
      if (p + k >= n || t[p + k] != a_szWord[k]) {
        JSONLOG("%s", a_messages[k]);
        return false;
      }
    a_pnode->type = a_eType;
    a_pnode->valueStart = p;
    a_pnode->valueLength = len;
    p += len;
    return true;
  }

  static bool IsHex(wchar_t c) { return isxdigit((unsigned char)(c & 0xFF)) != 0; }

  // A quoted string (quote, apostrophe, or backslash and quote); escapes
  // are checked but kept as written.
  bool ParseString(unsigned int* a_pu32Start, unsigned int* a_pu32Length) {
    // The recorded span keeps its delimiters, so a reader of the node has to strip one character
    // at each end, or two for the backslash form. The text \"ab\" gives length 6, with delim 2.
    wchar_t quote = t[p];
    unsigned int delim = 1;
    if (quote == L'\\' && p + 1 < n && (t[p + 1] == L'"' || t[p + 1] == L'\'')) {
      quote = t[p + 1];
      delim = 2;
    } else if (quote != L'"' && quote != L'\'') {
      JSONLOG("json>>> ParseString: expected an opening quote...");
      return false;
    }
    unsigned int i = p + delim;
    for (;;) {
      // Plain characters, the bulk of any string, need no closer look.
      while (i < n && kPlain(t[i])) ++i;
      if (i >= n) {
        JSONLOG("json>>> ParseString: expected a closing quote or something...");
        return false;
      }
      wchar_t c = t[i];
      // Only the quote that opened the string closes it, so 'say "hi"' is one string and its inner
      // quotes are plain content.
      if (delim == 1 && c == quote) break;
      // This must come before the escape check, which would take backslash and double quote for an
      // escaped quote and run past the end of the string. In this form a bare quote is content.
      if (delim == 2 && c == L'\\' && i + 1 < n && t[i + 1] == quote) break;
      if (c == L'\\') {
        // The index moves past the whole escape, so its second character is never tested as a
        // closing quote or as the start of another escape. In "a\\" the two backslashes go
        // together and the last quote closes.
        if (!CheckEscape(&i)) return false;
        continue;
      }
      // A raw tab or line break inside a string is refused; it has to be written as an escape.
      if (IsControl(c)) {
        JSONLOG("json>>> ParseString: detected a control character...");
        return false;
      }
      ++i;
    }
    *a_pu32Start = p;
    *a_pu32Length = i + delim - p;
    p = i + delim;
    return true;
  }

  bool CheckEscape(unsigned int* a_pi) {
    unsigned int i = *a_pi;
    wchar_t e = i + 1 < n ? t[i + 1] : 0;
    if (e == L'"' || e == L'/' || e == L'\\' || e == L'b' || e == L'f' || e == L'n' || e == L'r' || e == L't') {
      *a_pi = i + 2;
      return true;
    }
    if (e == L'u') {
      static const char* const kDigit[] = {"json>>> ParseString: it ain't a \\uXxxx",
                                           "json>>> ParseString: it ain't a \\uxXxx",
                                           "json>>> ParseString: it ain't a \\uxxXx",
                                           "json>>> ParseString: it ain't a \\uxxxX"};
      for (unsigned int k = 0; k < 4; ++k)
        if (i + 2 + k >= n || !IsHex(t[i + 2 + k])) {
          JSONLOG("%s", kDigit[k]);
          return false;
        }
      *a_pi = i + 6;
      return true;
    }
    JSONLOG("json>>> ParseString: bad escape character at (%d)...<%c>", (int)(i + 1), (char)e);
    return false;
  }

  static bool IsNameChar(wchar_t c) {
    if (c < 0x80) return isalnum((int)c) || c == L'_' || c == L'$';
    return iswalnum(c) || c == L'_' || c == L'$';
  }

  // A name may stand without quotes and may even begin with a digit, as in {1a:2}. Its span then
  // has no delimiters, so the first character tells a reader which form it has.
  bool ParseName(Property* a_pnode) {
    wchar_t c = t[p];
    if (c == L'"' || c == L'\'' || c == L'\\') return ParseString(&a_pnode->nameStart, &a_pnode->nameLength);
    if (!IsNameChar(c)) {
      JSONLOG("json>>> ParseString: expected a valid property name...");
      return false;
    }
    unsigned int start = p;
    while (p < n && IsNameChar(t[p])) ++p;
    a_pnode->nameStart = start;
    a_pnode->nameLength = p - start;
    return true;
  }

  static bool IsNumberChar(wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.' || c == L'e' || c == L'E';
  }

  static bool EndsNumber(wchar_t c) {
    return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ' || c == L',' || c == L']' || c == L'}';
  }

  // Checks the characters in one pass and records the span without converting it, so a number of
  // any size, such as 1e999, passes here. The flags say which parts have been seen.
  bool ParseNumber(Property* a_pnode) {
    bool point = false, exponent = false, exponentSign = false, exponentDigit = false, leadingZero = false,
         digit = false;
    unsigned int start = p;
    for (unsigned int i = p;; ++i) {
      // A number always sits inside an object or array, so running out of text here means the
      // closing bracket is missing. The callers log the failure.
      if (i >= n) return false;
      wchar_t c = t[i];
      if (EndsNumber(c)) {
        if (exponent && !exponentDigit) return NumberFail("json>>> ParseNumber: bad exponent...");
        a_pnode->type = PROPERTY_TYPE_NUMBER;
        a_pnode->valueStart = start;
        a_pnode->valueLength = i - start;
        p = i;
        return true;
      }
      if (!IsNumberChar(c)) return NumberFail("json>>> ParseNumber: not a valid token in a number...");
      // Outside an exponent a minus may only be the first character, so 1-2 is refused. A minus
      // after e goes on to the sign test further down.
      if (c == L'-' && !exponent) {
        if (i != start || i + 1 >= n) return NumberFail("json>>> ParseNumber: problem with how minus is being used...");
        continue;
      }
      bool isDigit = c >= L'0' && c <= L'9';
      // Applies only until the first nonzero digit, point or exponent. Once digit is set a zero is
      // ordinary, which lets 10 through, while 05 is refused at the 5.
      if (!point && !exponent && !digit && isDigit) {
        if (c == L'0') {
          if (i - start > 1) return NumberFail("json>>> ParseNumber: found a leading zero...");
          leadingZero = true;
          continue;
        }
        if (leadingZero) return false;
      }
      if (c == L'.') {
        if (point || (!leadingZero && !digit)) return NumberFail("json>>> ParseNumber: bad decimal point...");
        point = true;
        // With this flag cleared, an exponent after "0." needs a digit first: 0.5e3 passes and
        // 0.e3 does not.
        leadingZero = false;
      } else if (c == L'e' || c == L'E') {
        if (exponent || (!leadingZero && !digit)) return NumberFail("json>>> ParseNumber: bad exponent...");
        exponent = true;
      } else if (c == L'+' || c == L'-') {
        // The sign has to come directly after the e: 1e+5 passes, while 1e5+ and 1e++5 do not.
        if (!exponent || exponentSign || exponentDigit) return NumberFail("json>>> ParseNumber: bad exponent...");
        exponentSign = true;
      } else if (exponent) {
        exponentDigit = true;
      } else {
        digit = true;
      }
    }
  }

  bool NumberFail(const char* a_szMessage) {
    JSONLOG("%s", a_szMessage);
    return false;
  }

  COsJsonImpl* m;
  const wchar_t* t;
  // Length in characters without the terminator; the bound for each read of the text.
  unsigned int n;
  unsigned int p = 0;
  unsigned int depth = 0;
};

}  // namespace

// Hands out the next unused node of the newest block. Blocks never move once allocated, only the
// list of them does, so node pointers stay valid while the tree grows. A null return leaves the
// counts consistent, and FreeNodes can still release what exists.
Property* COsJsonImpl::NewNode() {
  if (nodesLeft == 0) {
    // Successive blocks hold 64, 128, 256 and 512 nodes, then 512 each from there on.
    const unsigned int size = nodeBlockCount == 0                        ? kFirstNodeBlock
                              : nodesInBlock * 2 > kLargestNodeBlock ? kLargestNodeBlock
                                                                     : nodesInBlock * 2;
    // The list of blocks grows by doubling too.
    if (nodeBlockCount == nodeBlockRoom) {
      // Room for 8 block pointers at first, then 16, 32 and so on. The old list is released only
      // after it has been copied, so a failed allocation loses nothing.
      const unsigned int room = nodeBlockRoom ? 2 * nodeBlockRoom : 8;
      void** grown = static_cast<void**>(OsMemAlloc(sizeof(void*) * room));
      if (!grown) return nullptr;
      if (nodeBlocks) memcpy(grown, nodeBlocks, sizeof(void*) * nodeBlockCount);
      OsMemFree(nodeBlocks);
      nodeBlocks = grown;
      nodeBlockRoom = room;
    }
    void* block = OsMemAlloc(sizeof(Property) * size);
    if (!block) return nullptr;
    nodeBlocks[nodeBlockCount++] = block;
    nodesInBlock = nodesLeft = size;
  }
  // The tracked allocator hands blocks out zero-filled, and each node is
  // taken once.
  return static_cast<Property*>(nodeBlocks[nodeBlockCount - 1]) + (nodesInBlock - nodesLeft--);
}

// Nodes are released by the block, so every Property pointer, root included, is invalid
// afterwards. The counts must go to zero as well: a leftover nodesLeft would make NewNode index a
// list that is gone.
void COsJsonImpl::FreeNodes() {
  for (unsigned int b = 0; b < nodeBlockCount; ++b) OsMemFree(nodeBlocks[b]);
  OsMemFree(nodeBlocks);
  nodeBlocks = nullptr;
  nodeBlockCount = 0;
  nodeBlockRoom = 0;
  nodesInBlock = 0;
  nodesLeft = 0;
  root = nullptr;
}

// Runs before each load, after a failed one and on destruction, so it has to cope with a
// half-built tree as well as with an already empty document.
void COsJsonImpl::Unload() {
  for (ArrayCursor& cursor : cursors) cursor = {};
  nextCursor = 0;
  FreeNodes();
  OsMemFree(text);
  text = nullptr;
  length = 0;
  if (edit) {
    OsJsonFreeEdit(edit);
    edit = nullptr;
  }
}

// The position counts wide characters, not UTF-8 bytes, so a two-byte letter before the error
// counts once. It is written only on failure, and the partial tree is left for the caller to
// unload.
bool OsJsonParse(COsJsonImpl* a_pimpl, unsigned int* a_pu32ErrorPosition) {
  Parser parser(a_pimpl);
  if (parser.Deserialize()) return true;
  if (a_pu32ErrorPosition) *a_pu32ErrorPosition = parser.Position();
  return false;
}

#define JSON_BODY_OR(...) OS_BODY_OR_RETURN(m_posjsonimpl, OS_LOG_PROGRAM, "null impl...", __VA_ARGS__)

// The nothrow form leaves a null body instead of throwing when memory runs out, which is why the
// methods test the pointer before using it.
COsJson::COsJson() : m_posjsonimpl(new (std::nothrow) COsJsonImpl) {
  if (!m_posjsonimpl) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_posjsonimpl, (int)sizeof(COsJsonImpl),
           "COsJsonImpl");
}

COsJson::~COsJson() {
  if (!m_posjsonimpl) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_posjsonimpl);
  m_posjsonimpl->Unload();
  delete m_posjsonimpl;
  m_posjsonimpl = nullptr;
}

// The former document is dropped before the new text is looked at, so a failed load leaves an
// empty one. A null text is a valid empty document and succeeds, whereas an empty string fails in
// the parser.
bool COsJson::Load(const char* a_szJson, unsigned int* a_pu32ErrorPosition, bool a_blEdit) {
  JSON_BODY_OR(false);
  COsJsonImpl* m = m_posjsonimpl;
  if (a_pu32ErrorPosition) *a_pu32ErrorPosition = 0;
  m->Unload();
  if (!a_szJson) return a_blEdit ? OsJsonBuildEdit(m) : true;
  size_t bytes = strlen(a_szJson);
  // UTF-8 yields at most one wide character per byte. At four bytes each, 10 input bytes get 56
  // bytes, or 14 characters, which leaves room for the terminator.
  m->text = static_cast<wchar_t*>(OsMemAlloc(bytes * 4 + 16));
  if (!m->text) {
    OSLOG(OS_LOG_ERROR, "json>>> Load: OsMemAlloc failed...");
    return false;
  }
  // A byte sequence that is not valid UTF-8 ends the text there.  A whole
  // conversion answers the characters it wrote; after a refused byte the
  // answer is the bytes taken instead, and the text's own end tells.
  const int converted = COsLocale::CopyUnicodeFromUtf8(m->text, bytes + 2, a_szJson);
  // Relies on the zero-filled buffer. If two two-byte letters precede a bad byte, the answer is 4
  // but only 2 characters were written; the character at index 3 is then zero, so the answer is
  // rejected and wcslen gives 2. The range tests come first to keep the index inside the buffer.
  const bool whole = converted >= 0 && (size_t)converted <= bytes && m->text[converted] == 0 &&
                     (converted == 0 || m->text[converted - 1] != 0);
  m->length = whole ? (unsigned int)converted : (unsigned int)wcslen(m->text);
  if (!OsJsonParse(m, a_pu32ErrorPosition)) {
    OSLOGDBG(OS_LOG_INFO, "json>>> Load: Deserialize failed...");
    m->Unload();
    return false;
  }
  // The edit form is built from the parsed tree, so it can only follow a successful parse. If it
  // fails, the error position stays 0.
  if (a_blEdit && !OsJsonBuildEdit(m)) {
    OSLOG(OS_LOG_ERROR, "json>>> Load: EditJsonLoad failed...");
    m->Unload();
    return false;
  }
  return true;
}
