// The JSON document written out: as XML, through the edit list as
// pretty-printed JSON, and as a dump to the debug log.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "os/os_cosjsonimpl.h"
#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// Writes the node tree in three forms, taking siblings in a loop and children by recursion. GetXml
// and Dump read straight from the nodes through ReadName and ReadValue, with one work buffer
// shared by all levels. The edit form takes two steps: OsJsonBuildEdit copies the tree into nested
// lists of BuildJson entries, and EditMakeString later writes those lists as text. EditMakeString
// therefore fails while no list exists, and OsJsonFreeEdit must release the nested lists together
// with the outer one.
char TypeLetter(EPROPERTYTYPE a_eType) {
  switch (a_eType) {
    case PROPERTY_TYPE_ARRAY: return 'a';
    case PROPERTY_TYPE_OBJECT: return 'o';
    case PROPERTY_TYPE_STRING: return 's';
    case PROPERTY_TYPE_BOOLEAN: return 'b';
    case PROPERTY_TYPE_NUMBER: return 'n';
    case PROPERTY_TYPE_NULL: return 'u';
    default: return 'z';
  }
}

// A JSON name becomes part of an element name: anything that cannot stand
// in an XML name is replaced, so outside text never turns into markup.
void AppendElementName(std::string* a_pout, const Property* a_pnode, const char* a_szName) {
  // A nameless node gets a single letter: o for an object, a for an array, z for the rest. A named
  // one gets its type letter, a colon and the name, so a string called first name becomes
  // s:first_name.
  if (!a_szName[0]) {
    a_pout->push_back(a_pnode->type == PROPERTY_TYPE_OBJECT ? 'o' : a_pnode->type == PROPERTY_TYPE_ARRAY ? 'a' : 'z');
    return;
  }
  a_pout->push_back(TypeLetter(a_pnode->type));
  a_pout->push_back(':');
  size_t taken = 0;
  for (const char* p = a_szName; *p && taken < 510; ++p, ++taken) {
    unsigned char c = (unsigned char)*p;
    bool plain = c >= 0x80 || isalnum(c) || c == '_' || c == '-' || c == '.';
    a_pout->push_back(plain ? (char)c : '_');
  }
}

// Value text goes in as it is unless it holds markup; then it goes into a
// CDATA section with any "]]>" split.
void AppendContent(std::string* a_pout, const char* a_szValue) {
  if (!strpbrk(a_szValue, "<>&")) {
    a_pout->append(a_szValue);
    return;
  }
  a_pout->append("<![CDATA[");
  for (const char* p = a_szValue; *p;) {
    const char* hit = strstr(p, "]]>");
    if (!hit) {
      a_pout->append(p);
      break;
    }
    // The two square brackets stay in the section being closed and the angle bracket starts the
    // next one, so neither holds the full end mark. A parser that joins the sections gets the
    // value back unchanged.
    a_pout->append(p, hit - p);
    a_pout->append("]]]]><![CDATA[>");
    p = hit + 3;
  }
  a_pout->append("]]>");
}

bool WriteXml(const COsJsonImpl* a_pm, const Property* a_pnode, std::string* a_pout, char* a_szWork,
              unsigned int a_u32WorkSize) {
  char name[512];
  for (const Property* n = a_pnode; n; n = n->next) {
    if (!a_pm->ReadName(n, name, sizeof name)) return false;
    std::string element;
    AppendElementName(&element, n, name);
    a_pout->append("<").append(element).append(">");
    // Deeper levels reuse the work buffer, so a leaf's value is written out before anything else
    // is read. The value of a node with children is simply overwritten; an array or object without
    // children has its own value text written.
    if (!a_pm->ReadValue(n, a_szWork, a_u32WorkSize, nullptr, nullptr)) return false;
    if (n->child) {
      if (!WriteXml(a_pm, n->child, a_pout, a_szWork, a_u32WorkSize)) return false;
    } else {
      AppendContent(a_pout, a_szWork);
    }
    a_pout->append("</").append(element).append(">");
  }
  return true;
}

void SpanToWide(const COsJsonImpl* a_pm, unsigned int a_u32Start, unsigned int a_u32Length, wchar_t* a_szOut,
                unsigned int a_u32Size) {
  unsigned int n = a_u32Length < a_u32Size - 1 ? a_u32Length : a_u32Size - 1;
  wmemcpy(a_szOut, a_pm->text + a_u32Start, n);
  a_szOut[n] = 0;
}

bool FillEdit(const COsJsonImpl* a_pm, const Property* a_pnode, COsLnk* a_plist) {
  for (const Property* n = a_pnode; n; n = n->next) {
    if (n->type < PROPERTY_TYPE_ARRAY || n->type > PROPERTY_TYPE_NULL) {
      OSLOG(OS_LOG_ERROR, "unrecognized property...%d", (int)n->type);
      return false;
    }
    BuildJson entry;
    memset(&entry, 0, sizeof entry);
    entry.type = n->type;
    SpanToWide(a_pm, n->nameStart, n->nameLength, entry.name, 128);
    const bool container = n->type == PROPERTY_TYPE_ARRAY || n->type == PROPERTY_TYPE_OBJECT;
    if (!container) {
      // Up to 126 characters stay in the entry's own array of 128; from 127 on the value gets a
      // block of its length plus one for the terminator. Names and values keep their quotes here.
      if (n->valueLength <= 126) {
        SpanToWide(a_pm, n->valueStart, n->valueLength, entry.value, 128);
      } else {
        entry.separateValue = static_cast<wchar_t*>(OsMemAlloc(sizeof(wchar_t) * (n->valueLength + 1)));
        if (!entry.separateValue) {
          OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
          return false;
        }
        SpanToWide(a_pm, n->valueStart, n->valueLength, entry.separateValue, n->valueLength + 1);
      }
    } else {
      entry.nested = OsMemNew(COsLnk, sizeof(BuildJson), 8);
      if (!entry.nested) return false;
    }
    // Until Add succeeds, the block and the nested list belong to this entry, so both are released
    // here. Afterwards the list holds the pointers, and a later failure leaves them to
    // OsJsonFreeEdit.
    if (!a_plist->Add(&entry)) {
      OsMemFree(entry.separateValue);
      OsMemDelete(entry.nested);
      return false;
    }
    if (container && !FillEdit(a_pm, n->child, entry.nested)) return false;
  }
  return true;
}

const unsigned int kEditChars = 65536;

bool WriteEdit(COsLnk* a_plist, int a_iLevel, wchar_t* a_szText) {
  static const char kBlanks[] = "                                                                            "
                                "                                                                          ";
  int indent = a_iLevel * 4 < 149 ? a_iLevel * 4 : 149;
  bool ok = true;
  // A failure ends the loop through ok instead of returning, so that Unlock is still reached.
  for (void* p = a_plist->GetFirstAndLock(__func__, __FILE__, __LINE__, true); p && ok; p = a_plist->GetNext(p)) {
    BuildJson* e = static_cast<BuildJson*>(p);
    size_t used = wcslen(a_szText);
    size_t room = kEditChars - used;
    wchar_t* at = a_szText + used;
    const bool named = e->name[0] != 0;
    if (e->type == PROPERTY_TYPE_ARRAY || e->type == PROPERTY_TYPE_OBJECT) {
      wchar_t open = e->type == PROPERTY_TYPE_ARRAY ? L'[' : L'{', close = e->type == PROPERTY_TYPE_ARRAY ? L']' : L'}';
      if (named)
        swprintf(at, room, L"%.*s%ls: %lc\n", indent, kBlanks, e->name, open);
      else
        swprintf(at, room, L"%.*s%lc\n", indent, kBlanks, open);
      ok = WriteEdit(e->nested, a_iLevel + 1, a_szText);
      used = wcslen(a_szText);
      swprintf(a_szText + used, kEditChars - used, L"%.*s%lc,\n", indent, kBlanks, close);
    } else if (e->type >= PROPERTY_TYPE_STRING && e->type <= PROPERTY_TYPE_NULL) {
      swprintf(at, room, L"%.*s%ls: %ls,\n", indent, kBlanks, e->name, e->value);
    } else {
      ok = false;
    }
  }
  a_plist->Unlock();
  // The last entry of a level carries no comma.
  size_t len = wcslen(a_szText);
  // Entries are written with a comma and a line break, and only the end of the level shows which
  // was last. An empty level ends in its opening bracket and a line break, so nothing is removed.
  if (len >= 2 && a_szText[len - 2] == L',' && a_szText[len - 1] == L'\n') {
    a_szText[len - 2] = L'\n';
    a_szText[len - 1] = 0;
  }
  return ok;
}

void DumpLine(bool a_blConsole, const char* a_szLine) {
  OSLOG(OS_LOG_ERROR, "%s", a_szLine);
  if (a_blConsole) printf("%s\r\n", a_szLine);
}

bool DumpNodes(const COsJsonImpl* a_pm, const Property* a_pnode, int a_iDepth, bool a_blConsole, char* a_szWork,
               unsigned int a_u32WorkSize, int* a_piFailedDepth) {
  static const char kBlanks[] = "                                                                                ";
  int indent = a_iDepth * 4 < 80 ? a_iDepth * 4 : 80;
  int number = 0;
  char name[512], line[1024];
  for (const Property* n = a_pnode; n; n = n->next) {
    if (!a_pm->ReadName(n, name, sizeof name) || !a_pm->ReadValue(n, a_szWork, 65536, nullptr, nullptr)) {
      *a_piFailedDepth = a_iDepth;
      return false;
    }
    if (n == a_pm->root) snprintf(name, sizeof name, "root");
    char* w = a_szWork;
    // Compacts in place, since the write position never passes the read position. Line feeds
    // become $ and other control characters are dropped: a, carriage return, line feed, tab, b
    // ends as a$b.
    for (char* r = a_szWork; *r; ++r) {
      if (*r == '\n') *w++ = '$';
      else if (!iscntrl((unsigned char)*r)) *w++ = *r;
    }
    *w = 0;
    // Only nameless siblings are counted, starting at 0, so nameless array elements show their
    // index.
    if (name[0])
      snprintf(line, sizeof line, "%.*s%s: %s", indent, kBlanks, name, a_szWork);
    else
      snprintf(line, sizeof line, "%.*s%d: %s", indent, kBlanks, number++, a_szWork);
    DumpLine(a_blConsole, line);
    if (n->child &&
        !DumpNodes(a_pm, n->child, a_iDepth + 1, a_blConsole, a_szWork, a_u32WorkSize, a_piFailedDepth))
      return false;
  }
  return true;
}

}  // namespace

// Nested lists are freed before the list whose entries point to them. The null check ends the
// recursion at entries that have no nested list.
void OsJsonFreeEdit(COsLnk* a_plnk) {
  if (!a_plnk) return;
  for (void* p = a_plnk->GetFirstAndLock(__func__, __FILE__, __LINE__, true); p; p = a_plnk->GetNext(p)) {
    BuildJson* e = static_cast<BuildJson*>(p);
    OsMemFree(e->separateValue);
    OsJsonFreeEdit(e->nested);
  }
  a_plnk->Unlock();
  OsMemDelete(a_plnk);
}

bool OsJsonBuildEdit(COsJsonImpl* a_pm) {
  if (!a_pm->edit) {
    a_pm->edit = OsMemNew(COsLnk, sizeof(BuildJson), 8);
    if (!a_pm->edit) return false;
  }
  // The entries are added to a list that already exists. On failure the whole list goes, including
  // what it held before, and edit is null again, so EditMakeString cannot write half a tree.
  if (a_pm->root && !FillEdit(a_pm, a_pm->root, a_pm->edit)) {
    OsJsonFreeEdit(a_pm->edit);
    a_pm->edit = nullptr;
    return false;
  }
  return true;
}

bool COsJson::GetXml(char** a_pszXml) {
  if (!m_posjsonimpl) {
    OSLOG(OS_LOG_PROGRAM, "null impl...");
    return false;
  }
  if (!a_pszXml || !m_posjsonimpl->root) return false;
  COsJsonImpl* m = m_posjsonimpl;
  // Allows four bytes for each character, the most UTF-8 needs, plus the terminator: 10 characters
  // give 41. Each value is a span of the same text, so one buffer serves every node.
  unsigned int workSize = m->length * 4 + 1;
  char* work = static_cast<char*>(OsMemAlloc(workSize));
  if (!work) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return false;
  }
  // Built whole first, then handed out in a block of exactly its size, so
  // that no element is ever cut off.
  std::string xml;
  bool ok = WriteXml(m, m->root, &xml, work, workSize);
  OsMemFree(work);
  if (!ok) return false;
  char* out = static_cast<char*>(OsMemAlloc(xml.size() + 1));
  if (!out) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return false;
  }
  memcpy(out, xml.c_str(), xml.size() + 1);
  *a_pszXml = out;
  return true;
}

// A buffer passed in must be terminated and have room for 65536 wide characters, because the
// output is appended to what it holds. For a null pointer a block is allocated, and the caller
// receives it even when the result is false.
bool COsJson::EditMakeString(wchar_t** a_pszText) {
  if (!m_posjsonimpl) {
    OSLOG(OS_LOG_PROGRAM, "null impl...");
    return false;
  }
  if (!m_posjsonimpl->edit || !a_pszText) return false;
  if (!*a_pszText) {
    *a_pszText = static_cast<wchar_t*>(OsMemAlloc(sizeof(wchar_t) * kEditChars));
    if (!*a_pszText) {
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
      return false;
    }
  }
  return WriteEdit(m_posjsonimpl->edit, 0, *a_pszText);
}

bool COsJson::EditAdd(const char*, const char*, const char*, EPROPERTYTYPE) {
  if (!m_posjsonimpl) {
    OSLOG(OS_LOG_PROGRAM, "null impl...");
    return false;
  }
  return true;
}

void COsJson::EditClear() {
  if (!m_posjsonimpl) {
    OSLOG(OS_LOG_PROGRAM, "null impl...");
    return;
  }
  OsJsonFreeEdit(m_posjsonimpl->edit);
  m_posjsonimpl->edit = nullptr;
}

void COsJson::Dump(bool a_blConsole) {
  if (!m_posjsonimpl) {
    OSLOG(OS_LOG_PROGRAM, "null impl...");
    return;
  }
  char* work = static_cast<char*>(OsMemAlloc(0x100000));
  if (!work) {
    OSLOG(OS_LOG_ERROR, "json>>> Dump: OsMemAlloc failed...");
    return;
  }
  // Set at the node that could not be read and passed up unchanged, with the root at depth 0.
  int failedDepth = 0;
  if (m_posjsonimpl->root &&
      !DumpNodes(m_posjsonimpl, m_posjsonimpl->root, 0, a_blConsole, work, 0x100000, &failedDepth)) {
    if (a_blConsole) printf("\r\nerror>>> %d\r\n", failedDepth);
    OSLOG(OS_LOG_ERROR, "%s", "");
    OSLOG(OS_LOG_ERROR, "json>>> Dump: error>>> %d", failedDepth);
  }
  OsMemFree(work);
}
