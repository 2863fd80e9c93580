// The callback-template dispatcher: a template of the same shape as the
// documents to read names, per element, the handlers to call when a matching
// element starts, ends, is not described or arrives out of order.  Handler
// names are bound once per template, to exported static members found by
// their mangled names in this library's own symbol table; each document is
// then walked together with the template.
#include <climits>
#include <cstdio>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml_impl.h"

// Tracked memory of the dispatcher's tables is of the shared kind.
#define XmlTableAlloc(size) (g_posmem ? g_posmem->Alloc((size), __FILE__, __LINE__, OS_LOG_MEM_SHARED) : nullptr)
#define XmlTableFree(ptr) \
  do { if (g_posmem && (ptr)) g_posmem->Free((ptr), __FILE__, __LINE__, OS_LOG_MEM_SHARED); } while (0)

namespace {

enum : int { XML_LINK_NEXT = 0, XML_LINK_CHILD = 1, XML_LINK_PARENT = 2, XML_LINKS = 3 };

bool IsHexText(const char* a_sz, size_t a_u32Length) {
  if (a_u32Length == 0) return false;
  for (size_t i = 0; i < a_u32Length; ++i) {
    char c = a_sz[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

uintptr_t ReadHexText(const char* a_sz, size_t a_u32Length) {
  uintptr_t value = 0;
  for (size_t i = 0; i < a_u32Length; ++i) {
    char c = a_sz[i];
    int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + (uintptr_t)digit;
  }
  return value;
}

// "0x" followed by hexadecimal digits, and nothing else.
bool IsHexLiteral(const char* a_sz, size_t a_u32Length, bool a_blAnyCase) {
  return a_u32Length > 2 && a_sz[0] == '0' && (a_sz[1] == 'x' || (a_blAnyCase && a_sz[1] == 'X')) &&
         IsHexText(a_sz + 2, a_u32Length - 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration and binding.

EOSSTS COsXmlImpl::DispatchAddObject(const char* a_szObjectName, const char* a_szClassName,
                                     void* a_pvDispatchObj) {
  if (!a_szObjectName || !a_szObjectName[0]) {
    OSLOG(OS_LOG_PROGRAM, "a_szObjectName is null or empty...");
    return OS_STS_FAIL;
  }
  if (!a_szClassName || !a_szClassName[0]) {
    OSLOG(OS_LOG_PROGRAM, "a_szClassName is null or empty...");
    return OS_STS_FAIL;
  }
  if (!a_pvDispatchObj) {
    OSLOG(OS_LOG_PROGRAM, "a_pvDispatchObj is null...");
    return OS_STS_FAIL;
  }
  if (!m_aDispatchObjects) {
    m_aDispatchObjects = static_cast<OsXmlDispatchObject*>(
        XmlTableAlloc(sizeof(OsXmlDispatchObject) * (OS_XML_DISPATCH_MAP_STEP + 1)));
    if (!m_aDispatchObjects) {
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      return OS_STS_FAIL;
    }
    memset(m_aDispatchObjects, 0, sizeof(OsXmlDispatchObject) * (OS_XML_DISPATCH_MAP_STEP + 1));
    m_lAllocatedDispatchObjects = OS_XML_DISPATCH_MAP_STEP;
  }
  // The last entry always stays free: it ends every search.
  int free = 0;
  while (free < m_lAllocatedDispatchObjects - 1 && m_aDispatchObjects[free].pvObject) ++free;
  if (free >= m_lAllocatedDispatchObjects - 1) {
    const int capacity = m_lAllocatedDispatchObjects + OS_XML_DISPATCH_MAP_STEP;
    OSLOGDBG(OS_LOG_INFO, "xml>>> growing the dispatch object map...%d -> %d", m_lAllocatedDispatchObjects,
             capacity);
    OsXmlDispatchObject* map =
        static_cast<OsXmlDispatchObject*>(XmlTableAlloc(sizeof(OsXmlDispatchObject) * (capacity + 1)));
    if (!map) {
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      return OS_STS_FAIL;
    }
    memset(map, 0, sizeof(OsXmlDispatchObject) * (capacity + 1));
    memcpy(map, m_aDispatchObjects, sizeof(OsXmlDispatchObject) * m_lAllocatedDispatchObjects);
    XmlTableFree(m_aDispatchObjects);
    m_aDispatchObjects = map;
    m_lAllocatedDispatchObjects = capacity;
    while (free < m_lAllocatedDispatchObjects - 1 && m_aDispatchObjects[free].pvObject) ++free;
    if (free >= m_lAllocatedDispatchObjects - 1) {
      OSLOG(OS_LOG_PROGRAM, "xml>>> DispatchAddObject failed...");
      return OS_STS_FAIL;
    }
  }
  m_aDispatchObjects[free] = {a_szObjectName, a_szClassName, a_pvDispatchObj};
  return OS_STS_SUCCESS;
}

// One 'object.function' value.
EOSSTS COsXmlImpl::BindValue(COsFile* a_posfileSymbols, const char* a_szValue, void** a_ppvObject,
                             OsXmlCallbackFunction* a_pfn) {
  const char* dot = strchr(a_szValue, '.');
  if (!dot) {
    OSLOG(OS_LOG_PROGRAM, "callback property must be 'object.function'...");
    return OS_STS_FAIL;
  }
  const size_t objectLength = (size_t)(dot - a_szValue);
  void* object = nullptr;
  const char* className = nullptr;
  if (IsHexLiteral(a_szValue, objectLength, true)) {
    object = reinterpret_cast<void*>(ReadHexText(a_szValue + 2, objectLength - 2));
  } else {
    if (!m_aDispatchObjects) {
      OSLOG(OS_LOG_PROGRAM, "Must call DispatchAddObject first (null list)...");
      return OS_STS_FAIL;
    }
    const OsXmlDispatchObject* entry = m_aDispatchObjects;
    while (entry->pvObject && strncmp(entry->szObjectName, a_szValue, objectLength) != 0) ++entry;
    if (!entry->pvObject) {
      OSLOG(OS_LOG_PROGRAM,
            "could not find <%.*s> in object list. Declare objects in DispatchAddObject() before calling "
            "DispatchLoad()",
            (int)objectLength, a_szValue);
      return OS_STS_FAIL;
    }
    object = entry->pvObject;
    className = entry->szClassName;
  }
  if (!object) {
    OSLOG(OS_LOG_PROGRAM, "object <%.*s> evaluates to NULL ", (int)objectLength, a_szValue);
    return OS_STS_FAIL;
  }

  const char* function = dot + 1;
  char symbol[OS_XML_SYMBOL_SIZE] = "";
  OsXmlCallbackFunction callback = nullptr;
  if (IsHexLiteral(function, strlen(function), false)) {
    callback = reinterpret_cast<OsXmlCallbackFunction>(ReadHexText(function + 2, strlen(function) - 2));
  } else {
    int written = className ? snprintf(symbol, sizeof symbol, "%s_%s", className, function)
                            : snprintf(symbol, sizeof symbol, "%s", function);
    if (written >= 0 && (size_t)written < sizeof symbol)
      callback = reinterpret_cast<OsXmlCallbackFunction>(
          a_posfileSymbols->SharedLibraryGetProc(symbol, m_hModule, OS_FILE_MANGLE_OSXMLCALLBACK));
  }
  if (!callback) {
    OSLOG(OS_LOG_PROGRAM, "callback function <%s> evaluates to NULL", symbol);
    return OS_STS_FAIL;
  }
  *a_ppvObject = object;
  *a_pfn = callback;
  return OS_STS_SUCCESS;
}

// Next sibling, first child and parent of every template element, so that
// the walk moves through the template without searching.
EOSSTS COsXmlImpl::BuildTemplateLinks() {
  COsXmlImpl* tpl = m_posxmlTemplate->m_posxmlimpl;
  const int count = tpl->m_lAtomsInUse;
  OsMemFree(m_alTemplateLinks);
  m_alTemplateLinks = static_cast<int*>(OsMemAlloc(sizeof(int) * XML_LINKS * (count + 1)));
  if (!m_alTemplateLinks) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  int parentAt[OS_XML_MAX_DEPTH];
  for (int i = 0; i < count; ++i) {
    int* link = &m_alTemplateLinks[XML_LINKS * i];
    link[XML_LINK_NEXT] = link[XML_LINK_CHILD] = link[XML_LINK_PARENT] = -1;
    const OsXmlAtom& atom = tpl->m_aAtoms[i];
    if (atom.eosxmltype != OS_XML_TYPE_TAG) continue;
    link[XML_LINK_NEXT] = tpl->NextSiblingIndex(i, nullptr);
    link[XML_LINK_CHILD] = tpl->FirstChildIndex(i);
    parentAt[atom.lDepth] = i;
    link[XML_LINK_PARENT] = atom.lDepth > 0 ? parentAt[atom.lDepth - 1] : -1;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsXmlImpl::BindTemplate() {
  COsXmlImpl* tpl = m_posxmlTemplate->m_posxmlimpl;
  // Handlers are exported static members found by their mangled names in
  // the module the template was loaded for.
  COsFile symbols;
  char value[OS_XML_BINDING_VALUE_SIZE];
  int elements = 0;
  for (int i = 0; i < tpl->m_lAtomsInUse; ++i) {
    OsXmlAtom* atom = &tpl->m_aAtoms[i];
    if (atom->eosxmltype != OS_XML_TYPE_TAG) continue;
    OsXmlCallbacks* binding = &m_aCallbacks[elements++];
    atom->pCallbacks = binding;
    const int parent = m_alTemplateLinks[XML_LINKS * i + XML_LINK_PARENT];
    const OsXmlCallbacks* inherited = parent >= 0 ? tpl->m_aAtoms[parent].pCallbacks : nullptr;

    if (tpl->AtomProperty(atom, "enter", value, sizeof value) == OS_STS_SUCCESS &&
        BindValue(&symbols, value, &binding->pvObjectEnter, &binding->osxmlcallbackfunctionEnter) != OS_STS_SUCCESS)
      return OS_STS_FAIL;
    if (tpl->AtomProperty(atom, "exit", value, sizeof value) == OS_STS_SUCCESS &&
        BindValue(&symbols, value, &binding->pvObjectExit, &binding->osxmlcallbackfunctionExit) != OS_STS_SUCCESS)
      return OS_STS_FAIL;
    if (tpl->AtomProperty(atom, "unknown", value, sizeof value) == OS_STS_SUCCESS) {
      if (BindValue(&symbols, value, &binding->pvObjectUnknown, &binding->osxmlcallbackfunctionUnknown) != OS_STS_SUCCESS)
        return OS_STS_FAIL;
    } else if (inherited) {
      binding->pvObjectUnknown = inherited->pvObjectUnknown;
      binding->osxmlcallbackfunctionUnknown = inherited->osxmlcallbackfunctionUnknown;
    }
    if (tpl->AtomProperty(atom, "unordered", value, sizeof value) == OS_STS_SUCCESS) {
      if (BindValue(&symbols, value, &binding->pvObjectUnordered, &binding->osxmlcallbackfunctionUnordered) !=
          OS_STS_SUCCESS)
        return OS_STS_FAIL;
    } else if (inherited) {
      binding->pvObjectUnordered = inherited->pvObjectUnordered;
      binding->osxmlcallbackfunctionUnordered = inherited->osxmlcallbackfunctionUnordered;
    }
    if (tpl->AtomProperty(atom, "user", value, sizeof value) == OS_STS_SUCCESS) {
      const size_t length = strlen(value);
      binding->pvNameArg = IsHexLiteral(value, length, false)
                               ? reinterpret_cast<void*>(ReadHexText(value + 2, length - 2))
                               : symbols.SharedLibraryGetProc(value, m_hModule, OS_FILE_MANGLE_OSXMLCALLBACK);
    }
  }
  if (elements >= tpl->m_lAtomsInUse) OSLOG(OS_LOG_PROGRAM, "xml>>> we overflowed our callback array...");
  return OS_STS_SUCCESS;
}

EOSSTS COsXmlImpl::DispatchLoad(const char* a_szTemplate, int a_lTemplateLength, void* a_hModule) {
  if (!a_szTemplate) {
    OSLOG(OS_LOG_PROGRAM, "a_szTemplate is NULL...");
    return OS_STS_FAIL;
  }
  if (!m_posxmlTemplate) {
    m_posxmlTemplate = OsMemNew(COsXml);
    if (!m_posxmlTemplate) {
      OSLOG(OS_LOG_PROGRAM, "new failed...");
      return OS_STS_FAIL;
    }
  }
  m_posxmlTemplate->SetAtomIncrement(m_lDispatchAtomIncrement);
  m_hModule = a_hModule;
  m_blTemplateBound = false;
  if (!m_posxmlTemplate->m_posxmlimpl || m_posxmlTemplate->DocumentLoad(a_szTemplate, a_lTemplateLength) != 0) {
    OSLOG(OS_LOG_PROGRAM, "DocumentLoad failed...");
    return OS_STS_FAIL;
  }
  COsXmlImpl* tpl = m_posxmlTemplate->m_posxmlimpl;
  XmlTableFree(m_aCallbacks);
  const size_t tableSize = sizeof(OsXmlCallbacks) * (tpl->m_lAtomsInUse + 1);
  m_aCallbacks = static_cast<OsXmlCallbacks*>(XmlTableAlloc(tableSize));
  if (!m_aCallbacks) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  memset(m_aCallbacks, 0, tableSize);
  if (BuildTemplateLinks() != OS_STS_SUCCESS) return OS_STS_FAIL;
  // A template without elements has nothing to walk with.
  m_blTemplateBound = tpl->m_lAtomsInUse > 0;
  EOSSTS sts = BindTemplate();
  if (tpl->m_lAtomsInUse > 0) tpl->Rewind();
  return sts;
}

EOSSTS COsXmlImpl::DispatchFree() {
  if (m_posxmlTemplate) OsMemDelete(m_posxmlTemplate);
  XmlTableFree(m_aCallbacks);
  m_aCallbacks = nullptr;
  XmlTableFree(m_aDispatchObjects);
  m_aDispatchObjects = nullptr;
  m_lAllocatedDispatchObjects = 0;
  OsMemFree(m_alTemplateLinks);
  m_alTemplateLinks = nullptr;
  m_blTemplateBound = false;
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The walk.

namespace {

// What one walk needs at hand.  The atom array, the text and the cursor top
// are read once: handlers may move the cursor (and put it back) but never
// load another document into the object they are walking.
struct XmlWalkContext {
  OsXmlAtom* atoms;
  int inUse;
  char* text;
  OsXmlAtom** cursorTop;
  COsXml* owner;
  void* arg;
};

// The first child element of the element at the index, or -1; the search
// stops past the element's attributes, where a search for its next sibling
// can begin when it has no child.
inline int WalkFirstChild(const XmlWalkContext& a_ctx, int a_lIndex, int* a_plAfter) {
  const OsXmlAtom* atoms = a_ctx.atoms;
  const int depth = atoms[a_lIndex].lDepth;
  int j = a_lIndex + 1;
  while (j < a_ctx.inUse && atoms[j].eosxmltype == OS_XML_TYPE_PROPERTY &&
         (atoms[j].lDepth == depth || atoms[j].lDepth == depth + 1))
    ++j;
  *a_plAfter = j;
  return (j < a_ctx.inUse && atoms[j].eosxmltype == OS_XML_TYPE_TAG && atoms[j].lDepth == depth + 1) ? j : -1;
}

// The next element of the given depth from the index on, and where the
// search stopped (the end of the subtree it crossed).
inline int WalkSiblingFrom(const XmlWalkContext& a_ctx, int a_lFrom, int a_lDepth, int* a_plStop) {
  const OsXmlAtom* atoms = a_ctx.atoms;
  int j = a_lFrom;
  for (; j < a_ctx.inUse; ++j) {
    if (atoms[j].lDepth > a_lDepth) continue;
    if (atoms[j].lDepth < a_lDepth) break;
    if (atoms[j].eosxmltype == OS_XML_TYPE_TAG) break;
  }
  *a_plStop = j;
  return (j < a_ctx.inUse && atoms[j].lDepth == a_lDepth) ? j : -1;
}

// Calls a bound pair for the document element at the index, with the cursor
// standing on it and its name and content terminated in place for the call.
// The content always ends after the name, so the two terminators never meet.
inline EOSSTS WalkCall(const XmlWalkContext& a_ctx, void* a_pvObject, OsXmlCallbackFunction a_pfn,
                       void* a_pvNameArg, int a_lAtom, int a_lLevel) {
  if (!a_pvObject || !a_pfn) return OS_STS_SUCCESS;
  OsXmlAtom* atom = &a_ctx.atoms[a_lAtom];
  *a_ctx.cursorTop = atom;
  char* const name = a_ctx.text + atom->szName;
  char* const content = a_ctx.text + atom->szData;
  const int nameLength = atom->lName;
  const int contentLength = atom->lData;
  const char nameFix = name[nameLength];
  const char contentFix = content[contentLength];
  name[nameLength] = 0;
  content[contentLength] = 0;
  OsXmlCallback record = {a_pvObject, a_ctx.owner, a_lLevel, name, content, a_pvNameArg, a_ctx.arg};
  EOSSTS sts = a_pfn(&record);
  content[contentLength] = contentFix;
  name[nameLength] = nameFix;
  return sts;
}

}  // namespace

#define XML_CALL(binding, pair, atom, level)                                                                     \
  do {                                                                                                           \
    const OsXmlCallbacks* b_ = (binding);                                                                        \
    if (b_ && (result = WalkCall(ctx, b_->pvObject##pair, b_->osxmlcallbackfunction##pair, b_->pvNameArg, (atom), \
                                 (level))) != OS_STS_SUCCESS) {                                                  \
      stopAt = (atom);                                                                                           \
      goto finish;                                                                                               \
    }                                                                                                            \
  } while (0)

// Template and document are walked together: a document element matches the
// template element of the same name at the same place; handlers run in
// document order (enter, the children's handlers, exit).
EOSSTS COsXmlImpl::Walk(void* a_pvArg) {
  COsXmlImpl* const tpl = m_posxmlTemplate->m_posxmlimpl;
  const OsXmlAtom* const tatoms = tpl->m_aAtoms;
  const char* const ttext = tpl->m_szText;
  const int* const links = m_alTemplateLinks;
  auto tnext = [links](int t) { return links[XML_LINKS * t + XML_LINK_NEXT]; };
  auto tchild = [links](int t) { return links[XML_LINKS * t + XML_LINK_CHILD]; };

  const int start = m_apNodeStack[m_lCurrentNode]->lIndex;
  EOSSTS result = Push();
  const bool pushed = result == OS_STS_SUCCESS;
  if (!pushed) OSLOG(OS_LOG_PROGRAM, "XML error...%d", result);
  OsXmlAtom* const savedTop = m_apNodeStack[m_lCurrentNode];
  result = OS_STS_SUCCESS;
  const XmlWalkContext ctx = {m_aAtoms, m_lAtomsInUse, m_szText, &m_apNodeStack[m_lCurrentNode], m_posxml, a_pvArg};

  // Per level below the top: the template and document parents.
  int tParent[OS_XML_MAX_DEPTH + 1];
  int dParent[OS_XML_MAX_DEPTH + 1];
  int level = 0;
  int d = start;
  int t = 0;
  int lastMatched = 0;
  int stopHint = -1;  // where the subtree of d is known to end, or -1
  int stopAt = start;  // the element whose handler stopped the walk

  for (;;) {
    // Match d against the template, starting where t stands.
    const OsXmlAtom& e = ctx.atoms[d];
    const int first = t;
    bool moved = false;
    bool matched = false;
    for (;;) {
      const OsXmlAtom& candidate = tatoms[t];
      if (candidate.lName == e.lName && OsXmlSameText(ttext + candidate.szName, ctx.text + e.szName, e.lName)) {
        matched = true;
        break;
      }
      int next = tnext(t);
      if (next < 0) {
        if (level == 0) break;
        next = tchild(tParent[level]);
      }
      moved = true;
      t = next;
      if (t == first) break;
    }

    int descendTo = -1;
    if (!matched) {
      // Not described: its subtree is not visited.
      XML_CALL(tatoms[level == 0 ? lastMatched : tParent[level]].pCallbacks, Unknown, d, level);
    } else {
      lastMatched = t;
      const OsXmlCallbacks* own = tatoms[t].pCallbacks;
      if (moved) XML_CALL(level == 0 ? own : tatoms[tParent[level]].pCallbacks, Unordered, d, level);
      XML_CALL(own, Enter, d, level);
      int afterAttributes;
      const int child = WalkFirstChild(ctx, d, &afterAttributes);
      if (child < 0) {
        XML_CALL(own, Exit, d, level);
        stopHint = afterAttributes;
      } else if (tchild(t) < 0) {
        // The template says nothing about the children: each is reported
        // once, without its own subtree.
        for (int c = child; c >= 0; c = WalkSiblingFrom(ctx, c + 1, ctx.atoms[child].lDepth, &stopHint))
          XML_CALL(own, Unknown, c, level + 1);
        XML_CALL(own, Exit, d, level);
      } else {
        descendTo = child;
      }
    }

    if (descendTo >= 0) {
      ++level;
      tParent[level] = t;
      dParent[level] = d;
      d = descendTo;
      t = tchild(t);
      stopHint = -1;
      continue;
    }

    // On to the next element: a sibling, or climb and close the parents.
    for (;;) {
      if (level == 0) goto finish;
      int stop;
      const int sibling = WalkSiblingFrom(ctx, stopHint >= 0 ? stopHint : d + 1, ctx.atoms[d].lDepth, &stop);
      if (sibling >= 0) {
        d = sibling;
        t = tnext(t) >= 0 ? tnext(t) : tchild(tParent[level]);
        stopHint = -1;
        break;
      }
      // The children's subtree ended where the search stopped; so does the
      // parent's.
      stopHint = stop;
      const int parent = tParent[level];
      d = dParent[level];
      --level;
      t = parent;
      XML_CALL(tatoms[parent].pCallbacks, Exit, d, level);
    }
  }

finish:
  m_lDispatchStopBranch = result == OS_STS_SUCCESS ? -1 : BranchOf(start, stopAt);
  if (pushed)
    Pop();
  else
    m_apNodeStack[m_lCurrentNode] = savedTop;
  tpl->Rewind();
  return result;
}

// The place, from 1, of the child of the element at a_lStart whose subtree
// holds the element at a_lAt; 0 for the element itself.  The children are
// in document order, so those that begin at or before the element count.
int COsXmlImpl::BranchOf(int a_lStart, int a_lAt) const {
  int branch = 0;
  for (int child = FirstChildIndex(a_lStart); child >= 0 && child <= a_lAt; child = NextSiblingIndex(child, nullptr))
    ++branch;
  return branch;
}

EOSSTS COsXmlImpl::Dispatch(void* a_pvArg) {
  m_lDispatchStopBranch = -1;
  if (!m_posxmlTemplate || !m_blTemplateBound || m_eState != OS_XML_STATE_LOADED) {
    OSLOG(OS_LOG_PROGRAM, "Must call DispatchLoad first...");
    return OS_STS_FAIL;
  }
  if (!IsLoaded()) {
    OSLOG(OS_LOG_PROGRAM, "Must call COsXmlImpl::DocumentLoad first...");
    return OS_STS_FAIL;
  }
  if (!m_apNodeStack[m_lCurrentNode]) return OS_STS_NO_SUCH_ITEM;
  return Walk(a_pvArg);
}

EOSSTS COsXmlImpl::LoadAndDispatch(const char* a_szDocument, int a_lDocumentLength, void* a_pvArg) {
  if (!a_szDocument) {
    OSLOG(OS_LOG_PROGRAM, "a_szDocument is null...");
    return OS_STS_PARSE;
  }
  if (Load(a_szDocument, a_lDocumentLength) != OS_STS_SUCCESS) return OS_STS_PARSE;
  if (g_poslog && g_poslog->GetDebugLevel() > 0 && m_lAtomsInUse > 0 &&
      m_aAtoms[0].eosxmltype == OS_XML_TYPE_TAG && m_aAtoms[0].lName == 4 &&
      memcmp(m_szText + m_aAtoms[0].szName, "task", 4) == 0) {
    const long bytes = TaskPropertyLong("bytes", 1);
    TaskPropertyLong("id", 2);
    TaskPropertyLong("reply", 3);
    if (bytes >= 0 && bytes != a_lDocumentLength)
      OSLOG(OS_LOG_INFO, "***INVALID XML TASK - 'bytes' does not match length %ld", (long)a_lDocumentLength);
  }
  return Dispatch(a_pvArg);
}

// ---------------------------------------------------------------------------
// The handle's dispatcher operations.

static int XmlTextLength(const char* a_sz) {
  size_t length = strlen(a_sz);
  return length > INT_MAX ? INT_MAX : (int)length;
}

EOSSTS COsXml::DispatchAddObject(const char* a_szObjectName, const char* a_szClassName, void* a_pvDispatchObj) {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->DispatchAddObject(a_szObjectName, a_szClassName, a_pvDispatchObj);
}

EOSSTS COsXml::DispatchLoad(const char* a_szTemplate) { return DispatchLoad(a_szTemplate, COsCfg::GetHmodule()); }

EOSSTS COsXml::DispatchLoad(const char* a_szTemplate, int a_lTemplateLength) {
  return DispatchLoad(a_szTemplate, a_lTemplateLength, COsCfg::GetHmodule());
}

EOSSTS COsXml::DispatchLoad(const char* a_szTemplate, void* a_hModule) {
  XML_BODY_OR(OS_STS_FAIL);
  if (!a_szTemplate) {
    OSLOG(OS_LOG_PROGRAM, "a_szTemplate is null...");
    return OS_STS_FAIL;
  }
  return m_posxmlimpl->DispatchLoad(a_szTemplate, XmlTextLength(a_szTemplate), a_hModule);
}

EOSSTS COsXml::DispatchLoad(const char* a_szTemplate, int a_lTemplateLength, void* a_hModule) {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->DispatchLoad(a_szTemplate, a_lTemplateLength, a_hModule);
}

EOSSTS COsXml::Dispatch(void* a_pvArg) {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->Dispatch(a_pvArg);
}

EOSSTS COsXml::DocumentLoadAndDispatch(const char* a_szDocument, void* a_pvArg) {
  XML_BODY_OR(OS_STS_FAIL);
  if (!a_szDocument) {
    OSLOG(OS_LOG_PROGRAM, "a_szDocument is null...");
    return OS_STS_PARSE;
  }
  return m_posxmlimpl->LoadAndDispatch(a_szDocument, XmlTextLength(a_szDocument), a_pvArg);
}

EOSSTS COsXml::DocumentLoadAndDispatch(const char* a_szDocument, int a_lDocumentLength, void* a_pvArg) {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->LoadAndDispatch(a_szDocument, a_lDocumentLength, a_pvArg);
}

int COsXml::DispatchStopBranch() {
  XML_BODY_OR(-1);
  return m_posxmlimpl->m_lDispatchStopBranch;
}

EOSSTS COsXml::DispatchFree() {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->DispatchFree();
}
