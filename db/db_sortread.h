// Cutting elements out of the sort manager's texts by their tags.  Values
// are written inside CDATA sections when they hold markup, so a value may
// hold the text of any tag: a tag is looked for only outside the CDATA
// sections, and a value never ends or opens an element.
#ifndef DB_SORTREAD_H
#define DB_SORTREAD_H

#include <string>

// The first a_szTag of the text outside its CDATA sections, or null (also
// after a CDATA section that does not end).
const char* SortFindTag(const char* a_szText, const char* a_szTag);

// The content of the first element between a_szOpen and the first
// a_szClose after it, both outside CDATA; a content that is one CDATA
// section (split where it held "]]>") is given without its wrapper.  False
// when either tag is missing.
bool SortElementContent(const char* a_szText, const char* a_szOpen, const char* a_szClose, std::string* a_pcontent);

#endif
