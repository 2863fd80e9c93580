// The body of the JSON document (private to its sources).
#ifndef OS_COSJSONIMPL_H
#define OS_COSJSONIMPL_H

#include <cwchar>

#include "os/os_cosjson.h"

class COsLnk;

// One node of the parsed tree; names and values are spans of the text.
struct Property {
  Property* next;
  Property* child;
  EPROPERTYTYPE type;
  unsigned int nameStart;
  unsigned int nameLength;
  unsigned int valueStart;
  unsigned int valueLength;
};

// One entry of the edit list.
struct BuildJson {
  EPROPERTYTYPE type;
  wchar_t name[128];
  wchar_t value[128];
  wchar_t* separateValue;
  COsLnk* nested;
};

class COsJsonImpl {
 public:
  wchar_t* text = nullptr;
  unsigned int length = 0;
  Property* root = nullptr;
  COsLnk* edit = nullptr;
  // Nodes come from tracked blocks of many nodes each.
  void** nodeBlocks = nullptr;
  unsigned int nodeBlockCount = 0;
  unsigned int nodeBlockRoom = 0;  // entries of nodeBlocks
  unsigned int nodesInBlock = 0;   // the size of the last block
  unsigned int nodesLeft = 0;
  // The element last reached by index in a few arrays: a reader that walks
  // an array element by element, each by its own path, goes on from there
  // instead of counting from the array's start every time.  A document is
  // read by one thread at a time.
  struct ArrayCursor {
    const Property* array;
    long index;
    const Property* element;
  };
  static const unsigned int kArrayCursors = 8;
  mutable ArrayCursor cursors[kArrayCursors] = {};
  mutable unsigned int nextCursor = 0;

  Property* NewNode();
  void Unload();
  void FreeNodes();

  // Reading a node.
  bool ReadName(const Property* a_pnode, char* a_szBuffer, unsigned int a_u32Size) const;
  bool ReadValue(const Property* a_pnode, char* a_szBuffer, unsigned int a_u32Size, EPROPERTYTYPE* a_peType,
                 unsigned int* a_pu32Count) const;
  // A span of the text as UTF-8; false when it does not fit.
  bool SpanToUtf8(unsigned int a_u32Start, unsigned int a_u32Length, char* a_szBuffer, unsigned int a_u32Size) const;
  unsigned int SpanUtf8Length(unsigned int a_u32Start, unsigned int a_u32Length) const;
  bool NameSpan(const Property* a_pnode, unsigned int* a_pu32Start, unsigned int* a_pu32Length) const;
  bool NameEquals(const Property* a_pnode, const wchar_t* a_szName, unsigned int a_u32Length) const;
  const Property* Find(const char* a_szPath, bool a_blLog, bool* a_pblFailed) const;
  // The element of an array at the index, or null past its end.
  const Property* ArrayElement(const Property* a_parray, long a_lIndex) const;
};

bool OsJsonParse(COsJsonImpl* a_pimpl, unsigned int* a_pu32ErrorPosition);
bool OsJsonBuildEdit(COsJsonImpl* a_pimpl);
void OsJsonFreeEdit(COsLnk* a_plnk);

#endif
