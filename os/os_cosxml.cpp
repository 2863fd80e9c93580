// The XML document: the handle, the cursor over the atom array, and the
// readers of names, contents and attributes.
#include "os/os_cosxml.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml_impl.h"

// Answers questions about a parsed document: a cursor moves through the flat atom array, and
// readers copy names, contents and attribute values out of the text buffer, which the atoms
// address by offset and length. COsXml is a thin handle that forwards to COsXmlImpl, where the
// state lives. The cursor is a stack of atom pointers whose top is the current element: Child and
// Sibling replace the top, Push and Pop save and restore a position. Load has to come first, and
// slot 0 of the stack doubles as the mark that a document is there.
static const char s_szMustLoad[] = "Must call COsXmlImpl::Load first...";

// ---------------------------------------------------------------------------
// The body.

COsXmlImpl::COsXmlImpl(COsXml* a_posxml)
    : m_eState(OS_XML_STATE_FREE),
      m_lTextCapacity(0),
      m_szText(nullptr),
      m_lAllocatedAtoms(0),
      m_lAtomsInUse(0),
      m_aAtoms(nullptr),
      m_aCallbacks(nullptr),
      m_lCurrentNode(0),
      m_apNodeStack(),
      m_lAllocatedProperties(0),
      m_lPropertiesInUse(0),
      m_aProperties(nullptr),
      m_lAllocatedDispatchObjects(0),
      m_posxmlTemplate(nullptr),
      m_aDispatchObjects(nullptr),
      m_hModule(nullptr),
      m_lAtomIncrement(OS_XML_DEFAULT_INCREMENT),
      m_lDispatchAtomIncrement(OS_XML_DEFAULT_INCREMENT),
      m_posxml(a_posxml),
      m_blLoaded(false),
      m_alTemplateLinks(nullptr),
      m_blTemplateBound(false),
      m_lDispatchStopBranch(-1) {}

// Free and DispatchFree run while the text and the atom arrays still exist; those buffers are
// released last.
COsXmlImpl::~COsXmlImpl() {
  Free();
  DispatchFree();
  OsMemFree(m_szText);
  OsMemFree(m_aAtoms);
  OsMemFree(m_aProperties);
}

// Reads the bottom of the cursor stack, not m_blLoaded, so whatever clears slot 0 unloads the
// document for the cursor methods. Pop leaves that slot alone for this reason.
bool COsXmlImpl::IsLoaded() { return m_apNodeStack[0] != nullptr; }

// Returns null and logs when nothing is loaded. Callers that get null ask IsLoaded again to tell a
// missing document from an empty cursor slot.
OsXmlAtom* COsXmlImpl::NodeGetOsXmlAtom() {
  if (!IsLoaded()) {
    OSLOG(OS_LOG_PROGRAM, s_szMustLoad);
    return nullptr;
  }
  return m_apNodeStack[m_lCurrentNode];
}

// Tests the atom count rather than IsLoaded because it sets slot 0 itself. Entries above slot 0
// may stay behind; they do no harm, since reads go to m_lCurrentNode and Push overwrites a slot as
// it moves onto it.
EOSSTS COsXmlImpl::Rewind() {
  if (m_lAtomsInUse <= 0) {
    OSLOG(OS_LOG_PROGRAM, s_szMustLoad);
    return OS_STS_FAIL;
  }
  m_lCurrentNode = 0;
  m_apNodeStack[0] = &m_aAtoms[0];
  return OS_STS_SUCCESS;
}

EOSSTS COsXmlImpl::Child() {
  OsXmlAtom* current = NodeGetOsXmlAtom();
  if (!current) return OS_STS_FAIL;
  int child = FirstChildIndex(current->lIndex);
  if (child < 0) return OS_STS_NO_SUCH_ITEM;
  // The parent is overwritten, and no method here climbs back to it: call Push before Child and
  // Pop afterwards to return. When there is no child the cursor has not moved.
  m_apNodeStack[m_lCurrentNode] = &m_aAtoms[child];
  return OS_STS_SUCCESS;
}

// Moves in place like Child. A loop over siblings can therefore run until OS_STS_NO_SUCH_ITEM,
// which leaves the cursor on the last one.
EOSSTS COsXmlImpl::Sibling() {
  OsXmlAtom* current = NodeGetOsXmlAtom();
  if (!current) return OS_STS_FAIL;
  int sibling = NextSiblingIndex(current->lIndex, nullptr);
  if (sibling < 0) return OS_STS_NO_SUCH_ITEM;
  m_apNodeStack[m_lCurrentNode] = &m_aAtoms[sibling];
  return OS_STS_SUCCESS;
}

// Duplicates the current atom on top of the stack, so the position does not change; the copy below
// is what Pop uncovers after the top has moved on.
EOSSTS COsXmlImpl::Push() {
  OsXmlAtom* current = NodeGetOsXmlAtom();
  if (!IsLoaded()) return OS_STS_FAIL;
  if (!current) return OS_STS_NO_SUCH_ITEM;
  // The increment below comes before the write, so the highest slot ever written is
  // OS_XML_MAX_DEPTH - 1.
  if (m_lCurrentNode >= OS_XML_MAX_DEPTH - 1) {
    OSLOG(OS_LOG_PROGRAM, "pod.m_lCurrentNode is in trouble...%d", m_lCurrentNode);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  m_apNodeStack[++m_lCurrentNode] = current;
  return OS_STS_SUCCESS;
}

EOSSTS COsXmlImpl::Pop() {
  if (m_lCurrentNode >= OS_XML_MAX_DEPTH) {
    OSLOG(OS_LOG_PROGRAM, "pod.m_lCurrentNode is in trouble...%d", m_lCurrentNode);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  // At the bottom this does nothing and still reports success, so one Pop too many goes unnoticed
  // by the caller. Clearing slot 0 here would make IsLoaded false.
  if (m_lCurrentNode > 0) m_apNodeStack[m_lCurrentNode--] = nullptr;
  return OS_STS_SUCCESS;
}

// The attributes of an element follow its atom at once.  A stored name
// matches when it is the beginning of the asked name ("id" answers
// "identity"); the first match in source order wins.
EOSSTS COsXmlImpl::AtomProperty(const OsXmlAtom* a_patom, const char* a_szProperty, char* a_szValue,
                                int a_lValue) const {
  // An attribute atom carries the same depth as its element, which is what separates it from the
  // element's children, one or more levels deeper.
  const int depth = a_patom->lDepth;
  for (int j = a_patom->lIndex + 1; j < m_lAtomsInUse; ++j) {
    const OsXmlAtom& atom = m_aAtoms[j];
    if (atom.lDepth > depth) continue;
    // A shallower atom, or one of equal depth that is no attribute, means the element has ended;
    // going on would pick up a sibling's attributes.
    if (atom.lDepth < depth || atom.eosxmltype != OS_XML_TYPE_PROPERTY) break;
    // The comparison covers lName bytes, as names in the text are found by length. The rule works
    // one way: a stored "identity" does not answer "id", because the asked name ends at its third
    // byte.
    if (strncmp(m_szText + atom.szName, a_szProperty, atom.lName) != 0) continue;
    // The terminator needs a byte too: a value of 5 characters fits a buffer of 6, while a buffer
    // of 5 is refused and left as an empty string.
    if (atom.lData >= a_lValue) {
      a_szValue[0] = 0;
      return OS_STS_BUFFER_TOO_SMALL;
    }
    memcpy(a_szValue, m_szText + atom.szData, atom.lData);
    a_szValue[atom.lData] = 0;
    return OS_STS_SUCCESS;
  }
  return OS_STS_FAIL;
}

// An attribute that is not found gives OS_STS_FAIL and leaves a_szValue as it was, unlike
// GetDocumentProperty, which empties it first. Callers should set a default or check the status.
EOSSTS COsXmlImpl::GetProperty(const char* a_szProperty, char* a_szValue, int a_lValue) {
  if (!a_szProperty) {
    OSLOG(OS_LOG_PROGRAM, "a_szProperty is null...");
    return OS_STS_FAIL;
  }
  if (!a_szValue) {
    OSLOG(OS_LOG_PROGRAM, "a_szValue is null...");
    return OS_STS_FAIL;
  }
  if (a_lValue < 1) {
    OSLOG(OS_LOG_PROGRAM, "a_lValue is too small...%d", a_lValue);
    return OS_STS_FAIL;
  }
  OsXmlAtom* current = NodeGetOsXmlAtom();
  if (!IsLoaded() || !current) {
    a_szValue[0] = 0;
    return IsLoaded() ? OS_STS_NO_SUCH_ITEM : OS_STS_FAIL;
  }
  return AtomProperty(current, a_szProperty, a_szValue, a_lValue);
}

// Searches m_aProperties, a separate array from the element atoms, so the cursor plays no part and
// its position is kept.
EOSSTS COsXmlImpl::GetDocumentProperty(const char* a_szProperty, char* a_szValue, int a_lValue) {
  if (!a_szProperty) {
    OSLOG(OS_LOG_PROGRAM, "a_szProperty is null...");
    return OS_STS_FAIL;
  }
  if (!a_szValue) {
    OSLOG(OS_LOG_PROGRAM, "a_szValue is null...");
    return OS_STS_FAIL;
  }
  if (a_lValue < 1) {
    OSLOG(OS_LOG_PROGRAM, "a_lValue is too small...%ld", (long)a_lValue);
    return OS_STS_FAIL;
  }
  a_szValue[0] = 0;
  if (!m_blLoaded) {
    OSLOG(OS_LOG_PROGRAM, s_szMustLoad);
    return OS_STS_FAIL;
  }
  // No array at all is reported as OS_STS_NO_SUCH_ITEM; an array without a matching name ends in
  // OS_STS_FAIL.
  if (!m_aProperties) return OS_STS_NO_SUCH_ITEM;
  for (int j = 0; j < m_lPropertiesInUse; ++j) {
    const OsXmlAtom& atom = m_aProperties[j];
    // Same prefix rule as in AtomProperty: the stored name has to be the beginning of the asked
    // one.
    if (strncmp(m_szText + atom.szName, a_szProperty, atom.lName) != 0) continue;
    if (atom.lData >= a_lValue) return OS_STS_BUFFER_TOO_SMALL;
    memcpy(a_szValue, m_szText + atom.szData, atom.lData);
    a_szValue[atom.lData] = 0;
    return OS_STS_SUCCESS;
  }
  return OS_STS_FAIL;
}

// The envelope fields are 20 digits, more than an int holds: read them into
// 64 bits and refuse what does not fit.
long COsXmlImpl::TaskPropertyLong(const char* a_szName, int a_lIndex) {
  // A bad index or a null name becomes a null atom, so the test below stops before it touches the
  // array.
  const OsXmlAtom* atom = (a_szName && a_lIndex >= 0 && a_lIndex < m_lAtomsInUse) ? &m_aAtoms[a_lIndex] : nullptr;
  // Here the name must match exactly, not by prefix. The lengths are compared before memcmp, which
  // keeps it within both names.
  if (!atom || atom->eosxmltype != OS_XML_TYPE_PROPERTY || atom->lDepth != 0 || atom->lData != 20 ||
      (size_t)atom->lName != strlen(a_szName) || memcmp(m_szText + atom->szName, a_szName, atom->lName) != 0) {
    OSLOGDBG(OS_LOG_INFO, "***INVALID XML TASK - '%s' attrib missing, invalid or not element %d",
             a_szName ? a_szName : "", a_lIndex);
    return -1;
  }
  const char* digits = m_szText + atom->szData;
  long value = 0;
  for (int i = 0; i < 20; ++i) {
    if (digits[i] < '0' || digits[i] > '9') {
      OSLOGDBG(OS_LOG_INFO, "***INVALID XML TASK - '%s' must contain only digits (%d)", a_szName, i);
      return -1;
    }
    const int digit = digits[i] - '0';
    // Checked before multiplying, since signed overflow is undefined. With a 64-bit long and value
    // 922337203685477580, a digit 7 passes and gives LONG_MAX, while for 8 the limit drops to
    // 922337203685477579 and the field is refused.
    if (value > (LONG_MAX - digit) / 10) {
      OSLOGDBG(OS_LOG_INFO, "***INVALID XML TASK - '%s' is out of range", a_szName);
      return -1;
    }
    value = value * 10 + digit;
  }
  return value;
}

// Takes a plain unsigned int, so a value outside the enumeration reaches the default branch and is
// still printed.
static const char* XmlTypeName(unsigned int a_eType) {
  switch (a_eType) {
    case OS_XML_TYPE_UNDEFINED: return "OS_XML_TYPE_UNDEFINED";
    case OS_XML_TYPE_TAG: return "OS_XML_TYPE_TAG";
    case OS_XML_TYPE_PROPERTY: return "OS_XML_TYPE_PROPERTY";
    case OS_XML_TYPE_TEXT: return "OS_XML_TYPE_TEXT";
    case OS_XML_TYPE_LAST: return "OS_XML_TYPE_LAST";
    default: return "<<invalid>>";
  }
}

void COsXmlImpl::Dump() {
  static const char rule[] = "-------------------------------------------------------\n";
  printf("pod.m_lAllocatedAtoms=%d\n", m_lAllocatedAtoms);
  printf("pod.m_lAtomsInUse=%d\n", m_lAtomsInUse);
  for (int i = 0; i < m_lAtomsInUse; ++i) {
    const OsXmlAtom* atom = &m_aAtoms[i];
    printf("\nAtom %d:\n", i);
    printf("%s", rule);
    printf("OsXmlAtom : this=%p\n", (const void*)atom);
    printf("eosxmltype=%s\n", XmlTypeName(atom->eosxmltype));
    printf("lDepth=%d lIndex=%d\n", atom->lDepth, atom->lIndex);
    if (m_szText) {
      // The precision limits the output to the atom's own bytes; without it printf would run on
      // into the text that follows.
      printf("szName,lName=%d,%d \"%.*s\"\n", atom->szName, atom->lName, atom->lName, m_szText + atom->szName);
      printf("szData,lData=%d,%d \"%.*s\"\n", atom->szData, atom->lData, atom->lData, m_szText + atom->szData);
    } else {
      printf("szName,lName=%d (szData=null)\n", atom->szName);
      printf("szData,lData=%d (szData=null)\n", atom->szData);
    }
    const OsXmlCallbacks* cb = atom->pCallbacks;
    if (!cb) {
      printf("pCallbacks=null\n");
    } else {
      printf("pCallbacks=%s%p:\n", "", (const void*)cb);
      printf("\tpvObjectEnter=%s%p\tosxmlcallbackfunctionEnter=%s%p\n", "", cb->pvObjectEnter, "",
             (void*)cb->osxmlcallbackfunctionEnter);
      printf("\tpvObjectExit =%s%p\tosxmlcallbackfunctionExit =%s%p\n", "", cb->pvObjectExit, "",
             (void*)cb->osxmlcallbackfunctionExit);
      printf("\tpvObjectUnknown =%s%p\tosxmlcallbackfunctionUnknown =%s%p\n", "", cb->pvObjectUnknown, "",
             (void*)cb->osxmlcallbackfunctionUnknown);
      printf("\tpvObjectUnordered =%s%p\tosxmlcallbackfunctionUnordered =%s%p\n", "", cb->pvObjectUnordered, "",
             (void*)cb->osxmlcallbackfunctionUnordered);
      printf("\n\tpvNameArg=%s%p\n", "", cb->pvNameArg);
    }
    printf("%s\n", rule);
  }
}

// ---------------------------------------------------------------------------
// The handle.

COsXml::COsXml() : m_posxmlimpl(nullptr) { m_posxmlimpl = OsMemNew(COsXmlImpl, this); }

COsXml::~COsXml() { OsMemDelete(m_posxmlimpl); }

EOSSTS COsXml::DocumentLoad(const char* a_szDocument) {
  XML_BODY_OR(OS_STS_FAIL);
  if (!a_szDocument) {
    OSLOG(OS_LOG_PROGRAM, "a_szDocument is null...");
    return OS_STS_FAIL;
  }
  size_t length = strlen(a_szDocument);
  // Load takes an int, so a longer length is capped instead of wrapping to a negative number.
  return m_posxmlimpl->Load(a_szDocument, length > INT_MAX ? INT_MAX : (int)length);
}

EOSSTS COsXml::DocumentLoad(const char* a_szDocument, int a_lDocumentLength) {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->Load(a_szDocument, a_lDocumentLength);
}

void COsXml::DocumentFree() {
  XML_BODY_OR();
  m_posxmlimpl->Free();
}

EOSXMLSTATE COsXml::DocumentGetState() {
  XML_BODY_OR((EOSXMLSTATE)0);
  return m_posxmlimpl->m_eState;
}

void COsXml::DocumentSetStateSkip() {
  XML_BODY_OR();
  // The message does not stop the change: the state becomes OS_XML_STATE_SKIP in either case, and
  // atoms and text are not touched.
  if (m_posxmlimpl->m_eState != OS_XML_STATE_FREE) OSLOG(OS_LOG_ERROR, "Setting to skip something that wasn't free...");
  m_posxmlimpl->m_eState = OS_XML_STATE_SKIP;
}

EOSSTS COsXml::DocumentGetProperty(const char* a_szProperty, char* a_szValue, int a_lValue) {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->GetDocumentProperty(a_szProperty, a_szValue, a_lValue);
}

// Values up to 255 are ignored, so passing 0 reads the current increment without changing it.
int COsXml::SetAtomIncrement(int a_lIncrement) {
  XML_BODY_OR(0);
  int previous = m_posxmlimpl->m_lAtomIncrement;
  if (a_lIncrement > 255) m_posxmlimpl->m_lAtomIncrement = a_lIncrement;
  return previous;
}

int COsXml::SetDispatchAtomIncrement(int a_lIncrement) {
  XML_BODY_OR(0);
  int previous = m_posxmlimpl->m_lDispatchAtomIncrement;
  if (a_lIncrement > 255) m_posxmlimpl->m_lDispatchAtomIncrement = a_lIncrement;
  return previous;
}

int COsXml::GetAtomsInuse() {
  XML_BODY_OR(0);
  return m_posxmlimpl->m_lAtomsInUse;
}

EOSSTS COsXml::NodeRewind() {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->Rewind();
}

EOSSTS COsXml::NodeChild() {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->Child();
}

EOSSTS COsXml::NodeSibling() {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->Sibling();
}

EOSSTS COsXml::NodePush() {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->Push();
}

EOSSTS COsXml::NodePop() {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->Pop();
}

// Gives -1 when there is no current atom.
int COsXml::NodeGetDepth() {
  XML_BODY_OR(-1);
  OsXmlAtom* current = m_posxmlimpl->NodeGetOsXmlAtom();
  return current ? current->lDepth : -1;
}

EOSSTS COsXml::NodeGetName(char* a_szName, int a_lName) {
  XML_BODY_OR(OS_STS_FAIL);
  if (!a_szName) {
    OSLOG(OS_LOG_PROGRAM, "a_szName is null...");
    return OS_STS_FAIL;
  }
  if (a_lName < 1) {
    OSLOG(OS_LOG_PROGRAM, "a_lName is too small...%d", a_lName);
    return OS_STS_FAIL;
  }
  OsXmlAtom* current = m_posxmlimpl->NodeGetOsXmlAtom();
  // Asked after the atom is fetched, so that the fetch logs the missing document and this line
  // picks the status for it.
  if (!m_posxmlimpl->IsLoaded()) return OS_STS_FAIL;
  if (!current) return OS_STS_NO_SUCH_ITEM;
  // A name of 4 characters needs a_lName of at least 5. On refusal the buffer is not written.
  if (current->lName + 1 > a_lName) return OS_STS_BUFFER_TOO_SMALL;
  memcpy(a_szName, m_posxmlimpl->m_szText + current->szName, current->lName);
  a_szName[current->lName] = 0;
  return OS_STS_SUCCESS;
}

EOSSTS COsXml::NodeGetContent(char* a_szContent, int a_lContent) {
  XML_BODY_OR(OS_STS_FAIL);
  if (!a_szContent) {
    OSLOG(OS_LOG_PROGRAM, "a_szContent is null...");
    return OS_STS_FAIL;
  }
  OsXmlAtom* current = m_posxmlimpl->NodeGetOsXmlAtom();
  if (!m_posxmlimpl->IsLoaded()) return OS_STS_FAIL;
  if (!current) return OS_STS_NO_SUCH_ITEM;
  // Also covers a size of zero or less, since even empty content needs one byte; that is why no
  // separate size check stands above.
  if (current->lData + 1 > a_lContent) return OS_STS_BUFFER_TOO_SMALL;
  memcpy(a_szContent, m_posxmlimpl->m_szText + current->szData, current->lData);
  a_szContent[current->lData] = 0;
  return OS_STS_SUCCESS;
}

// Copies nothing, so it suits contents too large for a buffer. The offset counts from the first
// '<', not from the start of the caller's string: for a line feed followed by <a>hi</a> it is 3,
// although "hi" begins at index 4 there.
EOSSTS COsXml::NodeGetContentLocation(int* a_plOffset, int* a_plSize) {
  XML_BODY_OR(OS_STS_FAIL);
  if (!a_plOffset) {
    OSLOG(OS_LOG_PROGRAM, "a_plOffset is null...");
    return OS_STS_FAIL;
  }
  if (!a_plSize) {
    OSLOG(OS_LOG_PROGRAM, "a_plSize is null...");
    return OS_STS_FAIL;
  }
  OsXmlAtom* current = m_posxmlimpl->NodeGetOsXmlAtom();
  if (!m_posxmlimpl->IsLoaded()) return OS_STS_FAIL;
  if (!current) return OS_STS_NO_SUCH_ITEM;
  *a_plOffset = current->szData;
  *a_plSize = current->lData;
  return OS_STS_SUCCESS;
}

EOSSTS COsXml::NodeGetProperty(const char* a_szProperty, char* a_szValue, int a_lValue) {
  XML_BODY_OR(OS_STS_FAIL);
  return m_posxmlimpl->GetProperty(a_szProperty, a_szValue, a_lValue);
}

// Needs no cursor position: the index is that of the attribute atom itself. The root is atom 0 and
// its attributes follow at once, so its first attribute has index 1.
long COsXml::GetTaskPropertyLong(const char* a_szName, int a_lIndex) {
  XML_BODY_OR(-999);
  return m_posxmlimpl->TaskPropertyLong(a_szName, a_lIndex);
}

void COsXml::Dump() {
  XML_BODY_OR();
  m_posxmlimpl->Dump();
}
