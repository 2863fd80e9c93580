// The XML layer of the system's dialect: the document (a flat array of
// atoms over a private copy of the text, walked with a cursor), the
// callback-template dispatcher that calls element handlers by name, the
// packed token form, and static text-search operations that need no loaded
// document.
//
// The dialect: attribute values in single quotes only, no comments, no
// document type declarations, no entity decoding (a reference is kept as
// written), free text in CDATA sections, at most 64 nesting levels.
// Anything else is refused whole with an "XML abort..." message.
#ifndef OS_COSXML_H
#define OS_COSXML_H

#include <cwchar>

#include "os/os_types.h"

enum EOSXMLTYPE : unsigned int {
  OS_XML_TYPE_UNDEFINED = 0,
  OS_XML_TYPE_TAG = 1,
  OS_XML_TYPE_PROPERTY = 2,
  OS_XML_TYPE_TEXT = 3,
  OS_XML_TYPE_LAST = 4,
};

enum EOSXMLSTATE : int {
  OS_XML_STATE_FREE = 1,
  OS_XML_STATE_LOADED = 2,
  OS_XML_STATE_SKIP = 3,
};

// Kinds of the packed token form (low four bits of a token's first byte).
enum EOSXMLPACKTOKEN : int {
  OS_XML_PACKTOKEN_TAG_START = 0,
  OS_XML_PACKTOKEN_TAG_START_DICT = 1,
  OS_XML_PACKTOKEN_LEAF_START = 2,
  OS_XML_PACKTOKEN_LEAF_START_DICT = 3,
  OS_XML_PACKTOKEN_TAG_END = 4,
  OS_XML_PACKTOKEN_TEXT = 5,
  OS_XML_PACKTOKEN_TEXT_DICT = 6,
  OS_XML_PACKTOKEN_UINT8 = 7,
  OS_XML_PACKTOKEN_UINT16 = 8,
  OS_XML_PACKTOKEN_UINT24 = 9,
  OS_XML_PACKTOKEN_UINT32 = 10,
  OS_XML_PACKTOKEN_NEG8 = 11,
  OS_XML_PACKTOKEN_NEG16 = 12,
  OS_XML_PACKTOKEN_NEG24 = 13,
  OS_XML_PACKTOKEN_NEG32 = 14,
};

struct OsXmlCallbacks;

// One element or attribute of a loaded document.  Offsets count from the
// first '<' of the loaded text.
struct OsXmlAtom {
  EOSXMLTYPE eosxmltype;
  int lDepth;
  int lIndex;
  int szName;
  int lName;
  int szData;
  int lData;
  OsXmlCallbacks* pCallbacks;
};

class COsXml;

// The record every element handler receives.  szName and szContent are
// terminated in place in the document's copy and valid only during the call;
// the document's cursor stands on the reported element meanwhile.
struct OsXmlCallback {
  void* pvObject;
  COsXml* posxml;
  int lDepth;
  char* szName;
  char* szContent;
  void* pvNameArg;
  void* pvArg;
};

// A handler: 0 lets the walk go on, anything else stops it and becomes the
// result of the walk.
typedef EOSSTS (*OsXmlCallbackFunction)(OsXmlCallback*);

// The binding of one template element.  A pair is bound when its object is
// not null.
struct OsXmlCallbacks {
  void* pvObjectEnter;
  OsXmlCallbackFunction osxmlcallbackfunctionEnter;
  void* pvObjectExit;
  OsXmlCallbackFunction osxmlcallbackfunctionExit;
  void* pvObjectUnknown;
  OsXmlCallbackFunction osxmlcallbackfunctionUnknown;
  void* pvObjectUnordered;
  OsXmlCallbackFunction osxmlcallbackfunctionUnordered;
  void* pvNameArg;
};

// One entry of the dispatcher's object map.  The texts are the caller's and
// are not copied (callers pass literals).
struct OsXmlDispatchObject {
  const char* szObjectName;
  const char* szClassName;
  void* pvObject;
};

class COsXmlImpl;

// Handlers are found at run time by their mangled names in the library's own
// symbol table: a template's "this.EnterFoo" for an object registered with
// class "CBar" calls the exported static member CBar::CBar_EnterFoo
// (OsXmlCallback*).  Declare such members OS_EXPORT and define them out of
// line, so that the symbol is emitted and stays visible:
//
//   class CBar {
//    public:
//     static OS_EXPORT EOSSTS CBar_EnterFoo(OsXmlCallback* a_posxmlcallback);
//   };
class COsXml {
 public:
  COsXml();
  ~COsXml();
  COsXml(const COsXml&) = delete;
  COsXml& operator=(const COsXml&) = delete;

  // The document.
  EOSSTS DocumentLoad(const char* a_szDocument);
  EOSSTS DocumentLoad(const char* a_szDocument, int a_lDocumentLength);
  void DocumentFree();
  EOSXMLSTATE DocumentGetState();
  void DocumentSetStateSkip();
  EOSSTS DocumentGetProperty(const char* a_szProperty, char* a_szValue, int a_lValue);
  // The increment (at least 256) is the atom array's first block and the
  // spare room of the text copy; the array doubles from there, so a caller
  // that expects large texts raises it only to skip the first few growths.
  // The dispatch increment is the template document's.
  int SetAtomIncrement(int a_lIncrement);
  int SetDispatchAtomIncrement(int a_lIncrement);
  int GetAtomsInuse();

  // The cursor.
  EOSSTS NodeRewind();
  EOSSTS NodeChild();
  EOSSTS NodeSibling();
  EOSSTS NodePush();
  EOSSTS NodePop();
  int NodeGetDepth();
  EOSSTS NodeGetName(char* a_szName, int a_lName);
  EOSSTS NodeGetContent(char* a_szContent, int a_lContent);
  EOSSTS NodeGetContentLocation(int* a_plOffset, int* a_plSize);
  EOSSTS NodeGetProperty(const char* a_szProperty, char* a_szValue, int a_lValue);

  // A task-envelope field (20 decimal digits) of the attribute atom at the
  // index, read into 64 bits; -1 when missing, malformed or out of range.
  long GetTaskPropertyLong(const char* a_szName, int a_lIndex);

  void Dump();

  // The callback-template dispatcher.
  EOSSTS DispatchAddObject(const char* a_szObjectName, const char* a_szClassName, void* a_pvDispatchObj);
  EOSSTS DispatchLoad(const char* a_szTemplate);
  EOSSTS DispatchLoad(const char* a_szTemplate, int a_lTemplateLength);
  EOSSTS DispatchLoad(const char* a_szTemplate, void* a_hModule);
  EOSSTS DispatchLoad(const char* a_szTemplate, int a_lTemplateLength, void* a_hModule);
  EOSSTS Dispatch(void* a_pvArg);
  EOSSTS DocumentLoadAndDispatch(const char* a_szDocument, void* a_pvArg);
  EOSSTS DocumentLoadAndDispatch(const char* a_szDocument, int a_lDocumentLength, void* a_pvArg);
  EOSSTS DispatchFree();
  // Where the last dispatch stopped: n (from 1) when a handler in the
  // subtree of the n-th child element of the element it started at
  // stopped it, 0 when a handler of that element itself did, -1 when it
  // ran through.  A caller that runs a list of commands in one document
  // learns from it which of them ran and which one failed.
  int DispatchStopBranch();

  // The packed token form.  Pack's buffer and Unpack's text are tracked
  // memory that the caller frees (OsMemFree).
  static bool Pack(unsigned char** a_ppu8Out, unsigned long* a_pu32Out, const char* a_szXml,
                   const char* a_szDictionary);
  static bool Unpack(char** a_pszOut, unsigned char* a_pu8Packed, unsigned long a_u32Length,
                     const char* a_szDictionary, int a_iIndent);

  // Text search on raw XML (no parsing).
  static bool GetContent(const char* a_szSource, const char* a_szOpen, const char* a_szClose, char* a_szDst,
                         unsigned long a_u32Size, bool a_blStripCdata);
  static bool GetContent(const wchar_t* a_szSource, const wchar_t* a_szOpen, const wchar_t* a_szClose,
                         wchar_t* a_szDst, unsigned long a_u32Size, bool a_blStripCdata);
  static bool ReplaceContent(char* a_szText, unsigned long a_u32Size, const char* a_szOpen, const char* a_szClose,
                             const char* a_szNew);
  static EOSSTS FindBlock(const char** a_pszStart, unsigned long* a_pu32Length, const char* a_szText,
                          const char* a_szList, const char* a_szItem, const char* a_szKey,
                          const char* a_szKeyValue, const char* a_szRequired);
  static bool CheckForCommand(const char* a_szText, const char* a_szCommand, int a_iN);
  static bool CheckForCommandAndArgument(const char* a_szText, const char* a_szCommand, const char* a_szArgument,
                                         int a_iN);
  static bool GetTaskPropertyId(const char* a_szXml, unsigned long* a_pu64Id);
  static bool GetTaskPropertyReply(const char* a_szXml, unsigned long* a_pu64Reply);
  static bool GetTaskPropertyBytes(const char* a_szXml, unsigned long* a_pu64Bytes);

 private:
  friend class COsXmlImpl;  // the dispatcher walks its template document directly
  COsXmlImpl* m_posxmlimpl;
};

#endif
