// Elements from outside read whole, then written again through the task
// writer.
#include "os/os_cosxmlrelay.h"

#include <climits>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosxml.h"
#include "os/os_cosxml_chars.h"
#include "os/os_cosxmltask.h"

namespace {

// No report nests deeper; the reader's own cursor stack ends not far below.
const unsigned int kDeepest = 32;
const int kNameSize = 256;
// The element around a text read on its own.
const char kOpen[] = "<relay>";
const char kClose[] = "</relay>";

bool IsNameStart(unsigned char a_c) { return (a_c >= 'a' && a_c <= 'z') || (a_c >= 'A' && a_c <= 'Z') || a_c == '_'; }
bool IsNamePart(unsigned char a_c) { return IsNameStart(a_c) || (a_c >= '0' && a_c <= '9') || a_c == '-' || a_c == '.'; }

// Names of the plain kind only (ASCII, no prefix): the names of this
// system's dialect are words.
bool IsElementName(const char* a_szName) {
  if (!a_szName || !IsNameStart((unsigned char)a_szName[0])) return false;
  for (const char* at = a_szName + 1; *at; ++at)
    if (!IsNamePart((unsigned char)*at)) return false;
  return true;
}

bool NeedsReplacement(const std::string& a_sText) {
  return OsXmlCharsCleanLength(a_sText.data(), a_sText.size()) != a_sText.size();
}

void LogReplaced(const char* a_szWhat, const char* a_szName) {
  OSLOG(OS_LOG_ERROR, "relay>>> %s: characters XML does not take in <%s> are replaced...", a_szWhat, a_szName);
}

}  // namespace

COsXmlRelay::COsXmlRelay(const char* a_szWhat) : m_sWhat(a_szWhat ? a_szWhat : "a report") {}

// The cursor's element into the list: a text when it holds no element,
// else its elements between its opening and its closing.
bool COsXmlRelay::Walk(COsXml* a_posxml, unsigned int a_u32Depth, std::vector<Item>* a_paitem) const {
  if (a_u32Depth >= kDeepest) {
    OSLOG(OS_LOG_ERROR, "relay>>> %s nests deeper than %u...", m_sWhat.c_str(), kDeepest);
    return false;
  }
  char name[kNameSize];
  if (a_posxml->NodeGetName(name, sizeof name) != OS_STS_SUCCESS || !IsElementName(name)) {
    OSLOG(OS_LOG_ERROR, "relay>>> %s holds an element name XML does not take...", m_sWhat.c_str());
    return false;
  }
  if (a_posxml->NodePush() != OS_STS_SUCCESS) return false;
  const bool leaf = a_posxml->NodeChild() != OS_STS_SUCCESS;
  if (leaf) {
    a_posxml->NodePop();
    int offset = 0, size = 0;
    if (a_posxml->NodeGetContentLocation(&offset, &size) != OS_STS_SUCCESS || size < 0) return false;
    std::string text((size_t)size + 1, '\0');
    if (a_posxml->NodeGetContent(&text[0], (int)text.size()) != OS_STS_SUCCESS) return false;
    text.resize((size_t)size);
    if (NeedsReplacement(text)) LogReplaced(m_sWhat.c_str(), name);
    a_paitem->push_back({OS_XML_RELAY_TEXT, a_u32Depth, name, std::move(text)});
    return true;
  }
  a_paitem->push_back({OS_XML_RELAY_OPEN, a_u32Depth, name, std::string()});
  bool ok = true;
  do {
    ok = Walk(a_posxml, a_u32Depth + 1, a_paitem);
  } while (ok && a_posxml->NodeSibling() == OS_STS_SUCCESS);
  a_posxml->NodePop();
  a_paitem->push_back({OS_XML_RELAY_CLOSE, a_u32Depth, name, std::string()});
  return ok;
}

// All or nothing: the items of a read that fails are dropped.
bool COsXmlRelay::ReadCursor(COsXml* a_posxml, bool a_blChildren) {
  if (!a_posxml || a_posxml->NodePush() != OS_STS_SUCCESS) return false;
  std::vector<Item> items;
  bool ok = true;
  if (!a_blChildren) {
    ok = Walk(a_posxml, 0, &items);
  } else if (a_posxml->NodeChild() == OS_STS_SUCCESS) {
    do {
      ok = Walk(a_posxml, 0, &items);
    } while (ok && a_posxml->NodeSibling() == OS_STS_SUCCESS);
  }
  a_posxml->NodePop();
  if (!ok) return false;
  m_aitem.insert(m_aitem.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  return true;
}

bool COsXmlRelay::ReadElement(COsXml* a_posxml) { return ReadCursor(a_posxml, false); }

bool COsXmlRelay::ReadChildren(COsXml* a_posxml) { return ReadCursor(a_posxml, true); }

// The text inside an element of our own, which must be the document's only
// one: a text that closes it early and opens another is no text of
// elements.
bool COsXmlRelay::Read(const char* a_szText) {
  const std::string wrapped = std::string(kOpen) + (a_szText ? a_szText : "") + kClose;
  COsXml document;
  bool ok = wrapped.size() < (size_t)INT_MAX &&
            document.DocumentLoad(wrapped.c_str(), (int)wrapped.size()) == OS_STS_SUCCESS &&
            document.NodeRewind() == OS_STS_SUCCESS;
  if (ok) {
    document.NodePush();
    ok = document.NodeSibling() != OS_STS_SUCCESS;
    document.NodePop();
  }
  if (!ok) {
    OSLOG(OS_LOG_ERROR, "relay>>> %s does not parse...", m_sWhat.c_str());
    return false;
  }
  return ReadChildren(&document);
}

void COsXmlRelay::Write(COsXmlTask* a_posxmltask, unsigned int a_u32Depth) const {
  for (const Item& item : m_aitem) {
    switch (item.eitem) {
      case OS_XML_RELAY_OPEN:
        a_posxmltask->StartCommand(item.sName.c_str(), a_u32Depth + item.u32Depth);
        break;
      case OS_XML_RELAY_TEXT:
        a_posxmltask->AddElementText(item.sName.c_str(), item.sText.c_str());
        break;
      case OS_XML_RELAY_CLOSE:
        a_posxmltask->FinalizeCommand(item.sName.c_str());
        break;
    }
  }
}

// As the task writer lays its lines out; a text goes into CDATA when it
// holds markup, as AddElementText puts it.
std::string COsXmlRelay::Text(unsigned int a_u32Depth) const {
  std::string text;
  auto append = [&text](const char* a_pPiece, size_t a_u64Length) { text.append(a_pPiece, a_u64Length); };
  for (const Item& item : m_aitem) {
    text.append(a_u32Depth + item.u32Depth, '\t');
    text += item.eitem == OS_XML_RELAY_CLOSE ? "</" : "<";
    text += item.sName;
    text += '>';
    if (item.eitem == OS_XML_RELAY_TEXT) {
      if (item.sText.find_first_of("<>&") != std::string::npos)
        OsXmlCdataCharsPieces(item.sText.c_str(), append);
      else
        OsXmlCharsPieces(item.sText.data(), item.sText.size(), append);
      text += "</" + item.sName + '>';
    }
    text += '\n';
  }
  return text;
}
