// The body of COsXml, shared by its sources (document, parser, dispatcher).
// Not for use outside the XML layer.
#ifndef OS_COSXML_IMPL_H
#define OS_COSXML_IMPL_H

#include <cstdint>
#include <cstring>

#include "os/os_cosxml.h"

class COsFile;

#define XML_BODY_OR(...) OS_BODY_OR_RETURN(m_posxmlimpl, OS_LOG_PROGRAM, "xml>>> m_posxmlimpl is null...", __VA_ARGS__)

enum : int {
  OS_XML_MAX_DEPTH = 64,            // nesting levels of a document, and cursor stack entries
  OS_XML_DEFAULT_INCREMENT = 256,   // the atom array's first block, and spare room of the text copy
  OS_XML_PROPERTY_INCREMENT = 8,    // the processing-instruction property list's first block
  OS_XML_DISPATCH_MAP_STEP = 256,   // object-map entries added per growth step
  OS_XML_BINDING_VALUE_SIZE = 128,  // a template attribute value must be shorter than this
  OS_XML_SYMBOL_SIZE = 512,         // a handler's symbol name, terminator included
  OS_XML_TEXT_SLACK = 64,           // zero bytes kept after the copy's terminator, for block reads
};

class COsXmlImpl {
 public:
  explicit COsXmlImpl(COsXml* a_posxml);
  ~COsXmlImpl();

  // Loading (os_cosxml_load.cpp).
  EOSSTS Load(const char* a_szDocument, int a_lDocumentLength);
  void Free();

  // Cursor and reading (os_cosxml.cpp).
  bool IsLoaded();
  OsXmlAtom* NodeGetOsXmlAtom();
  EOSSTS Rewind();
  EOSSTS Child();
  EOSSTS Sibling();
  EOSSTS Push();
  EOSSTS Pop();
  EOSSTS GetProperty(const char* a_szProperty, char* a_szValue, int a_lValue);
  EOSSTS AtomProperty(const OsXmlAtom* a_patom, const char* a_szProperty, char* a_szValue, int a_lValue) const;
  EOSSTS GetDocumentProperty(const char* a_szProperty, char* a_szValue, int a_lValue);
  long TaskPropertyLong(const char* a_szName, int a_lIndex);
  void Dump();

  // Atom-array walking shared by the cursor and the dispatcher: the index of
  // the first child element or next sibling element of the element at the
  // index, or -1.  The sibling search also gives the index where it stopped
  // (the end of the element's subtree).
  int FirstChildIndex(int a_lIndex) const;
  int NextSiblingIndex(int a_lIndex, int* a_plStop) const;
  int NextSiblingFrom(int a_lFrom, int a_lDepth, int* a_plStop) const;

  // Dispatcher (os_cosxml_dispatch.cpp).
  EOSSTS DispatchAddObject(const char* a_szObjectName, const char* a_szClassName, void* a_pvDispatchObj);
  EOSSTS DispatchLoad(const char* a_szTemplate, int a_lTemplateLength, void* a_hModule);
  EOSSTS Dispatch(void* a_pvArg);
  EOSSTS LoadAndDispatch(const char* a_szDocument, int a_lDocumentLength, void* a_pvArg);
  EOSSTS DispatchFree();

  // In the order of the design: document state, text copy, atoms, bindings,
  // cursor, processing-instruction properties, dispatcher, increments, owner.
  EOSXMLSTATE m_eState;
  int m_lTextCapacity;
  char* m_szText;
  int m_lAllocatedAtoms;
  int m_lAtomsInUse;
  OsXmlAtom* m_aAtoms;
  OsXmlCallbacks* m_aCallbacks;
  int m_lCurrentNode;
  OsXmlAtom* m_apNodeStack[OS_XML_MAX_DEPTH];
  int m_lAllocatedProperties;
  int m_lPropertiesInUse;
  OsXmlAtom* m_aProperties;
  int m_lAllocatedDispatchObjects;
  COsXml* m_posxmlTemplate;
  OsXmlDispatchObject* m_aDispatchObjects;
  void* m_hModule;
  int m_lAtomIncrement;
  int m_lDispatchAtomIncrement;
  COsXml* m_posxml;

  // Private to this implementation.
  bool m_blLoaded;          // the last load succeeded
  int* m_alTemplateLinks;   // for a template: next sibling, first child and parent per atom
  bool m_blTemplateBound;   // the template document loaded and its links built
  int m_lDispatchStopBranch;  // where the last walk stopped: see COsXml::DispatchStopBranch

 private:
  // Parser steps (os_cosxml_load.cpp).
  EOSSTS Abort(int a_lPreviousInUse);
  static bool GrowArray(OsXmlAtom** a_paArray, int* a_plAllocated, int a_lInUse, int a_lFirstBlock);
  void ClearCursor();

  // Dispatcher steps (os_cosxml_dispatch.cpp).
  EOSSTS BindTemplate();
  EOSSTS BindValue(COsFile* a_posfileSymbols, const char* a_szValue, void** a_ppvObject, OsXmlCallbackFunction* a_pfn);
  EOSSTS BuildTemplateLinks();
  EOSSTS Walk(void* a_pvArg);
  int BranchOf(int a_lStart, int a_lAt) const;
};

// Names are short: compare them a word at a time, inline and without a loop
// for the usual lengths.  Both texts are copies of the document, whose slack
// after the terminator allows reading a word past a name's end.
inline bool OsXmlSameText(const char* a_sz1, const char* a_sz2, int a_lLength) {
  uint64_t w1, w2;
  if (a_lLength < 8) {
    memcpy(&w1, a_sz1, 8);
    memcpy(&w2, a_sz2, 8);
    return ((w1 ^ w2) & ((1ull << (8 * a_lLength)) - 1)) == 0;
  }
  int i = 0;
  for (; i + 8 < a_lLength; i += 8) {
    memcpy(&w1, a_sz1 + i, 8);
    memcpy(&w2, a_sz2 + i, 8);
    if (w1 != w2) return false;
  }
  // The last word ends with the name, overlapping the previous one.
  memcpy(&w1, a_sz1 + a_lLength - 8, 8);
  memcpy(&w2, a_sz2 + a_lLength - 8, 8);
  return w1 == w2;
}

inline int COsXmlImpl::FirstChildIndex(int a_lIndex) const {
  const int depth = m_aAtoms[a_lIndex].lDepth;
  int j = a_lIndex + 1;
  while (j < m_lAtomsInUse && m_aAtoms[j].eosxmltype == OS_XML_TYPE_PROPERTY &&
         (m_aAtoms[j].lDepth == depth || m_aAtoms[j].lDepth == depth + 1))
    ++j;
  if (j < m_lAtomsInUse && m_aAtoms[j].eosxmltype == OS_XML_TYPE_TAG && m_aAtoms[j].lDepth == depth + 1) return j;
  return -1;
}

inline int COsXmlImpl::NextSiblingFrom(int a_lFrom, int a_lDepth, int* a_plStop) const {
  int j = a_lFrom;
  for (; j < m_lAtomsInUse; ++j) {
    const OsXmlAtom& atom = m_aAtoms[j];
    if (atom.lDepth > a_lDepth) continue;
    if (atom.lDepth < a_lDepth) break;
    if (atom.eosxmltype == OS_XML_TYPE_TAG) {
      if (a_plStop) *a_plStop = j;
      return j;
    }
  }
  if (a_plStop) *a_plStop = j;
  return -1;
}

inline int COsXmlImpl::NextSiblingIndex(int a_lIndex, int* a_plStop) const {
  return NextSiblingFrom(a_lIndex + 1, m_aAtoms[a_lIndex].lDepth, a_plStop);
}

#endif
