// A JSON document read by dotted paths, with an XML form, an edit list that
// writes pretty-printed JSON, and a dump to the debug log.
#ifndef OS_COSJSON_H
#define OS_COSJSON_H

#include <cwchar>

#include "os/os_types.h"

enum EPROPERTYTYPE : int {
  PROPERTY_TYPE_UNDEFINED = 0,
  PROPERTY_TYPE_ARRAY = 1,
  PROPERTY_TYPE_OBJECT = 2,
  PROPERTY_TYPE_STRING = 3,
  PROPERTY_TYPE_BOOLEAN = 4,
  PROPERTY_TYPE_NUMBER = 5,
  PROPERTY_TYPE_NULL = 6,
};

class COsJsonImpl;

class COsJson {
 public:
  COsJson();
  ~COsJson();

  bool Load(const char* a_szJson, unsigned int* a_pu32ErrorPosition, bool a_blEdit);
  bool Get(const char* a_szPath, char* a_szBuffer, unsigned int a_u32Size, EPROPERTYTYPE* a_peType,
           bool a_blLogNotFound, unsigned int* a_pu32Count);
  unsigned int FindKey(const char* a_szPath, unsigned int a_u32First, unsigned int a_u32Count);
  unsigned int FindGet(const char* a_szPath, unsigned int a_u32First, unsigned int a_u32Count, char* a_szBuffer,
                       unsigned int a_u32Size, EPROPERTYTYPE* a_peType, bool a_blLogNotFound,
                       unsigned int* a_pu32Count);
  bool GetXml(char** a_pszXml);
  bool EditMakeString(wchar_t** a_pszText);
  bool EditAdd(const char* a_szName, const char* a_szValue, const char* a_szThird, EPROPERTYTYPE a_eType);
  void EditClear();
  void Dump(bool a_blConsole);

 private:
  COsJsonImpl* m_posjsonimpl;
};

#endif
